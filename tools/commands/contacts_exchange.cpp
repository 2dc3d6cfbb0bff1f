#include "commands/contacts_exchange.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>

#include "commands/command_export.h"
#include "commands/command_import.h"
#include "commands/command_support.h"
#include "commands/tool_failure.h"
#include "commands/wendax_cli.h"
#include "address_book/book_writing.h"
#include "address_book/charsets.h"
#include "address_book/foreign_csv.h"
#include "document/content_kind.h"
#include "exchange/secret_rules.h"
#include "exchange/table_kinds.h"
#include "exchange/key_columns.h"
#include "export/document_file.h"
#include "export/exchange_writer.h"
#include "output/cell_format.h"
#include "output/table_csv.h"
#include "profile/profile_files.h"
#include "profile/table_snapshot.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "text/cp1250.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

const char* Extension(ContactsFormat format) {
  switch (format) {
    case ContactsFormat::Vcard: return ".vcf";
    case ContactsFormat::Csv: return ".csv";
    default: return ".xml";
  }
}

// The positions of the rows to write: the selected ones, else every row the
// table saves, in the table's order.
std::vector<int32_t> ExportedRows(DataTable& table, const std::vector<TypedRowId>& selection) {
  std::vector<int32_t> positions;
  for (int32_t position = 0; position < table.GetRowCount(); ++position) {
    if ((table.Row(position)->Flags() & ROWF_NOT_SAVED) != 0) continue;
    bool picked = selection.empty();
    for (const TypedRowId& id : selection) picked = picked || table.GetRowId(position) == id.id;
    if (picked) positions.push_back(position);
  }
  return positions;
}

// The CSV file's bytes in UTF-8 (bytes themselves when they are; else
// converted, into text): a byte order mark decides; else --charset; else
// UTF-8 when they are, and the messenger's code page when they are not. said receives the line that tells
// how a file that is not plain UTF-8 was read. ToolFailure when its bytes
// are not of that character set.
std::string_view CsvText(const ImportCommandOptions& args, const std::string& shown, const std::string& bytes,
                         bool fromUtf16, std::vector<std::string>& said, std::string& text) {
  const bool marked = fromUtf16 || StartsWithUtf8ByteOrderMark(bytes);
  const std::string mark = fromUtf16 ? "UTF-16" : "UTF-8";
  if (marked) {
    // "UTF-16LE" agrees with a UTF-16 mark as "UTF-16" does.
    if (!args.charset.empty() && CharsetName(args.charset).compare(0, mark.size(), mark) != 0) {
      said.push_back(Fill(Tr("note: {1} is read as {2}, as its byte order mark says (--charset {3} is not used)"),
                          {shown, mark, args.charset}));
    } else if (fromUtf16 || !args.charset.empty()) {
      said.push_back(Fill(Tr("note: {1} is read as {2}, as its byte order mark says"), {shown, mark}));
    }
    return bytes;
  }
  std::string charset = args.charset;
  if (charset.empty()) {
    if (FirstNonUtf8Line(bytes) == 0) return bytes;
    charset = kDefaultCharset;
    said.push_back(Fill(Tr("note: {1} is not UTF-8: it is read as {2}, the messenger's code page (--charset NAME "
                           "reads another)"),
                        {shown, charset}));
  } else {
    said.push_back(Fill(Tr("note: {1} is read as {2} (--charset)"), {shown, CharsetName(charset)}));
  }
  text = bytes;
  CharsetProblem problem;
  if (!CharsetToUtf8(text, charset, problem)) {
    throw ToolFailure{kExitFailure, Fill(Tr("cannot import {1}: as CSV in {2}, line {3} {4}; nothing changed"),
                                         {shown, CharsetName(charset), std::to_string(problem.line), problem.message})};
  }
  return text;
}

// An export to cards or CSV of values that hold a byte no character of
// Windows-1250 is (81, 83, 88, 90, 98) is refused, naming each contact and
// column: the byte has no UTF-8 form, and a replacement would come back as
// another value.
void RefuseUnassignedBytes(DataTable& table, const std::vector<int32_t>& positions,
                           const std::vector<const ColumnDef*>& columns, const std::string& target) {
  const std::vector<std::string> found = ValuesWithoutCharacter(table, positions, columns);
  if (found.empty()) return;
  std::string list;
  for (const std::string& item : found) list += (list.empty() ? "" : "; ") + item;
  throw ToolFailure{kExitFailure,
                    Fill(Tr("cannot export to {1}: these values hold a byte that Windows-1250 leaves without a "
                            "character, so no UTF-8 file can carry them: {2}; correct them in the messenger (or leave "
                            "those contacts out with --select); nothing written"),
                         {target, list})};
}

