// wendax show FILE.dtb|DIR: a table file's header, columns and rows (as text,
// JSON or CSV, limited to some rows and columns), or the tables of a profile
// directory.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/cli_words.h"
#include "commands/command_options.h"
#include "commands/command_show.h"
#include "commands/command_support.h"
#include "commands/tool_failure.h"
#include "commands/wendax_cli.h"
#include "document/content_kind.h"
#include "exchange/table_kinds.h"
#include "output/cell_format.h"
#include "output/json_output.h"
#include "output/table_csv.h"
#include "platform/file_calls.h"
#include "profile/backups.h"
#include "profile/profile_files.h"
#include "profile/row_ids.h"
#include "profile/table_loading.h"
#include "profile/table_snapshot.h"
#include "tables/binary_table_file.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "text/cp1250.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string KindName(uint32_t type) {
  switch (type & COL_KIND_MASK) {
    case COL_INT: return "int";
    case COL_TEXT: return "text";
    case COL_STRING: return "string";
    case COL_INT64: return "int64";
    case COL_BINARY: return "binary";
    default: return "kind " + std::to_string(type & COL_KIND_MASK);
  }
}

// The flag bits of a type word by name, then any other bits above the kind.
// COLF_LOADED is left out: reading a file adds it to every column.
std::vector<std::string> FlagNames(uint32_t type, int32_t id) {
  struct Flag {
    uint32_t bit;
    const char* name;
  };
  static const Flag kFlags[] = {{COLF_NOT_STORED, "not-stored"},
                                {COLF_ENCODED, "encoded"},
                                {COLF_SCRAMBLED, "scrambled"}};
  std::vector<std::string> names;
  uint32_t rest = type & ~COL_KIND_MASK & ~COLF_LOADED;
  for (const Flag& flag : kFlags) {
    if ((type & flag.bit) == 0) continue;
    names.push_back(flag.name);
    rest &= ~flag.bit;
  }
  if (rest != 0) names.push_back("other " + Hex(rest));
  if (IsDynamicColumnId(id)) names.push_back("dynamic-id");
  return names;
}

std::string ExtensionText(const BinaryTableFile& file, const DataTable& table) {
  if (file.Version() < '2') return Tr("none (version 1)");
  if (file.ExtensionSize() == 0) return Tr("none");
  std::string text =
      Fill(Tr("{1} bytes, flags {2}"), {std::to_string(file.ExtensionSize()), Hex(file.ExtensionFlags())});
  if ((file.ExtensionFlags() & DTB_EXT_LAST_ROW_ID) != 0) text += Tr(", last row id");
  if ((file.ExtensionFlags() & DTB_EXT_BLOCK) != 0) text += Tr(", 16-byte block");
  if ((file.ExtensionFlags() & DTB_EXT_HEADER_EXTRA) != 0) {
    text += Fill(Tr(", header extra {1}"), {std::to_string(table.HeaderExtra())});
  }
  return text;
}

std::string RevisionText(const BinaryTableFile& file) {
  if (file.Revision() > 0x20 && file.Revision() < 0x7F) return std::string(1, static_cast<char>(file.Revision()));
  return Hex(file.Revision());
}

// A label of show's header, its value starting in the 15th column.
std::string HeaderLabel(const std::string& label) { return Padded(label, 14); }

