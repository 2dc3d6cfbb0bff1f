/*
 * Runs an import against the host, from an exchange document or from rows already at hand. A
 * document passes down through ImportDocument, ImportDocumentBytes and ImportWindows1250Document,
 * which load it, convert it to Windows-1250 and check its XML; ImportRowSource starts behind those
 * steps. Both ways then share ConfirmQuestion, DescribeColumn, ConfirmColumns and WriteRows. The
 * descriptor phase must come first, since it fills the ColumnMap that the row phase works from,
 * while one ImportResult gathers the outcome. Faults of the document raise RunFailure and an
 * answer of no returns early, both before WriteRows is reached.
 */
#include "import/exchange_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/column_map.h"
#include "exchange/table_kinds.h"
#include "import/document_encoding.h"
#include "import/import_texts.h"
#include "import/leading_number.h"
#include "import/row_import.h"
#include "host_interface/host_control.h"
#include "host_interface/host_texts.h"
#include "host_interface/run_failure.h"
#include "platform/file_calls.h"
#include "tables/column_descriptor.h"
#include "text/cp1250.h"
#include "text/xml_check.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

// The descriptor phase, one column: it is resolved to a host column and its
// type checked against the host's (low four bits). A column the host does
// not know is left out silently (named in leftOut); one whose type differs,
// or that was rejected before, is marked not accepted and named in rejected
// (", "-separated; by name, or by id when nameless).
void DescribeColumn(HostControl& host, int32_t table, ColumnMap& map, const DescribedColumn& column,
                    std::vector<std::string>& leftOut, std::string& rejected) {
  ColumnInfo* entry = ResolveColumn(host, table, map, column.idText, column.name);
  // A column with neither name nor id has nothing to be listed by and is dropped without a trace.
  // The search keeps each label once, however often the document repeats the column.
  if (entry == nullptr && (!column.name.empty() || !column.idText.empty())) {
    const std::string label = column.name.empty() ? "id " + column.idText : column.name;
    if (std::find(leftOut.begin(), leftOut.end(), label) == leftOut.end()) leftOut.push_back(label);
  }
  if (entry == nullptr) return;
  bool accepted = false;
  // A rejection is final: when the same column is described again, its entry keeps the earlier
  // marks, accepted stays false here, and the column is named in rejected once more.
  if (entry->accepted) {
    entry->type = column.type;
    entry->key = column.key;
    entry->desc = column.desc;
    entry->required = column.required;
    entry->encoded = column.encoded;
    // The exclusive or leaves just the bits in which the two types differ, and the mask drops
    // those above the kind. Types 0x12 and 0x22 differ by 0x30, which masks to 0 and is accepted;
    // 0x12 and 0x13 differ by 0x01 and are rejected.
    accepted = ((host.ColumnType(table, entry->id) ^ entry->type) & COL_KIND_MASK_TYPED) == 0;
  }
  if (!accepted) {
    if (!rejected.empty()) rejected += ", ";
    rejected += entry->name.empty() ? std::to_string(entry->id) : entry->name;
    entry->accepted = false;
  }
}

// The descriptor phase: every col element of `descriptor`, as DescribeColumn
// says; answers the rejected columns.
std::string ReadDescriptor(HostControl& host, int32_t table, ColumnMap& map, XmlReader& descriptor,
                           std::vector<std::string>& leftOut) {
  std::string rejected;
  while (descriptor.FindElement("col", true)) {
    DescribedColumn column;
    column.name = descriptor.Attribute("name");
    column.idText = descriptor.Attribute("id");
    column.type = LeadingNumber(descriptor.Attribute("type"));
    // LeadingNumber gives 0 for a text without leading digits, so an empty attribute means 0 here.
    // The key keeps its low eight bits as a signed value: "255" and "-1" both become -1, and "300"
    // becomes 44.
    column.key = static_cast<int8_t>(LeadingNumber(descriptor.Attribute("key")) & 0xFF);
    column.desc = LeadingNumber(descriptor.Attribute("desc")) != 0 ? 1 : 0;
    column.required = static_cast<uint8_t>(LeadingNumber(descriptor.Attribute("required")));
    column.encoded = static_cast<uint8_t>(LeadingNumber(descriptor.Attribute("encoded")));
    DescribeColumn(host, table, map, column, leftOut, rejected);
    descriptor.SkipElement();
  }
  return rejected;
}

// The confirmation question of an import into kind, naming what the
// document says of itself.
std::string ConfirmQuestion(const TableKind& kind, const std::string& owner, const std::string& date,
                            const std::string& comment) {
  std::string question = import_texts::kConfirmStart.str();
  question += kind.words.confirm;
  question += import_texts::kConfirmOwner.view();
  question += owner;
  question += import_texts::kConfirmDate.view();
  question += date;
  question += import_texts::kConfirmComment.view();
  question += comment;
  question += import_texts::kConfirmQuestion.view();
  return question;
}