// The contacts as CSV in the layout of another program: the columns of it
// that the contacts fill. What a contact holds that the layout has no form
// for is named on standard error.
void WriteLayoutCsv(CommandContext& context, DocumentFile& out, DataTable& table, const std::vector<int32_t>& positions,
                    const std::vector<const ColumnDef*>& columns, CsvLayoutOut layout) {
  out.Buffer() += CsvRecord(LayoutHeader(layout));
  for (int32_t position : positions) {
    std::map<std::string, std::string> values;
    for (const ColumnDef* column : columns) {
      if ((column->type & COL_KIND_MASK) == COL_BINARY) continue;
      values.emplace(ColumnLabel(column->name, column->id), Cp1250ToUtf8(CellBytes(table, position, *column)));
    }
    std::vector<bool> asWritten;
    std::vector<std::string> leftOut;
    out.Buffer() += CsvRecord(LayoutRecord(layout, values, asWritten, leftOut), asWritten);
    out.Written();
    for (const std::string& column : leftOut) {
      context.console.Error(Fill(Tr("row id {1} \"{2}\": left out {3} \"{4}\" (the layout has no form for it)"),
                                 {std::to_string(table.Row(position)->Id()), values["Display"], column,
                                  values[column]}));
    }
  }
}

}  // namespace

ContactsFormat ExportFormat(const ExportCommandOptions& args, bool contacts) {
  ContactsFormat format;
  if (!ParseContactsFormat(args.format, format)) {
    throw UsageFailure("export", "--format: " + Fill(Tr("\"{1}\" is none of xml, vcard, csv"), {args.format}));
  }
  // The file's name says its format, unless --format does: a name that
  // names another format than --format is a mistake of one of them.
  ContactsFormat named;
  if (args.output != "-" && FormatOfName(args.output, named)) {
    if (!args.hasFormat) {
      format = named;
    } else if (named != format) {
      throw UsageFailure("export", Fill(Tr("--format {1} writes {2}, but the name {3} is that of {4}; give a name "
                                           "that fits, or leave --format out"),
                                        {args.format, FormatWords(format), args.output, FormatWords(named)}));
    }
  }
  if (format != ContactsFormat::Xml && !contacts) {
    throw UsageFailure("export", (args.hasFormat ? "--format " + args.format
                                                 : Fill(Tr("the name {1} ({2})"), {args.output, FormatWords(format)})) +
                                     Tr(": only contacts are written as cards or CSV; the settings go as an "
                                        "exchange document (.xml)"));
  }
  if (args.hasVcardVersion && format != ContactsFormat::Vcard) {
    throw UsageFailure("export", Tr("--vcard-version applies to --format vcard only"));
  }
  CsvLayoutOut layout;
  if (!ParseCsvLayout(args.csvLayout, layout)) {
    throw UsageFailure("export",
                       "--csv-layout: " + Fill(Tr("\"{1}\" is none of wendax, google, outlook"), {args.csvLayout}));
  }
  if ((args.hasCsvLayout || args.bom) && format != ContactsFormat::Csv) {
    throw UsageFailure("export", Fill(Tr("{1} applies to --format csv only"),
                                      {args.hasCsvLayout ? "--csv-layout" : "--bom"}));
  }
  if (args.vcardVersion != "3.0" && args.vcardVersion != "4.0") {
    throw UsageFailure("export", "--vcard-version: " + Fill(Tr("\"{1}\" is neither 3.0 nor 4.0"), {args.vcardVersion}));
  }
  return format;
}

std::string ContactsFileName(const std::string& ownerUtf8, ContactsFormat format) {
  return DocumentFileName(ownerUtf8, *TableKinds().Find(TABLE_CONTACTS), Extension(format));
}

std::string DocumentFileName(const std::string& ownerUtf8, const TableKind& kind, const std::string& extension) {
  return "quelvin_" + ownerUtf8 + Cp1250ToUtf8(kind.documentName) + extension;
}

