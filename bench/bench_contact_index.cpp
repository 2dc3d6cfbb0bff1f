// The contact index on its own, as a new-contacts import drives it: made over
// a host of 100,000 contacts (bench/contacts_document.h, key columns 0 and 1
// on level 1, 8 on level 2), then for each of 100,000 other document
// contacts one Find (no row matches) and one NoteAdded of the row the import
// added, then torn down.
//
// The host holds the added rows from the start and shows them one by one
// (its row count grows as the import would make it grow), so that only the
// index's own work and its reads of the host are timed.
//
// Counters: make_ms, find_ms, noted_ms, teardown_ms (CPU of each phase, all
// contacts), host_reads_ms (the host's part of make_ms: the same reads alone),
// index_MB (heap the index holds after the last NoteAdded, where
// the C library tells it). The index's reads of the host per contact are
// counted by bench_import (BM_HostReadsPerContact).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench/contacts_document.h"
#include "host/profile_host.h"
#include "import/contact_index.h"
#include "import/row_import.h"
#include "tables/data_table.h"

using namespace wendax;

namespace {

constexpr int kContacts = 100000;
constexpr size_t kBlock = 1000;

// The production host showing only its first `shown` contacts.
class GrowingHost : public ProfileHost {
 public:
  int32_t shown = 0;

  int32_t RowCount(int32_t table) override {
    return table == TABLE_CONTACTS ? shown : ProfileHost::RowCount(table);
  }
};

double Milliseconds(std::clock_t from, std::clock_t to) {
  return 1000.0 * static_cast<double>(to - from) / CLOCKS_PER_SEC;
}

double HeapMegabytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  // Blocks from the heap and blocks mapped on their own (large ones).
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
  return 0;
#endif
}

void BM_ContactIndexNewContacts(benchmark::State& state) {
  GrowingHost host;
  bench::FillContacts(*host.Table(TABLE_CONTACTS), 0, 2 * kContacts);
  ColumnMap map;
  for (const auto& key : {std::make_pair(0, 1), std::make_pair(1, 1), std::make_pair(8, 2)}) {
    map[key.first].id = key.first;
    map[key.first].key = static_cast<int8_t>(key.second);
  }
  std::vector<RowValues> document;
  document.reserve(kContacts);
  for (int contact = kContacts; contact < 2 * kContacts; ++contact) {
    const std::vector<std::string> values = bench::ContactValues(contact);
    document.push_back({{0, values[0]}, {1, values[1]}, {8, values[8]}});
  }

  // The rows the import adds, in the order it adds them.
  std::vector<int32_t> added;
  for (int32_t position = kContacts; position < 2 * kContacts; ++position) {
    added.push_back(host.RowIdAt(TABLE_CONTACTS, position));
  }

  // The host finds rows by id through a table it makes when first asked:
  // made here, so that neither the time nor the memory is the index's.
  HostCellText(host, TABLE_CONTACTS, added.back(), 0);

  double make = 0, find = 0, noted = 0, teardown = 0, heap = 0, hostReads = 0;
  for (auto _ : state) {
    // The host's own part of making the index: the same reads, nothing kept.
    host.shown = kContacts;
    std::clock_t start = std::clock();
    size_t read = 0;
    for (int32_t position = 0; position < host.RowCount(TABLE_CONTACTS); ++position) {
      const int32_t row = host.RowIdAt(TABLE_CONTACTS, position);
      for (const auto& column : map) read += std::strlen(HostCellText(host, TABLE_CONTACTS, row, column.first));
    }
    hostReads = Milliseconds(start, std::clock());
    benchmark::DoNotOptimize(read);

    const double heapBefore = HeapMegabytes();
    start = std::clock();
    auto index = std::make_unique<ContactIndex>(host, TABLE_CONTACTS, map);
    make = Milliseconds(start, std::clock());
    if (!index->Usable()) state.SkipWithError("the index cannot serve the host");
    find = noted = 0;
    // In blocks of contacts, so that the clock is read seldom: the finds of
    // a block, then the rows of the block added and noted.
    for (size_t first = 0; first < document.size(); first += kBlock) {
      const size_t end = std::min(document.size(), first + kBlock);
      start = std::clock();
      for (size_t i = first; i < end; ++i) {
        int level = 0;
        if (index->Find(document[i], &level) != 0) state.SkipWithError("a new contact matched a host row");
      }
      find += Milliseconds(start, std::clock());
      start = std::clock();
      for (size_t i = first; i < end; ++i) {
        host.shown++;
        index->NoteAdded(added[i]);
      }
      noted += Milliseconds(start, std::clock());
    }
    heap = HeapMegabytes() - heapBefore;
    if (!index->InStep()) state.SkipWithError("the index fell out of step");
    start = std::clock();
    index.reset();
    teardown = Milliseconds(start, std::clock());
  }
  state.counters["make_ms"] = make;
  state.counters["host_reads_ms"] = hostReads;
  state.counters["find_ms"] = find;
  state.counters["noted_ms"] = noted;
  state.counters["teardown_ms"] = teardown;
  state.counters["index_MB"] = heap;
}
BENCHMARK(BM_ContactIndexNewContacts)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
