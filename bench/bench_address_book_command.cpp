// Address books through the tool as a user runs it, each in a process of its
// own, against the same contacts as an exchange document in the same run:
//
//   BM_ToolImportCards/new, BM_ToolImportCsv/new: `wendax import FILE
//     --profile DIR --yes -q` of 100,000 other contacts (every one is added)
//     into a profile whose cnt.dtb holds 100,000 contacts of 20 columns
//     (bench/contacts_document.h);
//   BM_ToolImportCards/updates, BM_ToolImportCsv/updates: the same 100,000
//     contacts, each with another note (every one is updated in one column);
//   BM_ToolExportCards, BM_ToolExportCsv: `wendax export contacts --profile
//     DIR -o FILE` of the 100,000 contacts.
//
// The reference is the same command on the exchange document of the same
// contacts (`import X.xml`, `export -o X.xml`), measured in the same run on a
// profile reset alike; the files are the tool's own exports of the same
// profiles. Budgets: the import's CPU at most 1.5x the document's import
// (counter ratio) and its peak memory at most 3x the file it reads
// (peak_per_file); an export's CPU at most 1.5x the document's export
// (ratio). A CSV file is so much smaller than the table it fills that the
// document's import of the same contacts itself peaks at about 6x it: the
// CSV import's peak is held to the document's import's (peak_per_xml at
// most 1.0x) rather than to 3x the file.
//
// Counters: tool_cpu_s (user + system of the tool's process), xml_cpu_s,
// ratio, tool_peak_MB, xml_peak_MB, peak_per_xml, file_MB, peak_per_file.
// The machine may be shared: the ratio is what counts, and the repetitions
// give medians.
//
// With WENDAX_BENCH_BOOK_DIR set, the files are made in that directory and
// kept, for profiling the tool by hand. WENDAX_BENCH_TOOL names another
// build of the tool to measure (an earlier one, for its figures).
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

constexpr int kContacts = 100000;

namespace fs = std::filesystem;

std::string ToolPath() {
  const char* other = std::getenv("WENDAX_BENCH_TOOL");
  return other != nullptr && *other != '\0' ? other : WENDAX_TOOL_PATH;
}

using bench::Megabytes;

// A profile of the contacts first .. first + count - 1, each with another
// note when noted; false when it cannot be made.
bool MakeProfile(const fs::path& profile, int first, int count, bool noted) {
  std::error_code error;
  fs::create_directories(profile, error);
  if (error) return false;
  return bench::InChild([&] {
           ProfileHost host;
           host.SetProfile("", profile.string());
           DataTable& table = *host.Table(TABLE_CONTACTS);
           bench::FillContacts(table, first, noted ? 0 : count);
           for (int contact = first; noted && contact < first + count; ++contact) {
             const int32_t row = table.AddRow(-1);
             const std::vector<std::string> values = bench::ContactValues(contact, false, true);
             for (size_t c = 0; c < values.size(); ++c) {
               table.SetText(row, bench::ContactColumns()[c].id, values[c].c_str());
             }
           }
           return host.SaveTable(TABLE_CONTACTS) == 0;
         })
      .ok;
}

bool Export(const fs::path& profile, const fs::path& target) {
  return bench::RunProcess({ToolPath(), "export", "contacts", "--profile", profile.string(), "-o",
                            target.string()})
      .ok;
}

// The profile to import into, its pristine table, and the files of the new
// contacts and of the updates in the three formats, made once.
struct Setting {
  const char* kept = std::getenv("WENDAX_BENCH_BOOK_DIR");
  fs::path directory = kept != nullptr && *kept != '\0'
                           ? fs::path(kept)
                           : fs::temp_directory_path() / ("wendax_bench_address_book_" + std::to_string(getpid()));
  fs::path profile = directory / "profile";
  fs::path table = profile / "cnt.dtb";
  fs::path pristine = directory / "cnt.dtb.pristine";
  fs::path exported = directory / "exported";
  bool ready = false;

