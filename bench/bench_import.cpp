// The contacts import with its matching walk: a generated document of N
// contacts imported into a host stand-in that already holds the same N
// contacts (with other display names and notes), N = 1,000 and 10,000. Every
// document row matches its host contact on level 1, so every row is an
// update; the walk over the host's rows is the one of the row import (no
// index: every host row is examined for every document row).
//
// Counters: host_calls, all calls the import made to the host (operations and
// messages); get_value_calls, the GetValue calls among them.
//
// The stand-in records every call and finds a flagged row id by a linear
// scan of its table; with 10^8 calls either would measure the stand-in
// instead of the import. The bench host therefore answers the hot reads
// (RowCount, RowIdAt, GetValue of text cells) straight from the stand-in's
// contacts table without recording them, and hands row positions instead of
// row ids to the stand-in's own FindEntry and SetValue.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "host/host_standin.h"
#include "import/exchange_reader.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"

using namespace wendax;

namespace {

class BenchHost : public HostStandIn {
 public:
  uint64_t calls = 0;
  uint64_t getValueCalls = 0;

  // Indexes the row ids of the contacts table as they stand now.
  void IndexContacts() {
    DataTable& contacts = *Table(TABLE_CONTACTS);
    positions_.clear();
    for (int32_t i = 0; i < contacts.GetRowCount(); ++i) positions_[contacts.GetRowId(i)] = i;
  }

  int32_t RowCount(int32_t table) override {
    ++calls;
    return Table(table)->GetRowCount();
  }
  int32_t RowIdAt(int32_t table, int32_t index) override {
    ++calls;
    return Table(table)->GetRowId(index);
  }
  // Text columns only: the cell's own text.
  int32_t GetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) override {
    ++calls;
    ++getValueCalls;
    value->text = reinterpret_cast<char*>(Table(table)->GetValueRaw(Position(table, row), column));
    return 1;
  }
  int32_t FindEntry(int32_t table, int32_t id) override {
    ++calls;
    return HostStandIn::FindEntry(table, Position(table, id));
  }
  int32_t SetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) override {
    ++calls;
    return HostStandIn::SetValue(table, Position(table, row), column, value);
  }
  int32_t ColumnType(int32_t table, int32_t column) override {
    ++calls;
    return HostStandIn::ColumnType(table, column);
  }
  int32_t ColumnIdByName(int32_t table, const char* name) override {
    ++calls;
    return HostStandIn::ColumnIdByName(table, name);
  }
  intptr_t SendHostMessage(HostMessage* message) override {
    ++calls;
    return HostStandIn::SendHostMessage(message);
  }

 private:
  // A flagged row id of the contacts table as its position; anything else
  // unchanged (the stand-in then looks it up itself).
  int32_t Position(int32_t table, int32_t row) const {
    if (table != TABLE_CONTACTS) return row;
    const auto found = positions_.find(row);
    return found != positions_.end() ? found->second : row;
  }

  std::unordered_map<int32_t, int32_t> positions_;
};

std::string Uid(int i) { return std::to_string(100000 + i * 7); }

void FillHost(BenchHost& host, int contacts) {
  ColumnDescriptor& columns = host.Table(TABLE_CONTACTS)->descriptor;
  columns.SetColumn(0, COL_TEXT, 0, "Net");
  columns.SetColumn(1, COL_TEXT, 0, "UID");
  columns.SetColumn(8, COL_TEXT, 0, "Display");
  columns.SetColumn(10, COL_TEXT, 0, "Info");
  DataTable& table = *host.Table(TABLE_CONTACTS);
  for (int i = 0; i < contacts; ++i) {
    const int32_t row = table.AddRow(-1);
    table.SetText(row, 0, "1");
    table.SetText(row, 1, Uid(i).c_str());
    table.SetText(row, 8, ("Kontakt " + std::to_string(i)).c_str());
    table.SetText(row, 10, "");
  }
  host.IndexContacts();
}

// The document of the same contacts with new display names and notes, in the
// writer's format.
std::string WriteDocument(int contacts) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("wendax_bench_import_" + std::to_string(contacts) + ".xml")).string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return path;
  std::fputs("<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<data>\r\n\t<info>\r\n"
             "\t\t<date>15-12-26 10:00:00</date>\r\n\t\t<table>1</table>\r\n\t\t<owner>bench</owner>\r\n"
             "\t</info>\r\n\t<descriptor count=\"4\">\r\n"
             "\t\t<col id=\"0\" name=\"Net\" type=\"1\" desc=\"1\" key=\"1\"/>\r\n"
             "\t\t<col id=\"1\" name=\"UID\" type=\"1\" key=\"1\"/>\r\n"
             "\t\t<col id=\"8\" name=\"Display\" type=\"1\" desc=\"1\" key=\"2\"/>\r\n"
             "\t\t<col id=\"10\" name=\"Info\" type=\"1\"/>\r\n\t</descriptor>\r\n",
             file);
  std::fprintf(file, "\t<rows count=\"%d\">\r\n", contacts);
  for (int i = 0; i < contacts; ++i) {
    std::fprintf(file,
                 "\t\t<row id=\"%d\">\r\n\t\t\t<cell name=\"Net\">1</cell>\r\n"
                 "\t\t\t<cell name=\"UID\">%s</cell>\r\n\t\t\t<cell name=\"Display\">Osoba %d</cell>\r\n"
                 "\t\t\t<cell name=\"Info\">Notatka %d</cell>\r\n\t\t</row>\r\n",
                 0x40000000 + i + 2, Uid(i).c_str(), i, i);
  }
  std::fputs("\t</rows>\r\n</data>\r\n", file);
  std::fclose(file);
  return path;
}

void BM_ImportContacts(benchmark::State& state) {
  const int contacts = static_cast<int>(state.range(0));
  const std::string document = WriteDocument(contacts);
  uint64_t calls = 0, getValueCalls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BenchHost host;
    FillHost(host, contacts);
    SetHost(&host);
    state.ResumeTiming();

    ImportDocument(document);

    state.PauseTiming();
    SetHost(nullptr);
    calls = host.calls;
    getValueCalls = host.getValueCalls;
    if (host.Table(TABLE_CONTACTS)->GetRowCount() != contacts ||
        !host.Messages(HM_CONTACT_ADD).empty()) {
      state.SkipWithError("the document's contacts did not all match");
    }
    state.ResumeTiming();
  }
  state.counters["host_calls"] = static_cast<double>(calls);
  state.counters["get_value_calls"] = static_cast<double>(getValueCalls);
  std::remove(document.c_str());
}

BENCHMARK(BM_ImportContacts)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