// The items of a comma-separated list, blanks around them taken off.
std::vector<std::string> ListItems(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t first = item.find_first_not_of(" \t");
    const size_t last = item.find_last_not_of(" \t");
    items.push_back(first == std::string::npos ? std::string() : item.substr(first, last - first + 1));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// The refusal of a file that is no table file; for a document that the
// import reads (an exchange document, cards, CSV), with what to do with it.
// The file is at path; shown names it ("standard input" for a copy).
std::string NotATableFile(const std::string& path, const std::string& shown) {
  const std::string refusal = Fill(Tr("{1} is not a table file"), {shown});
  std::string start(4096, '\0');
  size_t got = 0;
  std::FILE* stream = platform::OpenStream(path, "rb");
  if (stream == nullptr) return refusal;
  const bool read = platform::ReadStream(stream, &start[0], start.size(), got);
  platform::CloseStream(stream);
  if (!read) return refusal;
  start.resize(got);
  ContactsFormat format = ContactsFormat::Xml;
  switch (KindOfContent(start)) {
    case ContentKind::Xml: format = ContactsFormat::Xml; break;
    case ContentKind::Vcard: format = ContactsFormat::Vcard; break;
    default:
      if (!FormatOfName(shown, format) || format != ContactsFormat::Csv) return refusal;
  }
  const bool input = shown == Tr("standard input");
  return Fill(Tr("{1} is not a table file but {2}: wendax import {3} --profile DIR --dry-run shows what it changes "
                 "in a profile; show takes table files (cnt.dtb, cfg.dtb, their backups) and profile directories"),
              {shown, FormatWords(format), input ? std::string("-") : shown});
}

// A table file as show prints it: the file, its table, and the rows and
// columns picked by --rows, --limit and --columns.
class TableView {
 public:
  // The table file at path, named `shown` in what is printed (the path
  // itself, or "standard input" for a copy of it).
  TableView(CommandContext& context, const ShowCommandOptions& args, const std::string& path, const std::string& shown)
      : args_(args), path_(shown) {
    const int32_t result = LoadTableFile(path, context.scrambleKey, table_, file_);
    if (result == TABLE_FILE_BAD_FORMAT) throw ToolFailure{kExitFailure, NotATableFile(path, shown)};
    if (result != TABLE_FILE_OK) throw ToolFailure{kExitFailure, CannotRead(shown, file_.Error())};
    haveKey_ = !context.scrambleKey.empty();
    PickRows();
    PickColumns();
  }

  const DataTable& Table() const { return table_; }

  void WriteText(std::ostream& out) {
    out << HeaderLabel(Tr("file:")) << path_ << '\n';
    out << HeaderLabel(Tr("version:")) << static_cast<char>(file_.Version());
    if (file_.Version() >= '2') out << Fill(Tr(" (revision '{1}')"), {RevisionText(file_)});
    out << '\n';
    out << HeaderLabel(Tr("rows:"))
        << Fill(Tr("{1} read, {2} in the header"),
                {std::to_string(table_.GetRowCount()), std::to_string(table_.FileRowCount())})
        << '\n';
    out << HeaderLabel(Tr("last row id:")) << table_.LastRowId() << '\n';
    out << HeaderLabel(Tr("extension:")) << ExtensionText(file_, table_) << '\n';
    out << HeaderLabel(Tr("header value:")) << file_.HeaderValue() << '\n';
    out << HeaderLabel(Tr("columns:")) << file_.Descriptor().GetColumnCount();
    if (columnsPicked_) out << Fill(Tr(" ({1} shown)"), {std::to_string(columns_.size())});
    out << '\n';
    for (const ColumnDef* column : ListedColumns()) {
      char line[64];
      std::snprintf(line, sizeof line, "  %10d  %-7s %-10s ", column->id, KindName(column->type).c_str(),
                    Hex(column->type & ~COLF_LOADED).c_str());
      out << line << QuotedText(column->name);
      std::string flags;
      for (const std::string& flag : FlagNames(column->type, column->id)) flags += (flags.empty() ? "" : " ") + flag;
      if (!flags.empty()) out << "  " << flags;
      out << '\n';
    }
    const int32_t count = table_.GetRowCount();
    for (int32_t position : rows_) {
      const DataRow& row = *table_.Row(position);
      const std::string flags = row.Flags() != 0 ? Fill(Tr(", flags {1}"), {Hex(row.Flags())}) : "";
      out << Fill(Tr("row id {1} ({2} of {3}, document id {4}){5}"),
                  {std::to_string(row.Id()), std::to_string(position + 1), std::to_string(count),
                   std::to_string(static_cast<uint32_t>(table_.GetRowId(position))), flags});
      out << '\n';
      for (const ColumnDef* column : columns_) {
        const std::string bytes = CellBytes(table_, position, *column);
        const char* withheld = Withheld(*column, bytes);
        out << "    " << ColumnLabel(column->name, column->id) << " = "
            << (withheld != nullptr ? withheld : CellForTerminal(column->type, bytes)) << '\n';
      }
    }
  }

  void WriteJson(std::ostream& out) {
    Json header = {
        {"version", std::string(1, static_cast<char>(file_.Version()))},
        {"revision", file_.Version() >= '2' ? Json(RevisionText(file_)) : Json(nullptr)},
        {"rowsRead", table_.GetRowCount()},
        {"rowsInHeader", table_.FileRowCount()},
        {"lastRowId", table_.LastRowId()},
        {"extensionSize", file_.ExtensionSize()},
        {"extensionFlags", file_.ExtensionFlags()},
        {"headerValue", file_.HeaderValue()},
    };
    Json columns = Json::array();
    for (const ColumnDef* column : ListedColumns()) {
      columns.push_back({{"id", column->id},
                         {"name", ColumnLabel(column->name, column->id)},
                         {"kind", KindName(column->type)},
                         {"type", column->type & ~COLF_LOADED},
                         {"flags", FlagNames(column->type, column->id)}});
    }
    // The rows are written one by one as they are made: a large table is
    // never held twice over.
    JsonWriter json(out);
    json.BeginObject();
    json.Key("file").Value(path_);
    json.Key("header").Value(header);
    json.Key("columns").Value(columns);
    json.Key("rows").BeginArray();
    // Two columns of one label would be one member: the later one's value
    // in the earlier one's place, as a JSON object keeps them.
    std::vector<std::string> labels;
    std::vector<const ColumnDef*> cellColumns;  // the column whose value each label shows
    for (const ColumnDef* column : columns_) {
      const std::string label = ColumnLabel(column->name, column->id);
      const auto same = std::find(labels.begin(), labels.end(), label);
      if (same != labels.end()) {
        cellColumns[static_cast<size_t>(same - labels.begin())] = column;
        continue;
      }
      labels.push_back(label);
      cellColumns.push_back(column);
    }
    for (int32_t position : rows_) {
      const DataRow& row = *table_.Row(position);
      json.BeginObject();
      json.Key("id").Number(row.Id());
      json.Key("documentId").Number(static_cast<uint32_t>(table_.GetRowId(position)));
      json.Key("position").Number(position + 1);
      json.Key("flags").Number(row.Flags());
      json.Key("cells").BeginObject();
      for (size_t i = 0; i < labels.size(); ++i) {
        const ColumnDef& column = *cellColumns[i];
        const std::string bytes = CellBytes(table_, position, column);
        json.Key(labels[i]);
        if (Withheld(column, bytes) != nullptr) {
          json.Null();
        } else {
          json.Cell(column.type, bytes);
        }
      }
      json.End();
      json.End();
    }
    json.End();
    json.End();
  }

  void WriteCsv(std::ostream& out) {
    WriteTableCsv(out, table_, rows_, columns_, [this](const ColumnDef& column, const std::string& bytes) {
      return Withheld(column, bytes) != nullptr;
    });
  }

 private:
  // The rows of --rows (all without it), in the table's order, at most
  // --limit of them.
  void PickRows() {
    const ShowCommandOptions& args = args_;
    std::vector<TypedRowId> ids;
    if (args.hasRows) {
      if (const Result parsed = ParseRowIdList(args.rows, ids); !parsed) {
        throw UsageFailure("show", "--rows: " + parsed.Text());
      }
      const std::string missing = MissingRowIds(table_, ids);
      if (!missing.empty()) {
        throw ToolFailure{kExitFailure, "show: --rows: " + Fill(missing.find(',') != std::string::npos
                                                                     ? Tr("{1} has no row with the ids {2}")
                                                                     : Tr("{1} has no row with the id {2}"),
                                                                 {path_, missing})};
      }
    }
    for (int32_t position = 0; position < table_.GetRowCount(); ++position) {
      if (args.hasLimit && static_cast<int64_t>(rows_.size()) >= args.limit) break;
      bool picked = !args.hasRows;
      for (const TypedRowId& id : ids) picked = picked || table_.GetRowId(position) == id.id;
      if (picked) rows_.push_back(position);
    }
  }

  // The stored columns of --columns in its order (all in the table's order
  // without it).
  void PickColumns() {
    const ShowCommandOptions& args = args_;
    columnsPicked_ = args.hasColumns;
    if (!columnsPicked_) {
      for (const ColumnDef& column : table_.Descriptor().Columns()) {
        if ((column.type & COLF_NOT_STORED) == 0) columns_.push_back(&column);
      }
      return;
    }
    std::string missing, names, suggestion;
    std::vector<std::string> labels;
    for (const ColumnDef& column : table_.Descriptor().Columns()) {
      labels.push_back(ColumnLabel(column.name, column.id));
      names += (names.empty() ? "" : ", ") + labels.back();
    }
    // Empty items are left out, as in a list of row ids.
    std::vector<std::string> wanted = ListItems(args.columns);
    wanted.erase(std::remove(wanted.begin(), wanted.end(), std::string()), wanted.end());
    if (wanted.empty()) throw UsageFailure("show", "--columns: " + Tr("the list of column names is empty"));
    for (const std::string& name : wanted) {
      const ColumnDef* found = FindColumn(name);
      if (found == nullptr) {
        missing += (missing.empty() ? "\"" : ", \"") + name + "\"";
        if (suggestion.empty()) {
          std::vector<std::string> folded;
          for (const std::string& label : labels) folded.push_back(AsciiLower(label));
          const std::string likely = Likeliest(AsciiLower(name), folded);
          if (!likely.empty()) {
            suggestion = Fill(Tr("; did you mean {1}?"),
                              {labels[static_cast<size_t>(std::find(folded.begin(), folded.end(), likely) -
                                                          folded.begin())]});
          }
        }
      } else if (!Picked(found->id) && (found->type & COLF_NOT_STORED) == 0) {
        columns_.push_back(found);
      }
    }
    if (!missing.empty()) {
      throw ToolFailure{kExitFailure, "show: --columns: " + Fill(Tr("{1} has no column {2}{3} (its columns: {4})"),
                                                                 {path_, missing, suggestion, names})};
    }
  }

  // The column of that name: as it is written, else the one column whose
  // name differs from it in the case of letters only (a name two columns
  // share that way is refused, naming both).
  const ColumnDef* FindColumn(const std::string& name) const {
    for (const ColumnDef& column : table_.Descriptor().Columns()) {
      if (ColumnLabel(column.name, column.id) == name) return &column;
    }
    const ColumnDef* found = nullptr;
    std::string alike;
    for (const ColumnDef& column : table_.Descriptor().Columns()) {
      const std::string label = ColumnLabel(column.name, column.id);
      if (AsciiLower(label) != AsciiLower(name)) continue;
      if (found != nullptr) {
        throw ToolFailure{kExitFailure,
                          "show: --columns: " + Fill(Tr("\"{1}\" could be {2} or {3} of {4}; give the name as it is written"),
                                                     {name, alike, label, path_})};
      }
      found = &column;
      alike = label;
    }
    return found;
  }

  static std::string AsciiLower(std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  }

  // The columns the listing describes: the file's, or the picked ones in
  // their order.
  std::vector<const ColumnDef*> ListedColumns() const {
    if (columnsPicked_) return columns_;
    std::vector<const ColumnDef*> all;
    for (const ColumnDef& column : file_.Descriptor().Columns()) all.push_back(&column);
    return all;
  }

  bool Picked(int32_t id) const {
    for (const ColumnDef* column : columns_) {
      if (column->id == id) return true;
    }
    return false;
  }

  // What stands for a cell of a scrambled column that is not shown: without
  // the key its bytes are no value ("(scrambled)"); with it the value is a
  // secret, shown only on request ("(hidden)"). Null for a cell that is
  // shown (every other cell, and an empty one).
  const char* Withheld(const ColumnDef& column, const std::string& bytes) {
    if ((column.type & COLF_SCRAMBLED) == 0 || bytes.empty()) return nullptr;
    if (!haveKey_) return "(scrambled)";
    if (args_.showSecrets) return nullptr;
    hidOne_ = true;
    return "(hidden)";
  }

 public:
  // Whether a value was left out as a secret (a key was given, and not
  // --show-secrets).
  bool HidSecrets() const { return hidOne_; }

 private:

  const ShowCommandOptions& args_;
  std::string path_;
  DataTable table_;
  BinaryTableFile file_;
  bool haveKey_ = false;
  bool hidOne_ = false;
  bool columnsPicked_ = false;
  std::vector<int32_t> rows_;                // positions
  std::vector<const ColumnDef*> columns_;    // of table_.Descriptor()
};

// One table file of a profile directory, as the listing shows it.
struct ProfileTable {
  const char* name;
  const char* table;
  std::string state;  // "" when it was read
  size_t rows = 0;
  size_t columns = 0;
};

// Reads the table file of entry in directory far enough to count its rows
// and columns, or notes why it cannot be (entry.state); the first failure
// met is kept in failure, for the run's status.
void ReadProfileTable(const std::string& directory, ProfileTable& entry, std::string& failure) {
  const std::string path = JoinPath(directory, entry.name);
  if (!IsRegularFile(path)) {
    entry.state = TrMark("missing");
    return;
  }
  static const std::string kNoKey;  // the rows and columns are counted, not read
  DataTable table;
  BinaryTableFile file;
  const int32_t result = LoadTableFile(path, kNoKey, table, file);
  const std::string damage = result == TABLE_FILE_OK ? DamageReport(path, table) : "";
  if (!damage.empty()) {
    entry.state = TrMark("damaged");
    if (failure.empty()) failure = damage;
  } else if (result == TABLE_FILE_OK) {
    entry.rows = static_cast<size_t>(table.GetRowCount());
    entry.columns = static_cast<size_t>(file.Descriptor().GetColumnCount());
  } else {
    entry.state = result == TABLE_FILE_BAD_FORMAT ? TrMark("not a table file") : TrMark("unreadable");
    if (failure.empty()) {
      failure = result == TABLE_FILE_BAD_FORMAT ? Fill(Tr("{1} is not a table file"), {path}) : CannotRead(path, file.Error());
    }
  }
}

// What ShowProfile found, as the user reads it (or JSON, or CSV).
struct ProfileListing {
  std::string directory;
  std::vector<ProfileTable> tables;
  size_t backups = 0;
  std::vector<std::string> leftOver;  // temporary files of stopped saves
};

void WriteProfileJson(std::ostream& out, const ProfileListing& listing) {
  Json list = Json::array();
  for (const ProfileTable& entry : listing.tables) {
    list.push_back({{"file", entry.name},
                    {"path", JoinPath(listing.directory, entry.name)},
                    {"table", entry.table},
                    {"state", entry.state.empty() ? "read" : entry.state},
                    {"rows", entry.state.empty() ? Json(entry.rows) : Json(nullptr)},
                    {"columns", entry.state.empty() ? Json(entry.columns) : Json(nullptr)}});
  }
  WriteJson(out, {{"profile", listing.directory},
                  {"tables", list},
                  {"backups", listing.backups},
                  {"temporaryFiles", listing.leftOver}});
}

void WriteProfileCsv(std::ostream& out, const ProfileListing& listing) {
  out << CsvRecord({"file", "table", "rows", "columns"});
  for (const ProfileTable& entry : listing.tables) {
    out << CsvRecord({entry.name, entry.table, entry.state.empty() ? std::to_string(entry.rows) : "",
                      entry.state.empty() ? std::to_string(entry.columns) : ""});
  }
}

void WriteProfileText(std::ostream& out, const ProfileListing& listing) {
  // The labels take ten columns: "profile:  ", "backups:  ".
  const auto label = [](const std::string& text) { return Padded(text, 10); };
  out << label(Tr("profile:")) << listing.directory << '\n';
  for (const ProfileTable& entry : listing.tables) {
    std::string line = std::string("  ") + entry.name + "  " + Tr(entry.table) + "  ";
    const std::string counts =
        Fill(TrN("{1} row", "{1} rows", entry.rows), {std::to_string(entry.rows)}) + ", " +
        Fill(TrN("{1} column", "{1} columns", entry.columns), {std::to_string(entry.columns)});
    out << line << (entry.state.empty() ? counts : Tr(entry.state.c_str())) << '\n';
  }
  out << label(Tr("backups:")) << listing.backups;
  if (listing.backups > 0) out << Fill(Tr(" (wendax restore --profile {1} lists them)"), {listing.directory});
  out << '\n';
  const std::vector<std::string>& leftOver = listing.leftOver;
  if (leftOver.empty()) return;
  std::string names;
  for (const std::string& name : leftOver) names += (names.empty() ? "" : ", ") + name;
  out << Fill(TrN("left over: {1} (temporary file of a save that was stopped; the file it was to replace is whole, "
                  "and it can be deleted unless a run is saving now)",
                  "left over: {1} (temporary files of saves that were stopped; the files they were to replace are "
                  "whole, and they can be deleted unless a run is saving now)",
                  leftOver.size()),
              {names})
      << '\n';
}

// The tables of a profile directory, their rows and columns, how many
// backups it holds, and the temporary files that stopped runs left there. A
// missing table is listed as such: a profile may hold one table only.
int ShowProfile(CommandContext& context, const ShowCommandOptions& args, const std::string& directory) {
  for (const auto& given : {std::make_pair(args.hasRows, "--rows"), std::make_pair(args.hasColumns, "--columns"),
                            std::make_pair(args.hasLimit, "--limit")}) {
    if (given.first) {
      throw UsageFailure("show", Fill(Tr("{1} applies to a table file, not a profile directory"), {given.second}));
    }
  }
  ProfileListing listing;
  listing.directory = directory;
  std::string failure;
  for (const TableKind& kind : TableKinds().Kinds()) {
    listing.tables.push_back({kind.fileName, kind.label, ""});
    ReadProfileTable(directory, listing.tables.back(), failure);
  }
  if (std::all_of(listing.tables.begin(), listing.tables.end(),
                  [](const ProfileTable& entry) { return entry.state == "missing"; })) {
    throw NoProfileFailure(directory);
  }
  // A directory that cannot be listed is not told as one without backups.
  std::error_code unlisted;
  listing.backups = ListBackups(directory, unlisted).size();
  if (!unlisted) listing.leftOver = ListLeftOverTemporaries(directory, unlisted);
  if (unlisted) throw ToolFailure{kExitFailure, Fill(Tr("cannot list {1}: {2}"), {directory, unlisted.message()})};

  std::ostream& out = context.console.Out();
  if (args.json) {
    WriteProfileJson(out, listing);
  } else if (args.csv) {
    WriteProfileCsv(out, listing);
  } else {
    WriteProfileText(out, listing);
  }
  if (!failure.empty()) throw ToolFailure{kExitFailure, failure};
  return kExitSuccess;
}

}  // namespace