int32_t ExportContacts(CommandContext& context, const ExportCommandOptions& args, DataTable& table, ContactsFormat format,
                       const std::vector<TypedRowId>& selection, const std::string& source,
                       const std::string& target, bool toOutput, bool withoutScrambled) {
  const std::vector<int32_t> positions = ExportedRows(table, selection);
  std::vector<const ColumnDef*> columns;
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    if (column.id == -1 || (column.type & COLF_NOT_STORED) != 0) continue;
    if (!ExportsColumn(column.type, withoutScrambled)) continue;
    // Cards carry no binary values; CSV writes them as show does.
    if (format == ContactsFormat::Vcard && (column.type & COL_KIND_MASK) == COL_BINARY) continue;
    columns.push_back(&column);
  }
  int32_t secrets = 0;
  for (int32_t position : positions) {
    for (const ColumnDef* column : columns) {
      if ((column->type & COLF_SCRAMBLED) != 0 && !CellBytes(table, position, *column).empty()) ++secrets;
    }
  }

  RefuseUnassignedBytes(table, positions, columns, toOutput ? Tr("standard output") : target);
  // The file is written as it is made, card by card or row by row, into the
  // buffer of the file that takes the target's place in one step.
  const auto write = [&](DocumentFile& out) {
    if (format == ContactsFormat::Vcard) {
      const VcardVersion version = args.vcardVersion == "4.0" ? VcardVersion::V40 : VcardVersion::V30;
      std::vector<std::string> notes;
      WriteVcardFile(out, table, positions, columns, version, notes);
      for (const std::string& note : notes) context.console.Error(note);
      return;
    }
    CsvLayoutOut layout = CsvLayoutOut::Own;
    ParseCsvLayout(args.csvLayout, layout);
    if (args.bom) out.Write(kUtf8ByteOrderMark.data(), kUtf8ByteOrderMark.size());
    if (layout == CsvLayoutOut::Own) {
      WriteOwnCsv(out, table, positions, columns);
    } else {
      WriteLayoutCsv(context, out, table, positions, columns, layout);
    }
  };

  if (toOutput) {
    std::string bytes;
    DocumentFile memory(&bytes);
    write(memory);
    memory.Commit();
    context.console.ReportToError();
    context.console.Out().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    context.console.Out().flush();
    return secrets;
  }
  ExportFailure failure;
  platform::LaterFailure later;
  if (!WriteExportFile(source, target, write, secrets > 0, failure, later)) {
    throw ToolFailure{kExitFailure, ExportFailureText(target, source, failure, std::string())};
  }
  WarnLaterFailure(context.console, Fill(Tr("wrote {1}"), {target}), later);
  return secrets;
}

ContactsFormat ImportFormat(const ImportCommandOptions& args, const std::string& bytes) {
  ContactsFormat format = ContactsFormat::Xml;
  if (!args.format.empty()) {
    if (!ParseContactsFormat(args.format, format)) {
      throw UsageFailure("import", "--format: " + Fill(Tr("\"{1}\" is none of xml, vcard, csv"), {args.format}));
    }
  } else {
    // What the file holds decides; CSV has no mark of its own, so a file
    // whose start tells nothing is CSV when its first line has a comma or
    // its name names no other format (standard input too), else what its
    // name names, whose reader then names the fault.
    const std::string shown = args.document == "-" ? Tr("standard input") : args.document;
    ContactsFormat named = ContactsFormat::Csv;
    const bool hasName = FormatOfName(args.document, named);
    switch (KindOfContent(std::string_view(bytes).substr(0, 4096))) {
      case ContentKind::Xml: format = ContactsFormat::Xml; break;
      case ContentKind::Vcard: format = ContactsFormat::Vcard; break;
      case ContentKind::TableFile:
        throw ToolFailure{kExitFailure, Fill(Tr("cannot import {1}: it is a table file of the messenger, not a "
                                                "document (wendax show {2} shows it); nothing changed"),
                                             {shown, args.document})};
      case ContentKind::Unknown: {
        const bool commas = bytes.substr(0, bytes.find('\n')).find_first_of(",;\t") != std::string::npos;
        format = hasName && !commas ? named : ContactsFormat::Csv;
        break;
      }
    }
  }
  if (!args.charset.empty()) {
    if (format == ContactsFormat::Xml) {
      throw UsageFailure("import", Tr("--charset applies to cards and CSV only (an exchange document says its own "
                                      "encoding)"));
    }
    if (format == ContactsFormat::Vcard && CharsetName(args.charset).compare(0, 6, "UTF-16") == 0) {
      throw UsageFailure("import", Tr("--charset: a file of cards is read as UTF-16 by its byte order mark; for "
                                      "cards, --charset names the code page of the values that name no CHARSET"));
    }
    std::string text;
    CharsetProblem problem;
    if (CharsetName(args.charset).empty() && !CharsetToUtf8(text, args.charset, problem)) {
      throw UsageFailure("import", "--charset: " + problem.message);
    }
  }
  if (format == ContactsFormat::Xml && args.replaceUnmappable) {
    throw UsageFailure("import", Tr("--replace-unmappable applies to cards and CSV only (an exchange document "
                                    "says its own encoding)"));
  }
  return format;
}

