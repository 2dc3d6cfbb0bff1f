#include "commands/contacts_exchange.h"

#include <iterator>
#include <sstream>

#include "commands/command_export.h"
#include "commands/command_import.h"
#include "commands/command_support.h"
#include "commands/tool_failure.h"
#include "commands/wendax_cli.h"
#include "address_book/foreign_csv.h"
#include "document/content_kind.h"
#include "exchange/secret_rules.h"
#include "exchange/table_kinds.h"
#include "exchange/key_columns.h"
#include "export/exchange_writer.h"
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

// A CSV file of another program, or one whose fields are not separated by
// commas, is refused saying what to do; the columns of other programs are
// not mapped to the table's.
void RefuseForeignCsv(const std::string& path, const std::string& bytes) {
  const std::string separator = OtherCsvSeparator(bytes);
  if (!separator.empty()) {
    throw ToolFailure{kExitFailure,
                      Fill(Tr("cannot import {1}: its fields are separated by {2}; wendax reads CSV whose fields are "
                              "separated by commas: save it again with the comma as the field separator; nothing "
                              "changed"),
                           {path, Tr(separator.c_str())})};
  }
  // The header alone, as the reader reads it.
  std::vector<CsvRow> header;
  CsvProblem problem;
  const size_t lineEnd = bytes.find('\n');
  if (!ReadCsv(std::string_view(bytes).substr(0, lineEnd == std::string::npos ? bytes.size() : lineEnd + 1), header,
               problem) ||
      header.empty()) {
    return;
  }
  const std::string program = CsvHeaderProgram(header.front().fields);
  if (program.empty()) return;
  throw ToolFailure{kExitFailure,
                    Fill(Tr("cannot import {1}: its header is that of a CSV export of {2}, whose columns wendax does "
                            "not read; export the contacts from {2} as vCard (.vcf) and import that file, or give the "
                            "CSV the contacts table's column names (the header that wendax export contacts --format "
                            "csv writes); nothing changed"),
                         {path, program})};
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

  std::string bytes;
  if (format == ContactsFormat::Vcard) {
    // A byte without a character would become U+FFFD, which the way back
    // refuses: refused here, naming the contact and the column.
    const std::string unassigned = ByteWithoutCharacter(table, positions, columns);
    if (!unassigned.empty()) {
      throw ToolFailure{kExitFailure, Fill(Tr("cannot export the contacts as cards: {1}; nothing written"),
                                           {unassigned})};
    }
    const VcardVersion version =
        args.vcardVersion == "4.0" ? VcardVersion::V40 : VcardVersion::V30;
    std::vector<std::string> notes;
    bytes = WriteVcardFile(table, positions, columns, version, notes);
    for (const std::string& note : notes) context.console.Error(note);
  } else {
    std::ostringstream csv;
    WriteTableCsv(csv, table, positions, columns, [](const ColumnDef&, const std::string&) { return false; });
    bytes = csv.str();
  }

  if (toOutput) {
    context.console.ReportToError();
    context.console.Out().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    context.console.Out().flush();
    return secrets;
  }
  ExportFailure failure;
  platform::LaterFailure later;
  if (!WriteExportFile(source, target, bytes, secrets > 0, failure, later)) {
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
        const bool commas = bytes.substr(0, bytes.find('\n')).find(',') != std::string::npos;
        format = hasName && !commas ? named : ContactsFormat::Csv;
        break;
      }
    }
  }
  if (format == ContactsFormat::Xml && args.replaceUnmappable) {
    throw UsageFailure("import", Tr("--replace-unmappable applies to cards and CSV only (an exchange document "
                                    "says its own encoding)"));
  }
  return format;
}