// After the descriptor phase: the question on the rejected columns (false
// when it is answered no), then the log lines before the rows.
bool ConfirmColumns(HostControl& host, const ColumnMap& map, const std::string& rejected, ImportResult& result) {
  // With nothing rejected no question is asked. On a no, the return comes before confirmed is set,
  // so the caller sees false and must not go on to WriteRows.
  if (!rejected.empty()) {
    const std::string warning =
        import_texts::kRefusedColumns.str() + rejected + import_texts::kRefusedReasons.str();
    if (HostSend(host, HM_QUESTION_BOX, reinterpret_cast<intptr_t>(warning.c_str()), 0) == 0) return false;
  }
  result.confirmed = true;
  HostLog(host, import_texts::kLogColumnsRead, static_cast<int>(map.size()));
  HostLog(host, "%s", import_texts::kLogReadingData.c_str());
  return true;
}

// The row phase, and the end of the run.
void WriteRows(HostControl& host, const TableKind& kind, ColumnMap& map, RowSource& rows, const RowReading& reading,
               ImportResult& result) {
  // ImportRows may raise RunFailure; then neither the kind's messages nor the closing log line is
  // sent. The messages go out in the order the kind lists them, after the rows.
  result.contacts = ImportRows(host, kind, map, rows, reading);
  for (const int32_t message : kind.importedMessages) HostSend(host, message, 0, 0);
  HostLog(host, "%s", host_texts::kLogDone.c_str());
}

// A text of import_texts with its "%d" replaced by number.
std::string WithNumber(std::string_view text, int number) {
  std::string out(text);
  // Just the first "%d" is replaced, and a text without one comes back unchanged: "Wiersz %d:"
  // with 7 gives "Wiersz 7:". The number goes in as plain digits, which are the same bytes in
  // Windows-1250.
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

}  // namespace

ImportResult ImportDocument(HostControl& host, const std::string& path) {
  std::string bytes;
  std::error_code unread;
  // An empty file is refused here together with an unreadable one, so ImportDocumentBytes gets at
  // least one byte from this path.
  if (!platform::ReadWholeFile(path, bytes, unread) || bytes.empty()) {
    throw RunFailure(import_texts::kCannotLoad, "it cannot be read, or it is empty");
  }
  return ImportDocumentBytes(host, std::move(bytes));
}

ImportResult ImportDocumentBytes(HostControl& host, std::string bytes) {
  // The encoding has to be asked for before MakeWindows1250 rewrites bytes in place. The answer is
  // needed at the end, where it tells the next step whether the text was converted.
  const bool windows1250 = EncodingOf(bytes) == DocumentEncoding::Windows1250;
  const EncodingFault fault = MakeWindows1250(bytes);
  switch (fault.kind) {
    case EncodingFault::Kind::None: break;
    case EncodingFault::Kind::NotUtf8:
      throw RunFailure(WithNumber(import_texts::kLineNotUtf8, fault.line),
                       "it is said to be UTF-8, but is not valid UTF-8");
    case EncodingFault::Kind::NotAscii:
      throw RunFailure(WithNumber(import_texts::kLineNotAscii, fault.line),
                       "it is said to be US-ASCII, but line " + std::to_string(fault.line) +
                           " holds other bytes");
    case EncodingFault::Kind::NotUtf16:
      throw RunFailure(WithNumber(import_texts::kLineNotUtf16, fault.line),
                       "it starts with the UTF-16 byte order mark, but line " + std::to_string(fault.line) +
                           " is not valid UTF-16");
    case EncodingFault::Kind::UnknownEncoding: {
      std::string text(import_texts::kUnknownEncoding.view());
      // The text must keep its "%s": without it, find would answer npos and replace would raise
      // std::out_of_range in place of the intended RunFailure.
      text.replace(text.find("%s"), 2, fault.encoding);
      throw RunFailure(std::move(text),
                       "it is written in the encoding \"" + fault.encoding + "\", which the import cannot read");
    }
    default:
      throw RunFailure(WithNumber(import_texts::kLineNotWindows1250, fault.line),
                       "it holds a character that Windows-1250 lacks");
  }
  return ImportWindows1250Document(host, std::move(bytes), !windows1250);
}

