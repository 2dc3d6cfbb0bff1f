// The whole export of a large contacts table: WriteExchangeDocument on a
// generated "cnt.dtb" of 100,000 rows and 20 columns (realistic texts, two
// encoded columns, one scrambled). Budget: under 2 s per export, peak memory
// under 3x the table file size. And the same export made by the wendax tool
// (its own process, a profile directory holding that file): peak memory
// under 2.5x the table file size.
//
// Counters: rows, table file and document size (MB), peak resident memory of
// the process (getrusage, MB) and its ratio to the table file size.
#include <benchmark/benchmark.h>

#include "bench/command_path.h"
#include "bench/peak_memory.h"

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

const std::vector<std::string>& Words(int which) {
  static const std::vector<std::vector<std::string>> words = {
      // first names, surnames, cities, streets, companies
      {"Anna", "Piotr", "Krzysztof", "Ma\xB3gorzata", "Tomasz", "Agnieszka", "\xA3ukasz", "Katarzyna",
       "Pawe\xB3", "Zofia"},
      {"Nowak", "Kowalski", "Wi\x9Cniewska", "W\xF3jcik", "Kami\xF1ski", "Lewandowska", "Zieli\xF1ski",
       "Szyma\xF1ska", "Wo\x9Fniak", "D\xB9" "browski"},
      {"Warszawa", "Krak\xF3w", "\xA3\xF3" "d\x9F", "Wroc\xB3" "aw", "Pozna\xF1", "Gda\xF1sk", "Szczecin",
       "Bydgoszcz", "Lublin", "Bia\xB3ystok"},
      {"ul. D\xB3uga", "ul. Kwiatowa", "al. Jerozolimskie", "ul. Polna", "ul. Le\x9Cna", "pl. Grunwaldzki",
       "ul. S\xB3oneczna", "ul. Ogrodowa"},
      {"Firma Sp. z o.o.", "Biuro Rachunkowe", "Sklep \"Pod Lipami\"", "Uniwersytet", "Szpital Miejski",
       "Drukarnia & Wydawnictwo"},
  };
  return words[which];
}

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
    const std::vector<std::string>& list = Words(which);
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
        dtb::Text("Pozna\xB3" "em " + first + " w " + city + " na konferencji; kontakt przez e-mail <" + nick +
                  ">, tel. wieczorem. Notatka #" + std::to_string(row)),
        dtb::Text(row % 4 == 0 ? std::string() : "Jestem dost\xEApny/a \xB9 od 9:00 do 17:00 :-)"),
        dtb::Text(row % 3 == 0 ? "http://www.example.pl/~" + nick + "/" : std::string()),
        dtb::Text(row % 2 == 0 ? pick(4) : std::string()),
        dtb::Int64(1700000000000LL + row * 1000LL),
        dtb::Int(row & 0xFF),
        dtb::Text("has\xB3o" + std::to_string(row * 31 % 10007)),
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
// Runs the tool with arguments, its output thrown away; answers its peak
// resident memory in megabytes, or a negative number when it failed.
double RunTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = arguments;
  words.insert(words.begin(), WENDAX_TOOL_PATH);
  const bench::ProcessFigures figures = bench::RunProcess(words);
  return figures.ok ? figures.peakMegabytes : -1;
}

// The tool's export of the same table: `wendax export contacts` on a profile
// directory that holds the file, measured in its own process.
void BM_ToolExportContacts(benchmark::State& state) {
  const BenchFile& file = File();
  double peak = 0;
  for (auto _ : state) {
    peak = RunTool({"export", "contacts", "--profile", file.directory.string(), "-o", file.target,
                    "--scramble-key", kKey});
    if (peak < 0) {
      state.SkipWithError("the tool failed");
      return;
    }
  }
  state.counters["file_MB"] = file.megabytes;
  state.counters["tool_peak_rss_MB"] = peak;
  state.counters["tool_peak_per_file"] = file.megabytes > 0 ? peak / file.megabytes : 0;
}
BENCHMARK(BM_ToolExportContacts)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
#endif

BENCHMARK(BM_ExportContacts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadContactsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