namespace {

// The bytes of a file, read once from start to end, whose memory goes back
// to the system a few megabytes at a time as the reading passes them.
class PassedBytes {
 public:
  explicit PassedBytes(std::string& bytes) : bytes_(bytes) {}

  // The reading looks at nothing before pending again.
  void Passed(const char* pending) {
    const size_t at = static_cast<size_t>(pending - bytes_.data());
    if (at > bytes_.size() || at - givenBack_ < kStep) return;
    platform::GiveBackPages(&bytes_[givenBack_], at - givenBack_);
    givenBack_ = at;
  }

 private:
  static constexpr size_t kStep = size_t{4} << 20;
  std::string& bytes_;
  size_t givenBack_ = 0;
};

}  // namespace

AddressBookRows ContactsRows(const ImportCommandOptions& args, const std::string& path, std::string& bytes,
                             bool fromUtf16, ContactsFormat format, const DataTable& contacts,
                             std::vector<std::string>& said, size_t& skipped) {
  const auto refuse = [&path](const std::string& reason) {
    return ToolFailure{kExitFailure, Fill(Tr("cannot import {1}: {2}; nothing changed"), {path, reason})};
  };
  AddressBookOptions options;
  options.replaceUnmappable = args.replaceUnmappable;
  options.owner = LastComponent(path);
  options.charset = args.charset;
  AddressBookRows document;
  std::string error;
  if (format == ContactsFormat::Vcard) {
    VcardProblem problem;
    VcardReading reading;
    if (!args.charset.empty()) reading.fallbackCharset = CharsetName(args.charset);
    PassedBytes passed(bytes);
    reading.passed = [&passed](const char* pending) { passed.Passed(pending); };
    // Each card becomes its row as it is read.
    CardRows rows(contacts, options, document);
    if (!ReadVcards(bytes, [&rows](Vcard& card) { rows.Add(card); }, problem, reading)) {
      throw refuse(Fill(Tr("as vCard, line {1} {2}"), {std::to_string(problem.line), problem.message}));
    }
    if (rows.Count() == 0) throw refuse(Tr("it holds no card"));
    if (!rows.Finish(error)) throw refuse(error);
    if (!document.skipped.empty() && args.strict) {
      throw refuse(Fill(Tr("{1} (--strict refuses the whole file for one card that cannot be read)"),
                        {document.skipped.front()}));
    }
    skipped = document.skipped.size();
    for (const std::string& card : document.skipped) {
      said.push_back(Fill(Tr("warning: skipped {1} (it cannot be read; the other cards are imported)"), {card}));
    }
    if (reading.fallbackLine > 0) {
      said.push_back(Fill(Tr("note: values that name no charset and are not UTF-8 (from line {1}) were read as "
                                 "{2}"),
                              {std::to_string(reading.fallbackLine), reading.fallbackCharset}));
    }
  } else {
    const std::string shown = path == "-" ? Tr("standard input") : path;
    std::string converted;
    const std::string_view text = CsvText(args, shown, bytes, fromUtf16, said, converted);
    // A file converted is read from its copy alone.
    if (text.data() != bytes.data()) std::string().swap(bytes);
    PassedBytes passed(text.data() == bytes.data() ? bytes : converted);
    CsvProblem problem;
    // Each record becomes its row as it is read.
    CsvRows rows(contacts, options, document);
    if (!ReadCsv(text, [&rows](CsvRow& record) { rows.Add(record); }, problem, CsvSeparator(text),
                 [&passed](const char* pending) { passed.Passed(pending); })) {
      throw refuse(Fill(Tr("as CSV, line {1} {2}"), {std::to_string(problem.line), problem.message}));
    }
    if (!rows.Finish(error)) {
      throw refuse(Fill(Tr("as CSV, {1}"), {error}));
    }
    if (!document.layout.empty()) {
      said.push_back(Fill(Tr("note: {1} is a CSV export of {2}: its columns are read into the contacts columns, and "
                             "a row sets only the values it has"),
                          {shown, document.layout}));
    }
  }
  return document;
}

