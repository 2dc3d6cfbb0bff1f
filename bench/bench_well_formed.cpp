// The import's well-formedness check (its own check, which settles a
// document it takes; libxml2 only hears of one it refuses) on a realistic
// contacts document, beside its floor in the same run: pugixml's parse and
// walk of the same bytes in memory, taken as they stand (Windows-1250, no
// conversion), as the command benchmarks' floor takes them. The ratio of
// the two is the budget; the check's share of an import follows from it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/command_path.h"
#include "bench/contacts_document.h"
#include "document/well_formed.h"

using namespace wendax;

namespace {

// The exchange document of 20,000 contacts (about 19 MB), read once.
const std::string& Document() {
  static const std::string document = [] {
    const std::string name = "wendax-bench-well-formed-" + std::to_string(std::random_device{}()) + ".xml";
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::string bytes;
    if (bench::WriteContactsDocument(path, 0, 20000)) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream all;
      all << in.rdbuf();
      bytes = all.str();
    }
    std::remove(path.c_str());
    return bytes;
  }();
  return document;
}

void BM_CheckWellFormed(benchmark::State& state) {
  const std::string& document = Document();
  for (auto _ : state) {
    XmlProblem problem;
    if (!CheckWellFormed(document, problem)) state.SkipWithError(problem.message.c_str());
    benchmark::DoNotOptimize(problem);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document.size()));
}
BENCHMARK(BM_CheckWellFormed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor: pugixml parses a copy of the bytes in place, as they stand,
// and every element, attribute and text is visited once.
void BM_PugixmlParseAndWalk(benchmark::State& state) {
  const std::string& document = Document();
  for (auto _ : state) {
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer(document.data(), document.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) state.SkipWithError("pugixml cannot read the document");
    benchmark::DoNotOptimize(bench::WalkXml(parsed));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document.size()));
}
BENCHMARK(BM_PugixmlParseAndWalk)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
