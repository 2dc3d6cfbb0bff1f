// Loading and saving a contacts table file of 100,000 rows and 20 columns
// (integers, texts, one scrambled text, one binary block).
// Budget on the development machine: LoadMerged < 1 s, Save < 1 s, peak
// resident memory < 3 times the file size (counters peak_rss_MB, file_MB and
// peak_per_file).
#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "tables/binary_table_file.h"
#include "tables/data_table.h"
#include "tables/dtb_builder.h"

using namespace wendax;


namespace {

constexpr int kRows = 100000;
// One key serves both sides: the builder scrambles the "pass" column with it, and each table is
// given the same key before it loads the file.
const char kKey[] = "K3y-0f-16-bytes!";

std::string Dir() {
  static const std::string dir = [] {
    auto path = std::filesystem::temp_directory_path() / "wendax_bench_tables";
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return dir;
}

// The contacts file, written a record at a time so that making it costs no
// memory that would count against the load.
const std::string& ContactsFile() {
  // The initializer runs on the first call only, so whichever benchmark asks first writes the
  // file, before its timed loop, and later calls just get the path.
  static const std::string path = [] {
    std::string target = Dir() + "/cnt.dtb";
    dtb::Builder b('3');
    // The header goes out before any record, so the row count is promised here and the loop below
    // must write exactly kRows records. Row ids run from 1 to 100,000, which leaves the last row
    // id given here, 100,001, above them all.
    b.ScrambleKey(kKey).RowCount(kRows).Extension(dtb::EXT_LAST_ROW_ID, kRows + 1);
    b.Column(0, dtb::KIND_INT, "uin").Column(1, dtb::KIND_TEXT | dtb::FLAG_SCRAMBLED, "pass");
    const char* texts[] = {"nick", "name", "surname", "email", "phone", "city", "street", "info", "group"};
    for (int i = 0; i < 9; ++i) b.Column(2 + i, dtb::KIND_TEXT, texts[i]);
    for (int i = 0; i < 8; ++i) b.Column(20 + i, dtb::KIND_INT, "flag" + std::to_string(i));
    b.Column(0x800123, dtb::KIND_BINARY, "avatar");
    std::FILE* f = std::fopen(target.c_str(), "wb");
    std::string header = b.Header();
    std::fwrite(header.data(), 1, header.size(), f);
    for (int r = 0; r < kRows; ++r) {
      std::string n = std::to_string(r);
      // Cells carry no column id, so their order must follow the Column calls above: uin, pass,
      // the nine texts, the eight flags, then avatar, 20 in all.
      std::vector<dtb::Cell> cells = {dtb::Int(100000 + r), dtb::Text("secret" + n),
                                      dtb::Text("nick" + n), dtb::Text("Jan"),
                                      dtb::Text("Kowalski-" + n), dtb::Text("jan" + n + "@example.com"),
                                      dtb::Text("+48 600 " + n), dtb::Text("Warszawa"),
                                      dtb::Text("ul. Polna " + n), dtb::Text(r % 3 ? "" : "no info at all"),
                                      dtb::Text("Friends")};
      for (int i = 0; i < 8; ++i) cells.push_back(dtb::Int(r * i));
      // Block lengths cycle from 16 to 63 bytes: row 50 gets 16 + 50 % 48 = 18 bytes, each of
      // value 50.
      cells.push_back(dtb::Binary(std::string(16 + r % 48, static_cast<char>(r))));
      std::string record = b.RecordOf(cells, dtb::RowId(static_cast<uint32_t>(r + 1)));
      std::fwrite(record.data(), 1, record.size(), f);
    }
    // Closing flushes what stdio still buffers, so the file is complete before its size is taken
    // or it is loaded.
    std::fclose(f);
    return target;
  }();
  return path;
}

void AddCounters(benchmark::State& state, double fileBytes) {
  double peak = PeakRssMegabytes();
  state.counters["file_MB"] = fileBytes / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = peak;
  state.counters["peak_per_file"] = peak / (fileBytes / (1024.0 * 1024.0));
  state.counters["rows"] = kRows;
}

void BM_LoadMerged(benchmark::State& state) {
  const std::string& path = ContactsFile();
  double fileBytes = static_cast<double>(std::filesystem::file_size(path));
  for (auto _ : state) {
    // A fresh table each time keeps rows of one iteration out of the next. It is declared before
    // the file object that points to it, so it is destroyed after it.
    DataTable table;
    table.SetScrambleKey(kKey);
    BinaryTableFile file;
    file.SetTable(&table);
    if (file.LoadMerged(path.c_str()) != 0 || table.GetRowCount() != kRows) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(table.Row(0));
  }
  AddCounters(state, fileBytes);
}
BENCHMARK(BM_LoadMerged)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save(benchmark::State& state) {
  const std::string& path = ContactsFile();
  double fileBytes = static_cast<double>(std::filesystem::file_size(path));
  DataTable table;
  table.SetScrambleKey(kKey);
  BinaryTableFile file;
  file.SetTable(&table);
  // Loading stays outside the loop, so only Save is timed; every iteration writes the same table
  // to the same target.
  if (file.LoadMerged(path.c_str()) != 0) state.SkipWithError("load failed");
  std::string target = Dir() + "/saved.dtb";
  for (auto _ : state) {
    if (file.Save(target.c_str()) != 0) state.SkipWithError("save failed");
  }
  // Only the sizes are compared, a cheap sign that no rows or cells were dropped; the contents are
  // not read back.
  if (std::filesystem::file_size(target) != std::filesystem::file_size(path)) state.SkipWithError("size differs");
  AddCounters(state, fileBytes);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
