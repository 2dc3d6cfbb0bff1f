// Runs the import on arbitrary bytes, in memory (ImportDocumentBytes: the
// document as its file would hold them, encodings included), against a
// profile host with a few settings and contacts columns and contacts, every
// question answered yes. Every input must be imported or refused with a
// RunFailure: anything else that escapes, a crash, a hang or an out-of-bounds
// access is a finding. Where libxml2 is at hand (the oracle of
// tests/support/xml_oracle.h), a document that libxml2 cannot read as an
// exchange document under the byte-reference convention must be refused
// too: the import never stores what XML does not read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/profile_host.h"
#include "host_interface/run_failure.h"
#include "import/exchange_reader.h"
#include "tables/column_descriptor.h"

#ifdef WENDAX_FUZZ_ORACLE
#include <cstdlib>

#include "import/document_encoding.h"
#include "support/xml_oracle.h"
#endif

using namespace wendax;

namespace {

// The matching walk visits every host contact for every document contact,
// and each contact the document adds makes the host larger; like a host that
// is full, this one refuses new contacts (HM_CONTACT_ADD answers -1) beyond
// kMaxContacts, which keeps one input's walk within O(document rows x
// kMaxContacts) and exercises that refusal too. Only the answers matter here.
class FuzzHost : public ProfileHost {
 public:
  static constexpr int32_t kMaxContacts = 256;

  intptr_t SendHostMessage(HostMessage* message) override {
    const bool full = Table(TABLE_CONTACTS)->GetRowCount() >= kMaxContacts;
    if (message != nullptr && ReadMessage(*message).id == HM_CONTACT_ADD && full) return -1;
    return ProfileHost::SendHostMessage(message);
  }

  // The rows and everything an import can leave behind, as before the first
  // input: the settings row, three contacts with ids from 2.
  void ResetRows() {
    DataTable& settings = *Table(TABLE_SETTINGS);
    settings.ClearRows();
    settings.SetLastRowId(1);
    settings.AddRow(-1);
    DataTable& contacts = *Table(TABLE_CONTACTS);
    contacts.ClearRows();
    contacts.SetLastRowId(1);
    const char* const people[][3] = {{"1", "100", "Ala"}, {"1", "200", "Bob"}, {"0", "", "Cezary"}};
    for (const auto& person : people) {
      const int32_t row = contacts.AddRow(-1);
      contacts.SetInt(row, 0, person[0][0] - '0');
      contacts.SetText(row, 1, person[1]);
      contacts.SetText(row, 8, person[2]);
    }
  }
};

// The host for the next input. Its columns are made once (an import changes
// no column); its rows are made afresh for every input, so that no input sees
// what another left.
FuzzHost& HostForInput() {
  static FuzzHost host;
  static const bool columnsMade = [] {
    ColumnDescriptor& settings = host.Table(TABLE_SETTINGS)->Descriptor();
    settings.SetColumn(5, COL_TEXT, 0, "lang");
    settings.SetColumn(6, COL_INT, 0, "volume");
    settings.SetColumn(9, COL_TEXT, 0, nullptr);
    settings.SetColumn(12, COL_TEXT | COLF_ENCODED, 0, "sig");
    settings.SetColumn(COLID_DYNAMIC | 1, COL_TEXT, 0, "skin");
    ColumnDescriptor& contacts = host.Table(TABLE_CONTACTS)->Descriptor();
    contacts.SetColumn(0, COL_INT, 0, "Net");
    contacts.SetColumn(1, COL_TEXT, 0, "UID");
    contacts.SetColumn(8, COL_TEXT, 0, "Display");
    contacts.SetColumn(10, COL_TEXT, 0, "Info");
    contacts.SetColumn(14, COL_INT64, 0, "LastMessage");
    contacts.SetColumn(COLID_DYNAMIC | 2, COL_TEXT, 0, "Sms/Gate");
    return true;
  }();
  (void)columnsMade;
  host.ResetRows();
  return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bool refused = false;
  try {
    ImportDocumentBytes(HostForInput(), bytes);
  } catch (const RunFailure&) {
    refused = true;  // fine
  }
#ifdef WENDAX_FUZZ_ORACLE
  if (!refused) {
    // Zero bytes and end-of-file marks trailing a document are no part of
    // it, as the import reads it; a document without a declared encoding is
    // Windows-1250.
    std::string document = bytes;
    while (!document.empty() && (document.back() == '\0' || document.back() == 0x1A || document.back() == ' ' ||
                                 document.back() == '\t' || document.back() == '\r' || document.back() == '\n')) {
      document.pop_back();
    }
    const bool declares = !DeclaredEncoding(document).empty() || document.rfind("\uFEFF", 0) == 0;
    if (!xml_oracle::Read(document, declares).readable) std::abort();  // imported what XML cannot read
  }
#endif
  return 0;
}