namespace {

// A key value as the matching reads it: one that takes no part (empty or
// "0") is none.
std::string Usable(const std::string& value) { return UsableKeyValue(value.c_str()) ? value : std::string(); }

const ColumnDef* ColumnById(const DataTable& table, int32_t id) {
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    if (column.id == id) return &column;
  }
  return nullptr;
}

// The values of the key columns of level, '\0' between them, from value
// (by column id); false when one of them has none that takes part.
template <typename ValueOf>
bool LevelKey(int level, ValueOf value, std::string& key) {
  key.clear();
  bool any = false;
  for (const KeyColumn& column : kContactKeyColumns) {
    if (column.level != level) continue;
    const std::string text = Usable(value(column.id));
    if (text.empty()) return false;
    if (any) key += '\0';
    key += text;
    any = true;
  }
  return any;
}

}  // namespace

AddressBookMatching::AddressBookMatching(DataTable& contacts, NamedRows named)
    : named_(std::move(named)), byId_(named_.size(), false) {
  // The table's positions by row id, made once: a file of every contact
  // names them all.
  std::unordered_map<int32_t, int32_t> positions;
  for (size_t i = 0; i < named_.size(); ++i) {
    if (named_[i].rowId == 0 || !named_[i].identityCarried) continue;
    for (int32_t position = 0; position < contacts.GetRowCount(); ++position) {
      positions.emplace(contacts.GetRowId(position), position);
    }
    break;
  }
  for (size_t i = 0; i < named_.size(); ++i) {
    const NamedRows::Row row = named_[i];
    if (row.rowId == 0 || !row.identityCarried) continue;
    int32_t position = -1;
    if ((row.rowId & ROWID_FLAG) == 0) {
      position = contacts.GetRowIndex(row.rowId);  // as the table takes an id without the flag
    } else if (const auto found = positions.find(row.rowId); found != positions.end()) {
      position = found->second;
    }
    if (position < 0) continue;
    bool agree = true, bothHave = true;
    // The row's identity: its level-1 key values in their order, each
    // followed by a NUL byte.
    size_t at = 0;
    for (const KeyColumn& key : kContactKeyColumns) {
      if (key.level != 1) continue;
      const ColumnDef* column = ColumnById(contacts, key.id);
      const std::string held = column != nullptr ? Usable(CellBytes(contacts, position, *column)) : "";
      const size_t end = std::min(row.identity.find('\0', at), row.identity.size());
      const std::string given = Usable(std::string(row.identity.substr(std::min(at, end), end - std::min(at, end))));
      at = end + 1;
      agree = agree && held == given;
      bothHave = bothHave && !held.empty() && !given.empty();
    }
    byId_[i] = agree;
    // Two identities that differ: the id names someone else. A contact
    // given an identity (or relieved of one) in the file is only not
    // taken by its id.
    if (!agree && bothHave) ++otherIdentity_;
  }
  if (otherIdentity_ > 0) byId_.assign(named_.size(), false);
  bool cardUids = false;
  for (size_t i = 0; i < named_.size() && !cardUids; ++i) cardUids = !named_[i].cardUid.empty();
  const ContactCardUids uids(contacts);
  before_.reserve(static_cast<size_t>(contacts.GetRowCount()));
  if (cardUids) byCardUid_.reserve(static_cast<size_t>(contacts.GetRowCount()));
  for (int32_t position = 0; position < contacts.GetRowCount(); ++position) {
    before_.push_back(contacts.GetRowId(position));
    CardUidBytes uid;
    if (cardUids && CardUidToBytes(uids.Of(contacts, position), uid)) {
      byCardUid_.emplace_back(uid, contacts.GetRowId(position));
    }
  }
  std::sort(before_.begin(), before_.end());
  // The first contact of a UID is the one its card finds.
  std::stable_sort(byCardUid_.begin(), byCardUid_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  for (const KeyColumn& key : kContactKeyColumns) {
    if (key.level < 2 || shared_.count(key.level) != 0) continue;
    std::unordered_map<std::string, std::vector<int32_t>>& byValue = shared_[key.level];
    byValue.reserve(static_cast<size_t>(contacts.GetRowCount()));
    for (int32_t position = 0; position < contacts.GetRowCount(); ++position) {
      std::string value;
      const auto cell = [&](int32_t id) {
        const ColumnDef* column = ColumnById(contacts, id);
        return column != nullptr ? CellBytes(contacts, position, *column) : std::string();
      };
      if (LevelKey(key.level, cell, value)) byValue[value].push_back(contacts.GetRowId(position));
    }
    for (auto at = byValue.begin(); at != byValue.end();) at = at->second.size() > 1 ? std::next(at) : byValue.erase(at);
  }
}

ChooseContact AddressBookMatching::Choice() const {
  return [this, progress = progress_](size_t element, const RowValues& values, int32_t matched, int level) {
    ContactChoice choice;
    const auto take = [&](int32_t rowId) {
      if (rowId != 0) progress->taken.insert(rowId);
      return choice;
    };
    if (element < byId_.size() && byId_[element]) {
      choice.kind = ContactChoice::Kind::Row;
      choice.rowId = named_[element].rowId;
      return take(choice.rowId);
    }
    if (element < named_.size() && level != 1 && named_[element].cardUid.size() == sizeof(CardUidBytes)) {
      CardUidBytes uid;
      std::memcpy(uid.data(), named_[element].cardUid.data(), uid.size());
      const auto byUid = std::lower_bound(byCardUid_.begin(), byCardUid_.end(), uid,
                                          [](const auto& entry, const CardUidBytes& key) { return entry.first < key; });
      if (byUid != byCardUid_.end() && byUid->first == uid) {
        choice.kind = ContactChoice::Kind::Row;
        choice.rowId = byUid->second;
        return take(choice.rowId);
      }
    }
    if (matched == 0 || level < 2) return take(matched);
    // Matched by its name alone: never by a name that is no one's own, and
    // never to a contact that several carry the name of.
    const bool replaced = element < named_.size() && named_[element].nameReplaced;
    const auto shared = replaced ? shared_.end() : shared_.find(level);
    std::string value;
    const auto given = [&](int32_t id) {
      const auto found = values.find(id);
      return found != values.end() ? found->second : std::string();
    };
    if (shared != shared_.end() && LevelKey(level, given, value)) {
      const auto carried = shared->second.find(value);
      if (carried != shared->second.end()) {
        choice.kind = ContactChoice::Kind::Hold;
        choice.candidates = carried->second;
        return choice;
      }
    }
    if (replaced || progress->taken.count(matched) != 0 ||
        !std::binary_search(before_.begin(), before_.end(), matched)) {
      choice.kind = ContactChoice::Kind::Add;
      progress->addedByName[element] =
          replaced ? Tr("its name had characters replaced, so it matches no contact by that name: added as a new "
                        "contact")
                   : Fill(Tr("an earlier card or row of this file went to the contact of that name (row id {1}): "
                             "added as a new contact"),
                          {std::to_string(matched & ~ROWID_FLAG)});
      return choice;
    }
    return take(matched);
  };
}

std::string AddressBookMatching::OtherProfileNote() const {
  if (otherIdentity_ == 0) return "";
  return Fill(TrN("note: the ids of this file name contacts of another messenger identity (Net, UID) in {1} row, "
                  "as a file of another profile would: its rows are matched by their keys, not by their ids",
                  "note: the ids of this file name contacts of another messenger identity (Net, UID) in {1} rows, "
                  "as a file of another profile would: its rows are matched by their keys, not by their ids",
                  static_cast<unsigned long long>(otherIdentity_)),
              {std::to_string(otherIdentity_)});
}

void AddressBookMatching::Note(const std::vector<ContactMatch>& matches, std::vector<std::string>& notes) const {
  for (const auto& [element, why] : progress_->addedByName) {
    if (element < named_.size()) notes.push_back(std::string(named_[element].label) + ": " + why);
  }
  for (size_t i = 0; i < named_.size() && i < matches.size(); ++i) {
    const int32_t wanted = named_[i].rowId;
    const ContactMatch& match = matches[i];
    if (otherIdentity_ > 0 || wanted == 0 || match.rowId == wanted || match.rowId == -1) continue;
    const std::string found = std::to_string(match.rowId & ~ROWID_FLAG);
    const std::string other = std::to_string(wanted & ~ROWID_FLAG);
    notes.push_back(std::string(named_[i].label) + ": " +
                    Fill(match.level == 0 ? Tr("its keys match no contact, so it is added as row id {1}, not row id {2}")
                                          : Tr("its keys match row id {1}, which it updates, not row id {2}"),
                         {found, other}));
  }
}

}  // namespace wendax
