// The text layer's speed: the XML reader on crafted megabyte inputs (which
// must stay roughly linear) and on a realistic exchange document read the way
// the import reads it, and the codecs on the per-cell path of an export.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/base64.h"
#include "text/entities.h"
#include "text/hostile_inputs.h"
#include "text/xml_reader.h"

using namespace wendax;

namespace {

const hostile::Input& TaglessInput(int index) {
  static const std::vector<hostile::Input> inputs = hostile::TaglessInputs();
  return inputs[index];
}

// One whole tag scan of a crafted input (FindElement finds nothing).
void BM_FindElementOnCraftedInput(benchmark::State& state) {
  const hostile::Input& input = TaglessInput(static_cast<int>(state.range(0)));
  XmlReader reader;
  reader.LoadText(input.text);
  for (auto _ : state) benchmark::DoNotOptimize(reader.FindElement("a", true));
  state.SetLabel(input.name);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.text.size()));
}
BENCHMARK(BM_FindElementOnCraftedInput)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// Text of an element whose content is a crafted input: the tag scan for the
// element, then the CDATA search and the per-line markup removal.
void BM_TextOfCraftedInput(benchmark::State& state) {
  const hostile::Input& input = TaglessInput(static_cast<int>(state.range(0)));
  XmlReader reader;
  reader.LoadText(hostile::Element(input.text));
  for (auto _ : state) benchmark::DoNotOptimize(reader.Text("t"));
  state.SetLabel(input.name);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.text.size()));
}
BENCHMARK(BM_TextOfCraftedInput)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// A 10,000-row contacts document, read as the import reads it: the rows cut
// out into a reader of their own, each row's content into a third reader,
// every cell's attributes and text.
void BM_ReadExchangeDocument(benchmark::State& state) {
  const std::string document = hostile::ExchangeDocument(static_cast<int>(state.range(0)));
  int64_t cells = 0;
  for (auto _ : state) {
    XmlReader reader;
    reader.LoadText(document);
    benchmark::DoNotOptimize(reader.Text("data/info/table"));
    reader.LoadText(reader.Content("data/rows"));
    XmlReader row;
    while (reader.FindElement("row", true)) {
      benchmark::DoNotOptimize(reader.Attribute("id"));
      row.LoadText(reader.Content());
      while (row.FindElement("cell", true)) {
        benchmark::DoNotOptimize(row.Attribute("name"));
        benchmark::DoNotOptimize(row.Attribute("id"));
        benchmark::DoNotOptimize(row.Text());
        benchmark::DoNotOptimize(row.Attribute("encoded"));
        row.SkipElement();
        ++cells;
      }
      reader.SkipElement();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document.size()));
  state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadExchangeDocument)->Arg(10000)->Unit(benchmark::kMillisecond);

// The export's per-cell path: a typical cell text through EncodeEntities.
void BM_EncodeEntitiesCell(benchmark::State& state) {
  const std::string cell = "Pawe\xB3 Nowak <pawel@example.com>, ul. D\xB3uga 5/7";  // "Paweł", "Długa"
  for (auto _ : state) benchmark::DoNotOptimize(EncodeEntities(cell));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeEntitiesCell);

void BM_DecodeEntitiesCell(benchmark::State& state) {
  const std::string cell = EncodeEntities("Pawe\xB3 Nowak <pawel@example.com>, ul. D\xB3uga 5/7");
  for (auto _ : state) benchmark::DoNotOptimize(DecodeEntities(cell));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeEntitiesCell);

void BM_Base64RoundTrip(benchmark::State& state) {
  const std::string bytes(static_cast<size_t>(state.range(0)), '\xB9');
  std::string encoded(bytes.size() / 3 * 4 + 8, '\0');
  std::string decoded(encoded.size() / 4 * 3 + 1, '\0');
  for (auto _ : state) {
    int length = 0;
    Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()), &encoded[0], static_cast<uint32_t>(encoded.size()),
                 &length);
    Base64Decode(encoded.data(), static_cast<uint32_t>(length), &decoded[0], &length);
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64RoundTrip)->Arg(60)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