// Turns a fault of the XML check into a RunFailure; every branch throws, so it must be called only
// when there is a fault. The first text is the Windows-1250 one for the user, the second its
// English form, which is why the entity's name is converted to UTF-8 for the latter alone.
void RefuseXmlFault(const XmlFault& fault) {
  const std::string line = "line " + std::to_string(fault.line) + ": ";
  switch (fault.kind) {
    case XmlFault::Kind::DeclaresEntities:
      throw RunFailure(WithNumber(import_texts::kOwnEntities, fault.line),
                       line + "the document declares entities (or other markup) of its own; Wendax reads no such "
                              "document");
    case XmlFault::Kind::ExternalDocumentType:
      throw RunFailure(WithNumber(import_texts::kExternalDocumentType, fault.line),
                       line + "the document's type points at an outside document; Wendax loads nothing a "
                              "document points at");
    case XmlFault::Kind::UnknownEntity: {
      std::string text = WithNumber(import_texts::kUnknownEntity, fault.line);
      text.replace(text.find("%s"), 2, "&" + fault.what + ";");
      throw RunFailure(std::move(text), line + "the entity &" + Cp1250ToUtf8(fault.what) +
                                            "; is not one of XML's five and the document declares none");
    }
    case XmlFault::Kind::Cut:
      throw RunFailure(import_texts::kDocumentCut.str(), line + fault.what);
    case XmlFault::Kind::NoElement:
      throw RunFailure(import_texts::kNotExchangeDocument.str(),
                       "it is no exchange document: no <data> element with <info> and <table>");
    case XmlFault::Kind::NotInWindows1250: {
      char code[16];
      // At least four hexadecimal digits are written, so 0x3B1 shows as U+03B1. The longest code
      // point, U+10FFFF, takes nine bytes with its closing zero, and snprintf never writes past
      // the buffer.
      std::snprintf(code, sizeof code, "U+%04lX", fault.character);
      throw RunFailure(WithNumber(import_texts::kReferenceNotWindows1250, fault.line),
                       line + "a character reference names a character that Windows-1250 lacks (" + code + ")");
    }
    default:
      throw RunFailure(WithNumber(import_texts::kNotXml, fault.line),
                       line + "the document is not well-formed XML: " + fault.what);
  }
}

// The order of these paths is a contract: ImportWindows1250Document indexes the spans found for
// them with its enum Part, so a path added or moved here must be changed there too. The list is
// built on first use and lives until the program ends, so the reference stays valid.
const std::vector<std::string>& ExchangeDocumentParts() {
  static const std::vector<std::string> parts = {"data",           "data/info/table",   "data/info/owner",
                                                 "data/info/date", "data/info/comment", "data/descriptor",
                                                 "data/rows"};
  return parts;
}