  Setting() {
    std::error_code error;
    ready = MakeProfile(profile, 0, kContacts, false) && MakeProfile(directory / "others", kContacts, kContacts, false) &&
            MakeProfile(directory / "noted", 0, kContacts, true);
    for (const char* extension : {".xml", ".vcf", ".csv"}) {
      ready = ready && Export(directory / "others", File("new", extension)) &&
              Export(directory / "noted", File("updates", extension));
    }
    fs::copy_file(table, pristine, fs::copy_options::overwrite_existing, error);
    ready = ready && !error;
  }
  ~Setting() {
    if (kept != nullptr && *kept != '\0') return;
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }

  fs::path File(const std::string& name, const std::string& extension) const { return directory / (name + extension); }

  // The profile as before any import: the pristine table, no backups.
  bool Reset() const {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(profile, error)) {
      if (entry.path() != table) fs::remove(entry.path(), error);
    }
    return fs::copy_file(pristine, table, fs::copy_options::overwrite_existing, error) && !error;
  }
};

const Setting& Files() {
  static const Setting setting;
  return setting;
}

// Runs the tool with arguments, on a reset profile when reset.
bench::ProcessFigures RunTool(const std::vector<std::string>& arguments, bool reset) {
  if (reset && !Files().Reset()) return bench::ProcessFigures();
  std::vector<std::string> words = {ToolPath()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return bench::RunProcess(words);
}

// The tool's run of arguments beside the same run on the exchange document,
// with their counters; file is what the tool reads or writes.
void RunAgainstXml(benchmark::State& state, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& xmlArguments, bool reset, const fs::path& file) {
  if (!Files().ready) {
    state.SkipWithError("cannot make the profiles or the files");
    return;
  }
  bench::ProcessFigures tool, xml;
  if (!bench::MeasureBeside(
          state, [&] { return RunTool(arguments, reset); }, [&] { return RunTool(xmlArguments, reset); }, tool, xml)) {
    return;
  }
  const double fileMegabytes = Megabytes(file);
  state.counters["tool_cpu_s"] = tool.cpuSeconds;
  state.counters["xml_cpu_s"] = xml.cpuSeconds;
  state.counters["ratio"] = xml.cpuSeconds > 0 ? tool.cpuSeconds / xml.cpuSeconds : 0;
  state.counters["tool_peak_MB"] = tool.peakMegabytes;
  state.counters["xml_peak_MB"] = xml.peakMegabytes;
  state.counters["peak_per_xml"] = xml.peakMegabytes > 0 ? tool.peakMegabytes / xml.peakMegabytes : 0;
  state.counters["file_MB"] = fileMegabytes;
  state.counters["peak_per_file"] = fileMegabytes > 0 ? tool.peakMegabytes / fileMegabytes : 0;
}

// state.range(0): 0 the new contacts, 1 the updates.
void RunImport(benchmark::State& state, const std::string& extension) {
  const Setting& files = Files();
  const std::string name = state.range(0) == 0 ? "new" : "updates";
  const std::string profile = files.profile.string();
  const fs::path file = files.File(name, extension);
  RunAgainstXml(state, {"import", file.string(), "--profile", profile, "--yes", "-q"},
                {"import", files.File(name, ".xml").string(), "--profile", profile, "--yes", "-q"}, true, file);
}

void RunExport(benchmark::State& state, const std::string& extension) {
  const Setting& files = Files();
  if (files.ready && !files.Reset()) {
    state.SkipWithError("cannot reset the profile");
    return;
  }
  const std::string profile = files.profile.string();
  const fs::path file = files.File("exported", extension);
  RunAgainstXml(state, {"export", "contacts", "--profile", profile, "-o", file.string()},
                {"export", "contacts", "--profile", profile, "-o", files.File("exported", ".xml").string()}, false,
                file);
}

void BM_ToolImportCards(benchmark::State& state) { RunImport(state, ".vcf"); }
void BM_ToolImportCsv(benchmark::State& state) { RunImport(state, ".csv"); }
void BM_ToolExportCards(benchmark::State& state) { RunExport(state, ".vcf"); }
void BM_ToolExportCsv(benchmark::State& state) { RunExport(state, ".csv"); }

void Imports(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("updates")->Arg(0)->Arg(1)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(
      benchmark::kSecond);
}

BENCHMARK(BM_ToolImportCards)->Apply(Imports);
BENCHMARK(BM_ToolImportCsv)->Apply(Imports);
BENCHMARK(BM_ToolExportCards)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ToolExportCsv)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

#endif

}  // namespace

BENCHMARK_MAIN();
