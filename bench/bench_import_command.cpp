// The tool's import as a user runs it, end to end in a process of its own:
// `wendax import DOC --profile DIR --yes -q`, on a profile whose cnt.dtb holds
// 100,000 contacts of 20 columns (bench/contacts_document.h), for
//
//   BM_ToolImportNewContacts: a document of 100,000 other contacts (every one
//     is added);
//   BM_ToolImportUpdates: a document of the same 100,000 contacts, each with
//     another note (every one is updated in one column).
//
//   BM_ToolImportNewContacts10k: the same at 10,000 contacts (a document of
//     10,000 new contacts into a table of 10,000), where the program's fixed
//     costs weigh more.
//
// The floor, measured in the same run: pugixml's parse and walk of the same
// document (its Windows-1250 bytes as they stand, no conversion) plus `cp`
// of the table file the import wrote. Budgets: the tool's CPU at most 1.3x
// the floor (counter ratio), its peak memory at most 1.6x the document
// (counter peak_per_document) at 100,000 contacts, at most 2.5x at 10,000.
//
// The reports, each measured against its floor in the same run:
//
//   BM_ToolImportJson, BM_ToolImportDryRunJson: `import --yes --json` and
//     `import --dry-run --json` of the 100,000 new contacts; the floor is
//     `import --yes -q` of the same document. Budgets: CPU at most 1.3x the
//     floor's (ratio), peak memory at most 2x the floor's (peak_ratio).
//   BM_ToolShowJson: `show cnt.dtb --json` of the 100,000 contacts; the floor
//     is `show cnt.dtb`, the text form. Budgets: CPU at most 1.5x the
//     floor's (ratio), peak memory at most 2x the table file
//     (peak_per_table).
//
// Counters: tool_cpu_s (user + system of the tool's process), floor_cpu_s,
// ratio, tool_peak_MB, document_MB, peak_per_document. The machine may be
// shared: the ratio is what counts, and the repetitions give medians.
//
// The profile's table is reset before every run (a pristine copy, not
// timed). Everything large is made in child processes, so that the tool,
// forked from this process, starts small.
//
// With WENDAX_BENCH_IMPORT_DIR set, the files are made in that directory and
// kept, for profiling the tool by hand (its profile/ and the documents).
#include <benchmark/benchmark.h>

#include "bench/command_path.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/contacts_document.h"
#include "host/profile_host.h"
#include "tables/data_table.h"

using namespace wendax;

namespace {

#if !defined(_WIN32) && defined(WENDAX_TOOL_PATH)

namespace fs = std::filesystem;

using bench::InChild;
using bench::Megabytes;

// The profile directory, the pristine table file of contacts contacts and
// the two documents of as many, made once for the program (a kept directory
// holds those of 10,000 contacts in its folder 10000).
struct Setting {
  explicit Setting(int contacts);
  ~Setting();

  const char* kept = std::getenv("WENDAX_BENCH_IMPORT_DIR");
  fs::path directory;
  fs::path profile;
  fs::path table;
  fs::path pristine;
  fs::path copied;
  fs::path newContacts;
  fs::path updates;
  bool ready = false;

  // The profile as before any import: the pristine table, no backups.
  bool Reset() const {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(profile, error)) {
      if (entry.path() != table) fs::remove(entry.path(), error);
    }
    return fs::copy_file(pristine, table, fs::copy_options::overwrite_existing, error) && !error;
  }
};

Setting::Setting(int contacts) {
  const bool keptHere = kept != nullptr && *kept != '\0';
  directory = keptHere ? fs::path(kept)
                       : fs::temp_directory_path() / ("wendax_bench_import_command_" + std::to_string(getpid()) +
                                                      "_" + std::to_string(contacts));
  if (keptHere && contacts != 100000) directory /= std::to_string(contacts);
  profile = directory / "profile";
  table = profile / "cnt.dtb";
  pristine = directory / "cnt.dtb.pristine";
  copied = directory / "cnt.dtb.copied";
  newContacts = directory / "new.xml";
  updates = directory / "updates.xml";
  std::error_code error;
  fs::create_directories(profile, error);
  if (error) return;
  const bench::ProcessFigures made = InChild([this, contacts] {
    ProfileHost host;
    host.SetProfile("", profile.string());
    bench::FillContacts(*host.Table(TABLE_CONTACTS), 0, contacts);
    return host.SaveTable(TABLE_CONTACTS) == 0;
  });
  fs::rename(table, pristine, error);
  ready = made.ok && !error && bench::WriteContactsDocument(newContacts.string(), contacts, contacts) &&
          bench::WriteContactsDocument(updates.string(), 0, contacts, INT32_MAX, 0);
}

Setting::~Setting() {
  if (kept != nullptr && *kept != '\0') return;
  std::error_code ignored;
  fs::remove_all(directory, ignored);
}

const Setting& Files() {
  static const Setting setting(100000);
  return setting;
}

const Setting& Files10k() {
  static const Setting setting(10000);
  return setting;
}