std::string ContactsDocument(const ImportCommandOptions& args, const std::string& path, const std::string& bytes,
                             ContactsFormat format, const DataTable& contacts, std::vector<std::string>& notes,
                             std::vector<std::string>& warnings, size_t& skipped,
                             std::vector<AddressBookDocument::NamedRow>& named) {
  const auto refuse = [&path](const std::string& reason) {
    return ToolFailure{kExitFailure, Fill(Tr("cannot import {1}: {2}; nothing changed"), {path, reason})};
  };
  AddressBookOptions options;
  options.replaceUnmappable = args.replaceUnmappable;
  options.owner = LastComponent(path);
  AddressBookDocument document;
  std::string error;
  if (format == ContactsFormat::Vcard) {
    std::vector<Vcard> cards;
    VcardProblem problem;
    VcardReading reading;
    if (!ReadVcards(bytes, cards, problem, reading)) {
      throw refuse(Fill(Tr("as vCard, line {1} {2}"), {std::to_string(problem.line), problem.message}));
    }
    if (cards.empty()) throw refuse(Tr("it holds no card"));
    if (!CardsToDocument(cards, contacts, options, document, error)) throw refuse(error);
    if (!document.skipped.empty() && args.strict) {
      throw refuse(Fill(Tr("{1} (--strict refuses the whole file for one card that cannot be read)"),
                        {document.skipped.front()}));
    }
    skipped = document.skipped.size();
    for (const std::string& card : document.skipped) {
      warnings.push_back(Fill(Tr("warning: skipped {1} (it cannot be read; the other cards are imported)"), {card}));
    }
    if (reading.fallbackLine > 0) {
      warnings.push_back(Fill(Tr("note: values that name no charset and are not UTF-8 (from line {1}) were read as "
                                 "{2}"),
                              {std::to_string(reading.fallbackLine), reading.fallbackCharset}));
    }
  } else {
    std::vector<CsvRow> records;
    CsvProblem problem;
    RefuseForeignCsv(path == "-" ? Tr("standard input") : path, bytes);
    if (!ReadCsv(bytes, records, problem)) {
      throw refuse(Fill(Tr("as CSV, line {1} {2}"), {std::to_string(problem.line), problem.message}));
    }
    if (!CsvToDocument(records, contacts, options, document, error)) {
      throw refuse(Fill(Tr("as CSV, {1}"), {error}));
    }
  }
  notes = std::move(document.notes);
  named = std::move(document.named);
  return std::move(document.document);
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

AddressBookMatching::AddressBookMatching(DataTable& contacts, const std::vector<AddressBookDocument::NamedRow>& named)
    : named_(named), byId_(named.size(), false) {
  for (size_t i = 0; i < named_.size(); ++i) {
    const AddressBookDocument::NamedRow& row = named_[i];
    if (row.rowId == 0 || !row.identityCarried) continue;
    const int32_t position = contacts.GetRowIndex(row.rowId);
    if (position < 0) continue;
    bool agree = true, bothHave = true;
    for (const KeyColumn& key : kContactKeyColumns) {
      if (key.level != 1) continue;
      const ColumnDef* column = ColumnById(contacts, key.id);
      const std::string held = column != nullptr ? Usable(CellBytes(contacts, position, *column)) : "";
      const auto value = row.identity.find(key.id);
      const std::string given = value != row.identity.end() ? Usable(value->second) : "";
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
  for (int32_t position = 0; position < contacts.GetRowCount(); ++position) {
    before_.insert(contacts.GetRowId(position));
    byCardUid_.emplace(CardUidOfContact(contacts, position), contacts.GetRowId(position));
  }

  for (const KeyColumn& key : kContactKeyColumns) {
    if (key.level < 2 || shared_.count(key.level) != 0) continue;
    std::map<std::string, std::vector<int32_t>>& byValue = shared_[key.level];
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
    if (element < named_.size() && level != 1 && !named_[element].cardUid.empty()) {
      const auto byUid = byCardUid_.find(named_[element].cardUid);
      if (byUid != byCardUid_.end()) {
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
    if (replaced || progress->taken.count(matched) != 0 || before_.count(matched) == 0) {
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
    if (element < named_.size()) notes.push_back(named_[element].label + ": " + why);
  }
  for (size_t i = 0; i < named_.size() && i < matches.size(); ++i) {
    const int32_t wanted = named_[i].rowId;
    const ContactMatch& match = matches[i];
    if (otherIdentity_ > 0 || wanted == 0 || match.rowId == wanted || match.rowId == -1) continue;
    const std::string found = std::to_string(match.rowId & ~ROWID_FLAG);
    const std::string other = std::to_string(wanted & ~ROWID_FLAG);
    notes.push_back(named_[i].label + ": " +
                    Fill(match.level == 0 ? Tr("its keys match no contact, so it is added as row id {1}, not row id {2}")
                                          : Tr("its keys match row id {1}, which it updates, not row id {2}"),
                         {found, other}));
  }
}

}  // namespace wendax
