// The whole export of a large contacts table: a generated "cnt.dtb" of
// 100,000 rows and 20 columns (realistic texts, two encoded columns, one
// scrambled).
//
// BM_ToolExportContacts is the command path: `wendax export contacts` in a
// process of its own, as the user runs it, and in the same run the floor,
// pugixml's parse and walk of the document the export wrote. Budget: the
// tool's CPU (user + system) at most 0.6x the floor's, its peak resident
// memory at most 2x the table file. Counters: tool_cpu_s, pugixml_cpu_s,
// cpu_ratio, tool_peak_MB, peak_per_file, file_MB, doc_MB; each run is
// repeated three times and the medians count.
//
// BM_ExportContacts is WriteExchangeDocument in this process (the plug-in's
// way, the table read by the writer), and BM_LoadContactsOnly the table
// library's share of it: load and release of the same table.
#include <benchmark/benchmark.h>

#include "bench/command_path.h"
#include "bench/contacts_document.h"
#include "bench/peak_memory.h"
#include "support/readable_text.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>


#include "export/exchange_writer.h"
#include "host/profile_host.h"
#include "tables/binary_table_file.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "tables/dtb_builder.h"

using namespace wendax;

namespace {

constexpr int kRows = 100000;
const char kKey[] = "Bench-key-16byte";

// Writes the table file row by row, so that generating it costs no memory
// worth counting.
std::string MakeContactsFile(const std::filesystem::path& directory) {
  dtb::Builder columns('3');
  columns.Extension(dtb::EXT_LAST_ROW_ID, kRows + 1)
      .ScrambleKey(kKey)
      .Column(0, COL_INT, "UIN")
      .Column(1, COL_INT, "Net")
      .Column(2, COL_INT, "Status")
      .Column(3, COL_TEXT, "Nick")
      .Column(4, COL_TEXT, "Display")
      .Column(5, COL_TEXT, "Name")
      .Column(6, COL_TEXT, "Surname")
      .Column(7, COL_TEXT, "Email")
      .Column(8, COL_TEXT, "Cellphone")
      .Column(9, COL_TEXT, "City")
      .Column(10, COL_TEXT, "Street")
      .Column(11, COL_TEXT, "Zip")
      .Column(12, COL_INT, "Born")
      .Column(13, COL_TEXT | COLF_ENCODED, "Info")
      .Column(14, COL_TEXT | COLF_ENCODED, "Status text")
      .Column(15, COL_TEXT, "WWW")
      .Column(16, COL_TEXT, "Company")
      .Column(17, COL_INT64, "Last seen")
      .Column(18, COL_INT, "Flags")
      .Column(19, COL_TEXT | COLF_SCRAMBLED, "Pass");
  columns.RowCount(kRows);

  const std::string path = (directory / "cnt.dtb").string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::string();
  const std::string header = columns.Header();
  std::fwrite(header.data(), 1, header.size(), file);

  std::mt19937 random(20240611);
  auto pick = [&random](int which) {
    const std::vector<std::string>& list = bench::Words(which);
    return list[random() % list.size()];
  };
  for (int row = 0; row < kRows; ++row) {
    const std::string first = pick(0), last = pick(1), city = pick(2);
    const std::string nick = first.substr(0, 3) + std::to_string(row % 977);
    std::vector<dtb::Cell> cells = {
        dtb::Int(1000000 + row * 7),
        dtb::Int(1 + row % 3),
        dtb::Int(row % 5),
        dtb::Text(nick),
        dtb::Text(first + " " + last),
        dtb::Text(first),
        dtb::Text(last),
        dtb::Text(nick + "@poczta.example.pl"),
        dtb::Text("+48 6" + std::to_string(10000000 + random() % 89999999)),
        dtb::Text(city),
        dtb::Text(pick(3) + " " + std::to_string(1 + row % 120) + "/" + std::to_string(1 + row % 40)),
        dtb::Text(std::to_string(10 + row % 89) + "-" + std::to_string(100 + row % 899)),
        dtb::Int(19500101 + row % 500000),
        dtb::Text(W("Poznałem ") + first + " w " + city + " na konferencji; kontakt przez e-mail <" + nick +
                  ">, tel. wieczorem. Notatka #" + std::to_string(row)),
        dtb::Text(row % 4 == 0 ? std::string() : W("Jestem dostępny/a ą od 9:00 do 17:00 :-)")),
        dtb::Text(row % 3 == 0 ? "http://www.example.pl/~" + nick + "/" : std::string()),
        dtb::Text(row % 2 == 0 ? pick(4) : std::string()),
        dtb::Int64(1700000000000LL + row * 1000LL),
        dtb::Int(row & 0xFF),
        dtb::Text(W("hasło") + std::to_string(row * 31 % 10007)),
    };
    dtb::Builder one = columns;
    one.Row(std::move(cells), dtb::RowId(static_cast<uint32_t>(row + 1)));
    const std::string record = one.Record(0);
    std::fwrite(record.data(), 1, record.size(), file);
  }
  std::fclose(file);
  return path;
}

// The generated table file, made once for all benchmarks of the program.
struct BenchFile {
  std::filesystem::path directory = std::filesystem::temp_directory_path() / "wendax_bench_export";
  std::string source;
  std::string target;
  double megabytes = 0;

