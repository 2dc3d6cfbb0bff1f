// Reading a 100,000-contact exchange document (20 cells per contact,
// bench/contacts_document.h) the way the import reads it, against pugixml
// parsing the same file and walking every cell of it, in the same run.
// Budget: the reader at most 3x pugixml's CPU time; the counter ratio says
// how far it is.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/contacts_document.h"
#include "text/base64.h"
#include "text/xml_reader.h"

using namespace wendax;

namespace {

constexpr int kContacts = 100000;

// The calls the import makes of its readers: the information block, every
// column of the descriptor with its attributes, and every cell of every row
// with its name, id, text and encoded mark. Answers the number of cells.
int64_t ReadAsTheImportDoes(const std::string& path, size_t& bytes) {
  XmlReader document;
  document.LoadFile(path);
  for (const char* path : {"data/info/table", "data/info/owner", "data/info/date", "data/info/comment"}) {
    bytes += document.Text(path).size();
  }
  XmlReader descriptor;
  descriptor.LoadText(document.Content("data/descriptor"));
  while (descriptor.FindElement("col", true)) {
    for (const char* name : {"name", "id", "type", "key", "desc", "required", "encoded"}) {
      bytes += descriptor.Attribute(name).size();
    }
    descriptor.SkipElement();
  }
  document.LoadContent("data/rows");
  XmlReader cells;
  int64_t count = 0;
  while (document.FindElement("row", true)) {
    cells.LoadText(document.Content(nullptr));
    while (cells.FindElement("cell", true)) {
      bytes += cells.Attribute("name").size() + cells.Attribute("id").size();
      std::string value = cells.Text(nullptr);
      if (!cells.Attribute("encoded").empty()) {
        std::string decoded(value.size() / 4 * 3 + 1, '\0');
        Base64Decode(value.data(), static_cast<uint32_t>(value.size()), &decoded[0], nullptr);
        value = decoded;
      }
      bytes += value.size();
      ++count;
      cells.SkipElement();
    }
    document.SkipElement();
  }
  return count;
}

// pugixml's way: the whole document parsed into its tree, then the same
// elements and attributes visited.
int64_t ReadWithPugixml(const std::string& path, size_t& bytes) {
  pugi::xml_document document;
  document.load_file(path.c_str());
  const pugi::xml_node data = document.child("data");
  for (const char* name : {"table", "owner", "date", "comment"}) {
    bytes += std::strlen(data.child("info").child_value(name));
  }
  for (const pugi::xml_node column : data.child("descriptor").children("col")) {
    for (const char* name : {"name", "id", "type", "key", "desc", "required", "encoded"}) {
      bytes += std::strlen(column.attribute(name).value());
    }
  }
  int64_t count = 0;
  for (const pugi::xml_node row : data.child("rows").children("row")) {
    for (const pugi::xml_node cell : row.children("cell")) {
      bytes += std::strlen(cell.attribute("name").value()) + std::strlen(cell.attribute("id").value());
      bytes += std::strlen(cell.child_value()) + std::strlen(cell.attribute("encoded").value());
      ++count;
    }
  }
  return count;
}

double CpuSeconds(std::clock_t since) { return static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC; }

void BM_ReadDocumentAgainstPugixml(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "wendax_bench_read.xml").string();
  if (!bench::WriteContactsDocument(path, 0, kContacts)) {
    state.SkipWithError("cannot write the document");
    return;
  }
  double reader = 0, pugixml = 0;
  int64_t cells = 0, pugixmlCells = 0;
  for (auto _ : state) {
    size_t bytes = 0;
    std::clock_t start = std::clock();
    cells = ReadAsTheImportDoes(path, bytes);
    reader += CpuSeconds(start);
    start = std::clock();
    pugixmlCells = ReadWithPugixml(path, bytes);
    pugixml += CpuSeconds(start);
    benchmark::DoNotOptimize(bytes);
  }
  if (cells != pugixmlCells) state.SkipWithError("the two readers saw different cells");
  const double runs = static_cast<double>(state.iterations());
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["doc_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
  state.counters["reader_s"] = reader / runs;
  state.counters["pugixml_s"] = pugixml / runs;
  state.counters["ratio"] = pugixml > 0 ? reader / pugixml : 0;
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadDocumentAgainstPugixml)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
