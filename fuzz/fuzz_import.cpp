// Runs ImportDocument on arbitrary bytes against a host stand-in with a few
// settings and contacts columns and contacts, every question answered yes.
// Every input must be imported or refused with a RunFailure: anything else
// that escapes, a crash, a hang or an out-of-bounds access is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/host_standin.h"
#include "import/exchange_reader.h"
#include "plugin/run_failure.h"
#include "tables/column_descriptor.h"

namespace {

// The stand-in records every call; a long matching walk would pile up
// millions of records, so the record is dropped now and then (before a host
// row is examined). Only the answers matter here.
class FuzzHost : public HostStandIn {
 public:
  int32_t RowCount(int32_t table) override {
    if (Events().size() > 4096) ClearEvents();
    return HostStandIn::RowCount(table);
  }
};

void SetUpHost(HostStandIn& host) {
  ColumnDescriptor& settings = host.Table(TABLE_SETTINGS)->descriptor;
  settings.SetColumn(5, COL_TEXT, 0, "lang");
  settings.SetColumn(6, COL_INT, 0, "volume");
  settings.SetColumn(9, COL_TEXT, 0, nullptr);
  settings.SetColumn(12, COL_TEXT | COLF_ENCODED, 0, "sig");
  settings.SetColumn(COLID_DYNAMIC | 1, COL_TEXT, 0, "skin");
  host.Table(TABLE_SETTINGS)->AddRow(-1);

  DataTable& contacts = *host.Table(TABLE_CONTACTS);
  contacts.descriptor.SetColumn(0, COL_INT, 0, "Net");
  contacts.descriptor.SetColumn(1, COL_TEXT, 0, "UID");
  contacts.descriptor.SetColumn(8, COL_TEXT, 0, "Display");
  contacts.descriptor.SetColumn(10, COL_TEXT, 0, "Info");
  contacts.descriptor.SetColumn(14, COL_INT64, 0, "LastMessage");
  contacts.descriptor.SetColumn(COLID_DYNAMIC | 2, COL_TEXT, 0, "Sms/Gate");
  const char* const people[][3] = {{"1", "100", "Ala"}, {"1", "200", "Bob"}, {"0", "", "Cezary"}};
  for (const auto& person : people) {
    const int32_t row = contacts.AddRow(-1);
    contacts.SetInt(row, 0, person[0][0] - '0');
    contacts.SetText(row, 1, person[1]);
    contacts.SetText(row, 8, person[2]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/wendax_fuzz_import_" + std::to_string(getpid()) + ".xml";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  FuzzHost host;
  SetUpHost(host);
  SetHost(&host);
  try {
    ImportDocument(path);
  } catch (const RunFailure&) {
    // refused: fine
  }
  SetHost(nullptr);
  return 0;
}