ImportResult ImportWindows1250Document(HostControl& host, std::string text, bool converted,
                                       const ChooseContact& choose, const XmlCheck* checked) {
  ImportResult result;
  XmlReader document;
  // Zero bytes and the end-of-file mark behind the document are no part of it.
  size_t end = text.size();
  while (end > 0 && IsTrailingFill(text[end - 1])) --end;
  // A text made up of nothing but fill is left whole, so the XML check gets to judge it; only a
  // text without bytes counts as empty. Since bytes are cut from the end alone, places in a check
  // made by the caller still point at the same bytes.
  if (end > 0) text.resize(end);
  // What XML cannot read, or reads only by loading something else, is
  // refused before anything of it is looked at. The check finds the parts
  // read below on its way (ExchangeDocumentParts); a check the caller made
  // of the text as given is taken as it stands, its places moved with the
  // line ends.
  XmlCheck check;
  if (checked != nullptr) {
    check = *checked;
    // Every span is flattened to four offsets, with unassignedByte last, so that LoadDocument can
    // move them all while it changes the line ends. Seven spans make 29 offsets. A place of -1
    // travels as npos and is turned back below, where the loops must visit the fields in this same
    // order.
    std::vector<size_t> offsets;
    for (const ElementSpan& span : check.spans) {
      for (const int at : {span.elementStart, span.contentStart, span.contentEnd, span.elementEnd}) {
        offsets.push_back(at < 0 ? std::string::npos : static_cast<size_t>(at));
      }
    }
    offsets.push_back(check.unassignedByte);
    if (!document.LoadDocument(std::move(text), offsets)) throw RunFailure(import_texts::kCannotLoad, "it is empty");
    check.unassignedByte = offsets.back();
    size_t next = 0;
    for (ElementSpan& span : check.spans) {
      for (int* at : {&span.elementStart, &span.contentStart, &span.contentEnd, &span.elementEnd}) {
        *at = offsets[next] == std::string::npos ? -1 : static_cast<int>(offsets[next]);
        ++next;
      }
    }
  } else {
    if (!document.LoadDocument(std::move(text))) throw RunFailure(import_texts::kCannotLoad, "it is empty");
    // The check runs on the text as the reader holds it, after loading, so its spans can be used
    // on document directly.
    check = CheckXml(document.Document(), !converted, ExchangeDocumentParts());
  }
  if (check.fault) RefuseXmlFault(check.fault);
  enum Part { kData, kTable, kOwner, kDate, kComment, kDescriptor, kRows };
  const std::vector<ElementSpan>& parts = check.spans;
  // The size is tested first because the lines below index parts by the enum. Only data and table
  // are required here; the other parts may be missing.
  if (parts.size() != ExchangeDocumentParts().size() || parts[kData].elementStart < 0 ||
      parts[kTable].elementStart < 0) {
    throw RunFailure(import_texts::kNotExchangeDocument,
                     "it is not an exchange document (it has no <data> element holding <info> and <table>)");
  }
  HostLog(host, "%s", import_texts::kLogStart.c_str());

  const auto textOf = [&document, &parts](Part part) {
    document.UseSpan(parts[part]);
    return document.Text(nullptr);
  };
  const std::string tableText = textOf(kTable);
  // An empty text is kept apart because LeadingNumber would make it 0, a number like any other. A
  // text such as "abc" does become 0 and is looked up as table 0.
  const int32_t table = tableText.empty() ? -1 : LeadingNumber(tableText);
  const TableKind* kind = tableText.empty() ? nullptr : TableKinds().Find(table);
  if (kind == nullptr || !kind->Importable()) {
    throw RunFailure(import_texts::kWrongTable,
                     (tableText.empty() ? std::string("it names no table") : "it is for table " + std::to_string(table)) +
                         ", and only " + TableKinds().ImportableTables() + " can be imported");
  }
  result.table = table;

  // The three arguments may be evaluated in any order. That does no harm, because textOf moves
  // document to its own part on each call and relies on no earlier position.
  const std::string question = ConfirmQuestion(*kind, textOf(kOwner), textOf(kDate), textOf(kComment));
  if (HostSend(host, HM_QUESTION_BOX, reinterpret_cast<intptr_t>(question.c_str()), 0) == 0) return result;

  HostLog(host, "%s", import_texts::kLogReadingDescriptor.c_str());
  ColumnMap map;
  // The descriptor gets a reader of its own, so walking its col elements leaves document free for
  // the rows.
  XmlReader descriptor;
  document.UseSpan(parts[kDescriptor]);
  descriptor.LoadText(document.Content(nullptr));
  const std::string rejected = ReadDescriptor(host, table, map, descriptor, result.leftOut);

  if (!ConfirmColumns(host, map, rejected, result)) return result;

  RowReading reading;
  reading.unassignedByte = check.unassignedByte;
  // The line is worked out only when there is such a byte, npos meaning none, and on the loaded
  // text that the offset belongs to.
  if (check.unassignedByte != std::string::npos) reading.unassignedLine = LineAt(document.Document(), check.unassignedByte);
  const ElementSpan& rowsSpan = parts[kRows];
  // A document without a rows element yields the empty range 0 to 0. The run still goes through
  // WriteRows, so ImportRows decides what a document without rows means for this kind.
  const bool rowsFound = rowsSpan.contentStart >= 0 && rowsSpan.contentEnd >= rowsSpan.contentStart;
  reading.rowsOffset = rowsFound ? static_cast<size_t>(rowsSpan.contentStart) : 0;
  reading.leftOut = &result.leftOut;
  reading.choose = choose;
  CheckedRowSource rows(document, reading.rowsOffset, rowsFound ? static_cast<size_t>(rowsSpan.contentEnd) : 0);
  WriteRows(host, *kind, map, rows, reading, result);
  return result;
}

// Follows the document's path from the start line of the log onwards, with the columns already
// given as numbers. The fields of RowReading that tell of places in a document keep their
// defaults, as there is no text to point into. A no to either question returns with confirmed
// false and the table already set.
ImportResult ImportRowSource(HostControl& host, const RowsImport& import, RowSource& rows) {
  ImportResult result;
  HostLog(host, "%s", import_texts::kLogStart.c_str());
  const TableKind* kind = TableKinds().Find(import.table);
  if (kind == nullptr || !kind->Importable()) {
    throw RunFailure(import_texts::kWrongTable, "it is for table " + std::to_string(import.table) + ", and only " +
                                                    TableKinds().ImportableTables() + " can be imported");
  }
  result.table = import.table;
  const std::string question = ConfirmQuestion(*kind, import.owner, import.date, import.comment);
  if (HostSend(host, HM_QUESTION_BOX, reinterpret_cast<intptr_t>(question.c_str()), 0) == 0) return result;

  HostLog(host, "%s", import_texts::kLogReadingDescriptor.c_str());
  ColumnMap map;
  std::string rejected;
  for (const DescribedColumn& column : import.columns) {
    DescribeColumn(host, import.table, map, column, result.leftOut, rejected);
  }
  if (!ConfirmColumns(host, map, rejected, result)) return result;

  RowReading reading;
  reading.leftOut = &result.leftOut;
  reading.choose = import.choose;
  WriteRows(host, *kind, map, rows, reading, result);
  return result;
}

}  // namespace wendax