void RunImport(benchmark::State& state, const Setting& files, const fs::path& document) {
  if (!files.ready) {
    state.SkipWithError("cannot make the profile or the documents");
    return;
  }
  bench::ProcessFigures tool, parse, copy;
  for (auto _ : state) {
    if (!files.Reset()) {
      state.SkipWithError("cannot reset the profile");
      return;
    }
    tool = bench::RunProcess({WENDAX_TOOL_PATH, "import", document.string(), "--profile", files.profile.string(),
                              "--yes", "-q"});
    // The import wrote the table: it is no longer the pristine one.
    if (!tool.ok || Megabytes(files.table) <= Megabytes(files.pristine)) {
      state.SkipWithError("the tool's import failed");
      return;
    }
    const std::string path = document.string();
    parse = InChild([&path] { return bench::PugixmlParseAndWalk(path) > 0; });
    copy = bench::CopyFile(files.table.string(), files.copied.string());
    if (!parse.ok || !copy.ok) {
      state.SkipWithError("the floor could not be measured");
      return;
    }
    state.SetIterationTime(tool.cpuSeconds);
  }
  const double floor = parse.cpuSeconds + copy.cpuSeconds;
  const double documentMegabytes = Megabytes(document);
  state.counters["tool_cpu_s"] = tool.cpuSeconds;
  state.counters["floor_cpu_s"] = floor;
  state.counters["ratio"] = floor > 0 ? tool.cpuSeconds / floor : 0;
  state.counters["tool_peak_MB"] = tool.peakMegabytes;
  state.counters["document_MB"] = documentMegabytes;
  state.counters["peak_per_document"] = documentMegabytes > 0 ? tool.peakMegabytes / documentMegabytes : 0;
}

// Runs the tool with arguments; on a profile reset first when reset.
bench::ProcessFigures RunTool(const std::vector<std::string>& arguments, bool reset) {
  if (reset && !Files().Reset()) return bench::ProcessFigures();
  std::vector<std::string> words = {WENDAX_TOOL_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return bench::RunProcess(words);
}

// The tool's run of arguments beside the floor's, both on a reset profile,
// with the counters of the two: ratio of CPU, ratio of peak memory.
void RunAgainst(benchmark::State& state, const std::vector<std::string>& arguments,
                const std::vector<std::string>& floorArguments, bool reset) {
  if (!Files().ready) {
    state.SkipWithError("cannot make the profile or the documents");
    return;
  }
  bench::ProcessFigures tool, floor;
  if (!bench::MeasureBeside(
          state, [&] { return RunTool(arguments, reset); }, [&] { return RunTool(floorArguments, reset); }, tool,
          floor)) {
    return;
  }
  state.counters["tool_cpu_s"] = tool.cpuSeconds;
  state.counters["floor_cpu_s"] = floor.cpuSeconds;
  state.counters["ratio"] = floor.cpuSeconds > 0 ? tool.cpuSeconds / floor.cpuSeconds : 0;
  state.counters["tool_peak_MB"] = tool.peakMegabytes;
  state.counters["floor_peak_MB"] = floor.peakMegabytes;
  state.counters["peak_ratio"] = floor.peakMegabytes > 0 ? tool.peakMegabytes / floor.peakMegabytes : 0;
}

void RunImportReport(benchmark::State& state, const char* mode) {
  const Setting& files = Files();
  const std::string document = files.newContacts.string(), profile = files.profile.string();
  RunAgainst(state, {"import", document, "--profile", profile, mode, "--json"},
             {"import", document, "--profile", profile, "--yes", "-q"}, true);
}

void BM_ToolImportJson(benchmark::State& state) { RunImportReport(state, "--yes"); }
void BM_ToolImportDryRunJson(benchmark::State& state) { RunImportReport(state, "--dry-run"); }

void BM_ToolShowJson(benchmark::State& state) {
  const Setting& files = Files();
  if (files.ready && !files.Reset()) {
    state.SkipWithError("cannot reset the profile");
    return;
  }
  const std::string table = files.table.string();
  RunAgainst(state, {"show", table, "--json"}, {"show", table}, false);
  const double tableMegabytes = Megabytes(files.table);
  state.counters["table_MB"] = tableMegabytes;
  state.counters["peak_per_table"] = tableMegabytes > 0 ? state.counters["tool_peak_MB"] / tableMegabytes : 0;
}

void BM_ToolImportNewContacts(benchmark::State& state) { RunImport(state, Files(), Files().newContacts); }
void BM_ToolImportUpdates(benchmark::State& state) { RunImport(state, Files(), Files().updates); }
void BM_ToolImportNewContacts10k(benchmark::State& state) { RunImport(state, Files10k(), Files10k().newContacts); }

BENCHMARK(BM_ToolImportNewContacts)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ToolImportUpdates)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ToolImportNewContacts10k)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ToolImportJson)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ToolImportDryRunJson)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ToolShowJson)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

#endif

}  // namespace

BENCHMARK_MAIN();
