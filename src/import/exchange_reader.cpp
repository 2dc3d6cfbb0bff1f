#include "import/exchange_reader.h"

#include <cstdint>

#include "exchange/column_map.h"
#include "import/import_texts.h"
#include "import/leading_number.h"
#include "import/row_import.h"
#include "host_interface/host_control.h"
#include "host_interface/host_texts.h"
#include "host_interface/run_failure.h"
#include "tables/column_descriptor.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

// The descriptor phase: every col element of `descriptor` is resolved to a
// host column and its type checked against the host's (low four bits). A
// column the host does not know is left out silently; one whose type
// differs, or that was rejected before, is marked not accepted and named in
// the returned list (", "-separated; by name, or by id when nameless).
std::string ReadDescriptor(int32_t table, ColumnMap& map, XmlReader& descriptor) {
  HostControl& host = *Host();
  std::string rejected;
  while (descriptor.FindElement("col", true)) {
    const std::string name = descriptor.Attribute("name");
    const std::string idText = descriptor.Attribute("id");
    ColumnInfo* entry = ResolveColumn(table, map, idText, name);
    if (entry != nullptr) {
      bool accepted = false;
      if (entry->accepted) {
        entry->type = LeadingNumber(descriptor.Attribute("type"));
        entry->key = static_cast<int8_t>(LeadingNumber(descriptor.Attribute("key")) & 0xFF);
        entry->desc = LeadingNumber(descriptor.Attribute("desc")) != 0;
        entry->required = static_cast<uint8_t>(LeadingNumber(descriptor.Attribute("required")));
        entry->encoded = static_cast<uint8_t>(LeadingNumber(descriptor.Attribute("encoded")));
        accepted = ((host.ColumnType(table, entry->id) ^ entry->type) & COL_KIND_MASK_TYPED) == 0;
      }
      if (!accepted) {
        if (!rejected.empty()) rejected += ", ";
        rejected += entry->name.empty() ? std::to_string(entry->id) : entry->name;
        entry->accepted = false;
      }
    }
    descriptor.SkipElement();
  }
  return rejected;
}

}  // namespace

void ImportDocument(const std::string& path, std::vector<int>* matchLevels) {
  XmlReader document;
  if (!document.LoadFile(path)) throw RunFailure(import_texts::kCannotLoad);
  HostLog("%s", import_texts::kLogStart.c_str());

  const std::string tableText = document.Text("data/info/table");
  if (tableText.empty()) throw RunFailure(import_texts::kWrongTable);
  const int32_t table = LeadingNumber(tableText);
  if (table != TABLE_SETTINGS && table != TABLE_CONTACTS) throw RunFailure(import_texts::kWrongTable);

  std::string question = import_texts::kConfirmStart.str();
  question += table == TABLE_CONTACTS ? import_texts::kConfirmContacts.view()
                                       : import_texts::kConfirmSettings.view();
  question += import_texts::kConfirmOwner.view();
  question += document.Text("data/info/owner");
  question += import_texts::kConfirmDate.view();
  question += document.Text("data/info/date");
  question += import_texts::kConfirmComment.view();
  question += document.Text("data/info/comment");
  question += import_texts::kConfirmQuestion.view();
  if (HostSend(HM_QUESTION_BOX, reinterpret_cast<intptr_t>(question.c_str()), 0) == 0) return;

  HostLog("%s", import_texts::kLogReadingDescriptor.c_str());
  ColumnMap map;
  XmlReader descriptor;
  descriptor.LoadText(document.Content("data/descriptor"));
  const std::string rejected = ReadDescriptor(table, map, descriptor);

  if (!rejected.empty()) {
    const std::string warning =
        import_texts::kRefusedColumns.str() + rejected + import_texts::kRefusedReasons.str();
    if (HostSend(HM_QUESTION_BOX, reinterpret_cast<intptr_t>(warning.c_str()), 0) == 0) return;
  }

  HostLog(import_texts::kLogColumnsRead, static_cast<int>(map.size()));
  HostLog("%s", import_texts::kLogReadingData.c_str());

  document.LoadContent("data/rows");
  ImportRows(table, map, document, matchLevels);

  if (table == TABLE_SETTINGS) {
    HostSend(HM_SETTINGS_CHANGED, 0, 0);
    HostSend(HM_SAVE_SETTINGS, 0, 0);
  }
  HostLog("%s", host_texts::kLogDone.c_str());
}

}  // namespace wendax