  BenchFile() {
    std::filesystem::create_directories(directory);
    source = MakeContactsFile(directory);
    target = (directory / "kontakty.xml").string();
    if (!source.empty()) megabytes = static_cast<double>(std::filesystem::file_size(source)) / (1024.0 * 1024.0);
  }
  ~BenchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
};

const BenchFile& File() {
  static const BenchFile file;
  return file;
}

void BM_ExportContacts(benchmark::State& state) {
  const BenchFile& file = File();
  if (file.source.empty()) {
    state.SkipWithError("cannot write the table file");
    return;
  }
  ProfileHost host;
  host.SetProfile("bench", "");
  const double rssBefore = PeakRssMegabytes();

  for (auto _ : state) {
    WriteExchangeDocument(host, kKey, TABLE_CONTACTS, file.source.c_str(), file.target.c_str(), SelectionList());
  }

  const double peak = PeakRssMegabytes();
  state.counters["rows"] = kRows;
  state.counters["file_MB"] = file.megabytes;
  state.counters["doc_MB"] = static_cast<double>(std::filesystem::file_size(file.target)) / (1024.0 * 1024.0);
  state.counters["rss_before_MB"] = rssBefore;
  state.counters["peak_rss_MB"] = peak;
  state.counters["peak_per_file"] = file.megabytes > 0 ? peak / file.megabytes : 0;

}

// For comparison: the share of the table library (load and release of the
// same table), without writing anything.
void BM_LoadContactsOnly(benchmark::State& state) {
  const BenchFile& file = File();
  for (auto _ : state) {
    std::string key = kKey;
    DataTable table;
    table.SetScrambleKey(key.c_str());
    BinaryTableFile tableFile;
    tableFile.SetTable(&table);
    tableFile.LoadMerged(file.source.c_str());
    tableFile.Close();
    benchmark::DoNotOptimize(table.GetRowCount());
  }
}

#if !defined(_WIN32) && defined(WENDAX_TOOL_PATH)
// The tool's export of the same table: `wendax export contacts` on a profile
// directory that holds the file, in its own process; then, in this process,
// pugixml's parse and walk of the document it wrote, the floor the tool's
// CPU is held against.
void BM_ToolExportContacts(benchmark::State& state) {
  const BenchFile& file = File();
  if (file.source.empty()) {
    state.SkipWithError("cannot write the table file");
    return;
  }
  bench::ProcessFigures tool;
  double floorSeconds = 0;
  for (auto _ : state) {
    tool = bench::RunProcess({WENDAX_TOOL_PATH, "export", "contacts", "--profile", file.directory.string(), "-o",
                              file.target, "--scramble-key", kKey});
    if (!tool.ok) {
      state.SkipWithError("the tool failed");
      return;
    }
    const double before = bench::ProcessCpuSeconds();
    const size_t seen = bench::PugixmlParseAndWalk(file.target);
    floorSeconds = bench::ProcessCpuSeconds() - before;
    if (seen == 0) {
      state.SkipWithError("pugixml cannot parse the document");
      return;
    }
    state.SetIterationTime(tool.cpuSeconds);
  }
  state.counters["file_MB"] = file.megabytes;
  state.counters["doc_MB"] = static_cast<double>(std::filesystem::file_size(file.target)) / (1024.0 * 1024.0);
  state.counters["tool_cpu_s"] = tool.cpuSeconds;
  state.counters["pugixml_cpu_s"] = floorSeconds;
  state.counters["cpu_ratio"] = floorSeconds > 0 ? tool.cpuSeconds / floorSeconds : 0;
  state.counters["tool_peak_MB"] = tool.peakMegabytes;
  state.counters["peak_per_file"] = file.megabytes > 0 ? tool.peakMegabytes / file.megabytes : 0;
}
// The iteration time is the tool's CPU; three runs, their medians reported.
BENCHMARK(BM_ToolExportContacts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime();
#endif

BENCHMARK(BM_ExportContacts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadContactsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