int RunShowCommand(CommandContext& context, const ShowCommandOptions& args) {
  std::error_code lookFailure;
  const PathKind kind = args.path == "-" ? PathKind::Other : LookAt(args.path, lookFailure);
  if (kind == PathKind::Directory) return ShowProfile(context, args, args.path);
  if (kind == PathKind::Unknown) {
    throw ToolFailure{kExitFailure, Fill(Tr("cannot read {1}: {2}"), {args.path, lookFailure.message()})};
  }

  // A table file on standard input is read into a file of the run's own
  // first (it may hold passwords), as the table library reads files.
  const bool fromInput = args.path == "-";
  const std::string shown = fromInput ? Tr("standard input") : args.path;
  // A scratch copy that cannot be removed is said, with where it is: it may
  // hold passwords, and the run's answer stays what it was.
  PrivateDirectory scratch([&context](const std::string& left) {
    context.console.Error(Fill(Tr("warning: could not remove the scratch copy {1}; it holds the table file read from "
                                  "standard input, passwords included: remove it"),
                               {left}));
  });
  std::string path = args.path;
  if (fromInput) {
    std::string bytes;
    if (std::error_code reason; !context.console.ReadInput(bytes, reason)) {
      throw ToolFailure{kExitFailure, Fill(Tr("cannot read standard input: {1}"), {reason.message()})};
    }
    if (bytes.empty()) throw ToolFailure{kExitFailure, Tr("standard input is empty: no table file to show")};
    if (const Result made = scratch.Make(); !made) {
      throw ToolFailure{kExitFailure, Fill(Tr("cannot read the table file: {1}"), {made.Text()})};
    }
    path = JoinPath(scratch.Path(), "table.dtb");
    platform::LaterFailure later;  // a scratch file: its durability does not matter
    if (const Result written = ReplaceWithBytes(path, bytes, later); !written) {
      throw ToolFailure{kExitFailure, Fill(Tr("cannot read the table file: {1}"), {written.Reason().message()})};
    }
  } else if (kind != PathKind::File) {
    throw ToolFailure{kExitFailure, Fill(Tr("cannot read {1}: no such file"), {path})};
  }

  TableView view(context, args, path, shown);
  WarnMissingKey(context, shown, ScrambledColumnNames(view.Table()),
                 args.json  ? Tr("so their values are given as null")
                 : args.csv ? Tr("so their fields are left empty")
                            : Tr("so their values are shown as (scrambled)"));
  std::ostream& out = context.console.Out();
  if (args.json) {
    view.WriteJson(out);
  } else if (args.csv) {
    view.WriteCsv(out);
  } else {
    view.WriteText(out);
  }
  // What could be read is shown; that it is not the whole file ends the command.
  if (view.HidSecrets() && (args.json || args.csv)) {
    context.console.Error(Fill(args.json ? Tr("the values of scrambled columns ({1}) are left out (null); "
                                              "--show-secrets shows them")
                                         : Tr("the values of scrambled columns ({1}) are left out; --show-secrets "
                                              "shows them"),
                               {ScrambledColumnNames(view.Table())}));
  }
  const std::string damage = DamageReport(shown, view.Table());
  if (!damage.empty()) throw ToolFailure{kExitFailure, damage};
  return kExitSuccess;
}

