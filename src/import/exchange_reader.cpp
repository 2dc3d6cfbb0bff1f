#include "import/exchange_reader.h"

#include <cstdint>

#include "exchange/column_map.h"
#include "import/leading_number.h"
#include "import/row_import.h"
#include "host_interface/host_control.h"
#include "host_interface/run_failure.h"
#include "tables/column_descriptor.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

// "Nie mogłem wczytać pliku!"
const char kCannotLoad[] = "Nie mog\xB3" "em wczyta\xE6 pliku!";
// "Importowane mogą być tylko tablice ustawień i kontaktów!"
const char kWrongTable[] =
    "Importowane mog\xB9 by\xE6 tylko tablice ustawie\xF1 i kontakt\xF3w!";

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
  if (!document.LoadFile(path)) throw RunFailure(kCannotLoad);
  HostLog("- Importuj\xEA");  // "- Importuję"

  const std::string tableText = document.Text("data/info/table");
  if (tableText.empty()) throw RunFailure(kWrongTable);
  const int32_t table = LeadingNumber(tableText);
  if (table != TABLE_SETTINGS && table != TABLE_CONTACTS) throw RunFailure(kWrongTable);

  std::string question = "Import ";
  question += table == TABLE_CONTACTS ? "kontakt\xF3w" : "konfiguracji";  // "kontaktów"
  question += "\r\n  Wygenerowany przez: ";
  question += document.Text("data/info/owner");
  question += "\r\n  Dnia: ";
  question += document.Text("data/info/date");
  question += "\r\n  ";
  question += document.Text("data/info/comment");
  question += "\r\nZaimportowa\xE6?";  // "\r\nZaimportować?"
  if (HostSend(HM_QUESTION_BOX, reinterpret_cast<intptr_t>(question.c_str()), 0) == 0) return;

  HostLog("- Wczytuj\xEA deskryptor");  // "- Wczytuję deskryptor"
  ColumnMap map;
  XmlReader descriptor;
  descriptor.LoadText(document.Content("data/descriptor"));
  const std::string rejected = ReadDescriptor(table, map, descriptor);

  if (!rejected.empty()) {
    // "Poniższe kolumny nie zostaną wczytane: \r\n" <list> "\r\n - zmieniłeś coś
    // w xml'u,\r\n - masz włączone nie wszystkie wtyczki\r\n - wtyczki są w
    // innych wersjach.\r\n\r\nKontynuować?"
    const std::string warning =
        "Poni\xBFsze kolumny nie zostan\xB9 wczytane: \r\n" + rejected +
        "\r\n - zmieni\xB3\x9C" " co\x9C w xml'u,\r\n - masz w\xB3\xB9" "czone nie wszystkie wtyczki"
        "\r\n - wtyczki s\xB9 w innych wersjach.\r\n\r\nKontynuowa\xE6?";
    if (HostSend(HM_QUESTION_BOX, reinterpret_cast<intptr_t>(warning.c_str()), 0) == 0) return;
  }

  HostLog("- Wczyta\xB3" "em %d kolumn", static_cast<int>(map.size()));  // "- Wczytałem %d kolumn"
  HostLog("- Wczytuj\xEA dane");  // "- Wczytuję dane"

  document.LoadText(document.Content("data/rows"));
  ImportRows(table, map, document, matchLevels);

  if (table == TABLE_SETTINGS) {
    HostSend(HM_SETTINGS_CHANGED, 0, 0);
    HostSend(HM_SAVE_SETTINGS, 0, 0);
  }
  HostLog("- Gotowe");
}

}  // namespace wendax
