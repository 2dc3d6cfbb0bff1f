#include "import/exchange_reader.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "exchange/column_map.h"
#include "import/document_encoding.h"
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
std::string ReadDescriptor(HostControl& host, int32_t table, ColumnMap& map, XmlReader& descriptor) {
  std::string rejected;
  while (descriptor.FindElement("col", true)) {
    const std::string name = descriptor.Attribute("name");
    const std::string idText = descriptor.Attribute("id");
    ColumnInfo* entry = ResolveColumn(host, table, map, idText, name);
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

// A text of import_texts with its "%d" replaced by number.
std::string WithNumber(std::string_view text, int number) {
  std::string out(text);
  const size_t at = out.find("%d");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(number));
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The end-of-file mark (Ctrl+Z) that some old programs append to a text file.
constexpr char kEndOfFileMark = 0x1A;

// What may trail a document without being part of it: blanks, and the zero
// bytes and end-of-file mark that some programs append.
bool IsTrailingFill(char c) { return IsBlank(c) || c == '\0' || c == kEndOfFileMark; }

// Whether the document's <data> element is closed: its last tag, behind
// which only blanks, comments and processing instructions follow, is the
// closing tag of data. A document cut anywhere before its end lacks it.
bool DataElementClosed(std::string_view text) {
  size_t end = text.size();
  for (;;) {
    while (end > 0 && IsTrailingFill(text[end - 1])) --end;
    const std::string_view head = text.substr(0, end);
    size_t open = std::string_view::npos;
    if (head.size() >= 3 && head.substr(head.size() - 3) == "-->") {
      open = head.rfind("<!--");
    } else if (head.size() >= 2 && head.substr(head.size() - 2) == "?>") {
      open = head.rfind("<?");
    } else {
      break;
    }
    if (open == std::string_view::npos) return false;
    end = open;
  }
  if (end == 0 || text[end - 1] != '>') return false;
  const size_t open = text.rfind('<', end - 1);
  if (open == std::string_view::npos) return false;
  // "<", blanks, "/data", blanks, ">" as the reader's tag scanner sees a
  // closing tag.
  size_t i = open + 1;
  while (text[i] == ' ' || text[i] == '\t') ++i;
  if (text.substr(i, 5) != "/data") return false;
  for (i += 5; i < end - 1; ++i) {
    if (!IsBlank(text[i])) return false;
  }
  return true;
}

}  // namespace

ImportResult ImportDocument(HostControl& host, const std::string& path) {
  std::string bytes;
  if (!XmlReader::ReadFileBytes(path, bytes) || bytes.empty()) {
    throw RunFailure(import_texts::kCannotLoad, kImportCannotLoad);
  }
  return ImportDocumentBytes(host, std::move(bytes));
}

ImportResult ImportDocumentBytes(HostControl& host, std::string bytes) {
  const EncodingFault fault = MakeWindows1250(bytes);
  if (fault.kind == EncodingFault::Kind::NotUtf8) {
    throw RunFailure(WithNumber(import_texts::kLineNotUtf8, fault.line), kImportLineNotUtf8);
  }
  if (fault) {
    throw RunFailure(WithNumber(import_texts::kLineNotWindows1250, fault.line), kImportLineNotWindows1250);
  }
  return ImportWindows1250Document(host, std::move(bytes));
}

ImportResult ImportWindows1250Document(HostControl& host, std::string text) {
  ImportResult result;
  XmlReader document;
  if (!document.LoadDocument(std::move(text))) throw RunFailure(import_texts::kCannotLoad, kImportCannotLoad);
  if (!document.FindElement("data", false)) {
    throw RunFailure(import_texts::kNotExchangeDocument, kImportNotExchangeDocument);
  }
  if (!DataElementClosed(document.Document())) throw RunFailure(import_texts::kDocumentCut, kImportDocumentCut);
  if (!document.FindElement("data/info/table", true)) {
    throw RunFailure(import_texts::kNotExchangeDocument, kImportNotExchangeDocument);
  }
  HostLog(host, "%s", import_texts::kLogStart.c_str());

  const std::string tableText = document.Text("data/info/table");
  if (tableText.empty()) throw RunFailure(import_texts::kWrongTable, kImportWrongTable);
  const int32_t table = LeadingNumber(tableText);
  if (table != TABLE_SETTINGS && table != TABLE_CONTACTS) {
    throw RunFailure(import_texts::kWrongTable, kImportWrongTable);
  }
  result.table = table;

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
  if (HostSend(host, HM_QUESTION_BOX, reinterpret_cast<intptr_t>(question.c_str()), 0) == 0) return result;

  HostLog(host, "%s", import_texts::kLogReadingDescriptor.c_str());
  ColumnMap map;
  XmlReader descriptor;
  descriptor.LoadText(document.Content("data/descriptor"));
  const std::string rejected = ReadDescriptor(host, table, map, descriptor);

  if (!rejected.empty()) {
    const std::string warning =
        import_texts::kRefusedColumns.str() + rejected + import_texts::kRefusedReasons.str();
    if (HostSend(host, HM_QUESTION_BOX, reinterpret_cast<intptr_t>(warning.c_str()), 0) == 0) return result;
  }

  result.confirmed = true;
  HostLog(host, import_texts::kLogColumnsRead, static_cast<int>(map.size()));
  HostLog(host, "%s", import_texts::kLogReadingData.c_str());

  document.LoadContent("data/rows");
  result.contacts = ImportRows(host, table, map, document);

  if (table == TABLE_SETTINGS) {
    HostSend(host, HM_SETTINGS_CHANGED, 0, 0);
    HostSend(host, HM_SAVE_SETTINGS, 0, 0);
  }
  HostLog(host, "%s", host_texts::kLogDone.c_str());
  return result;
}

}  // namespace wendax