namespace {

// A whole number from 0 to 2^31 - 1, for --limit.
const CLI::Validator kCount(
    [](std::string& text) -> std::string {
      const bool digits = !text.empty() && text.size() <= 10 &&
                          std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (digits && std::stoll(text) <= 0x7FFFFFFF) return std::string();
      return Fill(Tr("\"{1}\" is not a whole number from 0 up"), {text});
    },
    "");

}  // namespace

void ShowCommand::Declare(CLI::App& command) {
  command.add_option("PATH", options.path, Tr("a table file (.dtb), - for standard input, or a profile directory"))
      ->type_name("")
      ->required();
  rows_ = command.add_option("--rows", options.rows, Tr("only these rows, by row id as wendax show prints it"))
              ->type_name("ID,...");
  columns_ = command.add_option("--columns", options.columns, Tr("only these columns, by name, in this order"))
                 ->type_name("NAME,...");
  limit_ = command.add_option("--limit", options.limit, Tr("at most N rows"))->check(kCount)->type_name("N");
  CLI::Option* json = command.add_flag("--json", options.json, Tr("print as JSON"));
  CLI::Option* csv = command.add_flag("--csv", options.csv, Tr("print the rows as CSV (RFC 4180, UTF-8, with a header)"));
  json->excludes(csv);
  command.add_flag("--show-secrets", options.showSecrets,
                   Tr("with the scramble key, show the values of scrambled columns (passwords) instead of (hidden)"));
}

void ShowCommand::NoteGiven() {
  options.hasRows = rows_->count() > 0;
  options.hasColumns = columns_->count() > 0;
  options.hasLimit = limit_->count() > 0;
}

}  // namespace wendax
