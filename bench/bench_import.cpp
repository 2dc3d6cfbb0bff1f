// The contacts import at scale, through the production host: realistic contacts of
// 20 columns (bench/contacts_document.h), matched by the key columns of the
// export (0 and 1 on level 1, 8 on level 2).
//
// BM_ImportOtherContacts: 100,000 document contacts into a host holding
// 100,000 other contacts, so that every one is added. Budget: under 5 s of
// CPU; the counter budget_share is the CPU time over those 5 s.
//
// BM_HostReadsPerContact: imports of N document contacts into N host
// contacts, half of them updates (another display name) and half new, for
// N = 1,000, 10,000 and 100,000. The reads the matching makes of the host
// (RowCount, RowIdAt, GetValue) per document contact must stay flat: the
// counters give them per size and flatness, the largest over the smallest.
//
// The host is the production profile host (no record of calls; rows found
// by id through its index, which follows the contacts it adds), with every
// call counted and answered by the host itself, as the tool's import runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/contacts_document.h"
#include "host/profile_host.h"
#include "import/exchange_reader.h"
#include "tables/data_table.h"

using namespace wendax;

namespace {

// The production host with a count of the import's calls; every answer is
// the production host's own.
class CountingHost : public ProfileHost {
 public:
  uint64_t matchingReads = 0;  // RowCount, RowIdAt, GetValue
  uint64_t calls = 0;          // every call of the import

  int32_t RowCount(int32_t table) override {
    ++calls;
    ++matchingReads;
    return ProfileHost::RowCount(table);
  }
  int32_t RowIdAt(int32_t table, int32_t index) override {
    ++calls;
    ++matchingReads;
    return ProfileHost::RowIdAt(table, index);
  }
  int32_t GetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) override {
    ++calls;
    ++matchingReads;
    return ProfileHost::GetValue(table, row, column, value);
  }
  int32_t FindEntry(int32_t table, int32_t id) override {
    ++calls;
    return ProfileHost::FindEntry(table, id);
  }
  int32_t SetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) override {
    ++calls;
    return ProfileHost::SetValue(table, row, column, value);
  }
  int32_t ColumnIdByName(int32_t table, const char* name) override {
    ++calls;
    return ProfileHost::ColumnIdByName(table, name);
  }
  int32_t ColumnType(int32_t table, int32_t column) override {
    ++calls;
    return ProfileHost::ColumnType(table, column);
  }
  intptr_t SendHostMessage(HostMessage* message) override {
    ++calls;
    return ProfileHost::SendHostMessage(message);
  }
};

struct ImportFigures {
  double cpuSeconds = 0;
  double matchingReadsPerContact = 0;
  double callsPerContact = 0;
  bool complete = false;  // every document contact updated or added as expected
};

// Imports document contacts first .. first + count - 1 (those at or above
// hostContacts renamed when they match) into a host holding contacts
// 0 .. hostContacts - 1. Only the import itself is timed.
ImportFigures Import(benchmark::State& state, int hostContacts, int first, int count) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("wendax_bench_import_" + std::to_string(count) + ".xml")).string();
  state.PauseTiming();
  ImportFigures figures;
  CountingHost host;
  bench::FillContacts(*host.Table(TABLE_CONTACTS), 0, hostContacts);
  if (!bench::WriteContactsDocument(path, first, count, 0)) {
    state.SkipWithError("cannot write the document");
    state.ResumeTiming();
    return figures;
  }
  state.ResumeTiming();

  const std::clock_t start = std::clock();
  ImportDocument(host, path);
  figures.cpuSeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;

  state.PauseTiming();
  std::remove(path.c_str());
  const int added = std::max(0, first + count - hostContacts);
  figures.complete = host.Table(TABLE_CONTACTS)->GetRowCount() == hostContacts + std::min(added, count);
  figures.matchingReadsPerContact = static_cast<double>(host.matchingReads) / count;
  figures.callsPerContact = static_cast<double>(host.calls) / count;
  state.ResumeTiming();
  return figures;
}

constexpr double kBudgetSeconds = 5.0;

void BM_ImportOtherContacts(benchmark::State& state) {
  const int contacts = static_cast<int>(state.range(0));
  ImportFigures figures;
  for (auto _ : state) {
    figures = Import(state, contacts, contacts, contacts);
    if (!figures.complete) state.SkipWithError("the document's contacts were not all added");
  }
  state.counters["cpu_s"] = figures.cpuSeconds;
  state.counters["budget_share"] = figures.cpuSeconds / kBudgetSeconds;
  state.counters["matching_reads_per_contact"] = figures.matchingReadsPerContact;
  state.counters["calls_per_contact"] = figures.callsPerContact;
}
BENCHMARK(BM_ImportOtherContacts)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HostReadsPerContact(benchmark::State& state) {
  const int sizes[] = {1000, 10000, 100000};
  const char* const names[] = {"reads_per_contact_1k", "reads_per_contact_10k", "reads_per_contact_100k"};
  double lowest = 0, highest = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < 3; ++i) {
      const int contacts = sizes[i];
      const ImportFigures figures = Import(state, contacts, contacts / 2, contacts);
      if (!figures.complete) state.SkipWithError("the document's contacts were not all updated or added");
      state.counters[names[i]] = figures.matchingReadsPerContact;
      lowest = i == 0 ? figures.matchingReadsPerContact : std::min(lowest, figures.matchingReadsPerContact);
      highest = std::max(highest, figures.matchingReadsPerContact);
    }
  }
  state.counters["flatness"] = lowest > 0 ? highest / lowest : 0;
}
BENCHMARK(BM_HostReadsPerContact)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
