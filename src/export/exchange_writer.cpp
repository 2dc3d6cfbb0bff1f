#include "export/exchange_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/column_map.h"
#include "exchange/key_columns.h"
#include "exchange/secret_rules.h"
#include "exchange/table_kinds.h"
#include "export/document_file.h"
#include "export/export_texts.h"
#include "platform/platform.h"
#include "host_interface/command_support.h"
#include "host_interface/host_control.h"
#include "host_interface/host_texts.h"
#include "host_interface/run_failure.h"
#include "tables/binary_table_file.h"
#include "tables/data_table.h"
#include "text/base64.h"
#include "text/entities.h"

namespace wendax {

namespace {

// The line end of the document on every platform.
const char* const kEol = "\r\n";

// Type word bits that the descriptor never shows.
constexpr uint32_t kWrittenTypeMask = ~COLF_LOADED;  // 0xFFEFFFFF

// Size of the text buffer for the version texts and the number cells.
constexpr size_t kTextBufferSize = 60;

// Holds the host's table from before the file is read until the document is
// complete, and releases it on every way out, failures included.
class HostTableLock {
 public:
  HostTableLock(HostControl& host, int32_t kind) : host_(host), kind_(kind) { host_.LockTable(kind_, -1, 0); }
  ~HostTableLock() { Release(); }
  HostTableLock(const HostTableLock&) = delete;
  HostTableLock& operator=(const HostTableLock&) = delete;

  void Release() {
    if (!held_) return;
    held_ = false;
    host_.UnlockTable(kind_, -1, 0);
  }

 private:
  HostControl& host_;
  int32_t kind_;
  bool held_ = true;
};

template <typename Number>
void AppendNumber(std::string& out, Number value) {
  char digits[24];
  std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// Appends MarkupText(text, inAttribute) to out.
void AppendMarkupText(std::string& out, const std::string& text, bool inAttribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (inAttribute) {
          out += "&quot;";
          break;
        }
        out += c;
        break;
      default: out += c;
    }
  }
}

// The source's path (UTF-8, as every path) as the document's Windows-1250
// text, markup escaped: a character the code page lacks (a Cyrillic or
// Japanese name) as "?", as Windows writes it in its ANSI code page (a
// character reference would name a character the import refuses in a
// Windows-1250 document, and the path is only shown); a byte that is no
// UTF-8 (a POSIX name of another encoding) as it stands.
void AppendPathText(std::string& out, const std::string& path) {
  std::string escaped;
  AppendMarkupText(escaped, path, false);
  for (size_t i = 0; i < escaped.size();) {
    const size_t at = i;
    uint32_t code = 0;
    if (!NextUtf8CodePoint(escaped, i, code)) {
      out += escaped[at];
      i = at + 1;
      continue;
    }
    const int byte = Cp1250Byte(code);
    out += byte >= 0 ? static_cast<char>(byte) : '?';
  }
}

}  // namespace

std::string MarkupText(const std::string& text, bool inAttribute) {
  std::string out;
  out.reserve(text.size());
  AppendMarkupText(out, text, inAttribute);
  return out;
}

namespace {

// The plug-in's and the host's version texts, asked for in that order.
void AskVersions(HostControl& host, std::string& pluginVersion, std::string& hostVersion) {
  char buffer[kTextBufferSize];
  intptr_t pluginId = host.GetPluginId();
  intptr_t pluginRef = HostSend(host, HM_PLUGIN_REF, pluginId, 0);
  std::memset(buffer, 0, sizeof buffer);
  HostSend(host, HM_VERSION_TEXT, pluginRef, reinterpret_cast<intptr_t>(buffer));
  pluginVersion = BufferText(buffer, sizeof buffer);
  std::memset(buffer, 0, sizeof buffer);
  HostSend(host, HM_VERSION_TEXT, -1, reinterpret_cast<intptr_t>(buffer));
  hostVersion = BufferText(buffer, sizeof buffer);
}

// The columns the document lists, in ascending id: every column of the
// table that has cells in the file, and for a keyed kind (the contacts
// table) the marks of its key columns (an entry is made for a key column the
// table lacks; its type stays 0). withoutScrambled leaves the scrambled columns out too.
ColumnMap BuildColumnMap(const ColumnDescriptor& descriptor, int32_t kind, bool withoutScrambled) {
  ColumnMap map;
  std::vector<int32_t> leftOut;
  for (const ColumnDef& column : descriptor.Columns()) {
    if ((column.type & COLF_NOT_STORED) != 0) continue;
    if (!ExportsColumn(column.type, withoutScrambled)) {
      leftOut.push_back(column.id);
      continue;
    }
    ColumnInfo& info = map[column.id];
    info.type = static_cast<int32_t>(column.type);
    info.name = MarkupText(column.name, true);
    if ((column.type & COLF_ENCODED) != 0) info.encoded = 1;
  }
  if (const TableKind* table = TableKinds().Find(kind)) {
    for (const KeyColumn& column : table->keyColumns) {
      ColumnInfo& info = map[column.id];
      info.key = column.level;
      info.desc = column.desc;
    }
  }
  // A secret left out stays out, key column or not.
  for (int32_t id : leftOut) map.erase(id);
  return map;
}

}  // namespace

// One descriptor line: the attributes in their fixed order, each only when
// it says something.
void AppendColumnLine(std::string& out, int32_t id, const ColumnInfo& info) {
  out += "\t\t<col";
  if (!IsDynamicColumnId(id)) {
    out += " id=\"";
    AppendNumber(out, id);
    out += '"';
  }
  if (!info.name.empty()) {
    out += " name=\"";
    out += info.name;
    out += '"';
  }
  out += " type=\"";
  AppendNumber(out, static_cast<int32_t>(static_cast<uint32_t>(info.type) & kWrittenTypeMask));
  out += '"';
  auto mark = [&out](const char* attribute, int value) {
    if (value == 0) return;
    out += ' ';
    out += attribute;
    out += "=\"";
    AppendNumber(out, value);
    out += '"';
  };
  mark("desc", info.desc);
  mark("encoded", info.encoded);
  mark("key", info.key);
  mark("required", info.required);
  out += "/>";
  out += kEol;
}

std::string CellOpenTag(int32_t id, const ColumnInfo& info) {
  std::string tag = "\t\t\t<cell ";
  if (info.name.empty()) {
    tag += "id=\"";
    AppendNumber(tag, id);
  } else {
    tag += "name=\"";
    tag += info.name;
  }
  tag += '"';
  if (info.encoded != 0) {
    tag += " encoded=\"";
    AppendNumber(tag, info.encoded);
    tag += '"';
  }
  tag += '>';
  return tag;
}

namespace {

// What a cell line of one column needs, prepared once per run: the opening
// tag up to and including ">", whether its texts are base64-encoded and
// whether they are secrets (a scrambled column), and the table's column the
// values are read from.
struct CellColumn {
  int32_t id;
  std::string openTag;
  bool encoded;
  bool scrambled;
  DataTable::TextColumn source;
};

std::vector<CellColumn> PrepareCellColumns(const ColumnMap& map, const DataTable& table) {
  std::vector<CellColumn> cells;
  cells.reserve(map.size());
  for (const auto& [id, info] : map) {
    std::string tag = CellOpenTag(id, info);
    const bool scrambled = (static_cast<uint32_t>(info.type) & COLF_SCRAMBLED) != 0;
    cells.push_back(CellColumn{id, std::move(tag), info.encoded != 0, scrambled, table.PrepareTextColumn(id)});
  }
  return cells;
}

// The local time as the information block shows it.
std::string DateText() {
  std::time_t now = std::time(nullptr);
  char text[64] = "";
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(text, sizeof text, "%d-%m-%y %H:%M:%S", local);
  }
  return text;
}

// Writes everything up to and including the descriptor.
void WriteHead(HostControl& host, DocumentFile& out, int32_t kind, const std::string& sourcePath, bool chosen,
               const ColumnMap& map) {
  std::string& text = out.Buffer();
  text += "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>";
  text += kEol;
  text += "<!-- ";
  text += export_texts::kDocumentComment.view();
  text += " -->";
  text += kEol;
  text += "<data>";
  text += kEol;
  text += "\t<info>";
  text += kEol;
  text += "\t\t<date>" + DateText() + "</date>" + kEol;
  text += "\t\t<file>";
  AppendPathText(text, sourcePath);
  text += "</file>";
  text += kEol;
  if (kind != kForeignTableKind) {
    text += "\t\t<table>";
    AppendNumber(text, kind);
    text += "</table>";
    text += kEol;
  }
  if (chosen) {
    text += "\t\t<chosenData>1</chosenData>";
    text += kEol;
  }
  std::string owner = HostText(HostSend(host, HM_PROFILE_NAME, 0, 0));
  text += "\t\t<owner>";
  AppendMarkupText(text, owner, false);
  text += "</owner>";
  text += kEol;
  std::string pluginVersion, hostVersion;
  AskVersions(host, pluginVersion, hostVersion);
  text += "\t\t<version Wendax=\"";
  AppendMarkupText(text, pluginVersion, true);
  text += "\" quelvin=\"";
  AppendMarkupText(text, hostVersion, true);
  text += "\" />";
  text += kEol;
  text += "\t</info>";
  text += kEol;
  text += "\t<descriptor count=\"";
  AppendNumber(text, static_cast<uint32_t>(map.size()));
  text += "\">";
  text += kEol;
  for (const auto& [id, info] : map) AppendColumnLine(text, id, info);
  text += "\t</descriptor>";
  text += kEol;
  out.Written();
}

// Writes the rows section: every saved row (of the selection, when there is
// one) with one cell per map entry. Counts the non-empty cells of scrambled
// columns into scrambledValues.
void WriteRows(DocumentFile& out, DataTable& table, const ColumnMap& map,
               const SelectionList& selection, int32_t& scrambledValues) {
  SelectionList chosen(selection);
  std::sort(chosen.begin(), chosen.end());
  const std::vector<CellColumn> columns = PrepareCellColumns(map, table);

  const int32_t rowCount = table.GetRowCount();
  std::string& text = out.Buffer();
  text += "\t<rows count=\"";
  AppendNumber(text, static_cast<uint32_t>(rowCount));
  text += "\">";
  text += kEol;

  // Each value is read as the table hands out a cell as text, and written
  // straight into the document's buffer.
  char number[DataTable::kCellTextSize];
  std::string encoded;
  for (int32_t position = 0; position < rowCount; ++position) {
    const DataRow& row = *table.Row(position);
    if ((row.Flags() & ROWF_NOT_SAVED) != 0) continue;
    const int32_t rowId = table.GetRowId(position);
    if (!chosen.empty() && !std::binary_search(chosen.begin(), chosen.end(), rowId)) continue;

    text += "\t\t<row id=\"";
    AppendNumber(text, static_cast<uint32_t>(rowId));
    text += "\">";
    text += kEol;
    for (const CellColumn& column : columns) {
      std::string_view value = table.CellText(row, column.source, number);
      if (column.scrambled && !value.empty()) ++scrambledValues;
      if (column.encoded) {
        const uint32_t length = static_cast<uint32_t>(value.size());
        encoded.resize((static_cast<size_t>(length) + 2) / 3 * 4 + 1);
        int encodedLength = 0;
        Base64Encode(value.data(), length, &encoded[0], static_cast<uint32_t>(encoded.size()), &encodedLength);
        value = std::string_view(encoded.data(), static_cast<size_t>(encodedLength));
      }
      text += column.openTag;
      AppendEntities(text, value);
      text += "</cell>";
      text += kEol;
    }
    text += "\t\t</row>";
    text += kEol;
    out.Written();
  }
  text += "\t</rows>";
  text += kEol;
  text += "</data>";
  text += kEol;
  out.Written();
}

// Why target may not receive a document read from source: it is the source
// itself, one of the host's table files, a link that someone else planted
// in a shared directory, no regular file, or a file that cannot be read (and
// so not shown to be no table). Nothing here opens a FIFO or a device.
ExportProblem RefusedTarget(const std::string& source, const std::string& target, std::error_code& error) {
  using Verdict = platform::TargetCheck::Verdict;
  const platform::TargetCheck check = platform::CheckTarget(target);
  switch (check.verdict) {
    case Verdict::Free: return ExportProblem::None;
    case Verdict::Directory: break;  // refused when the file is made, as is_a_directory
    case Verdict::ForeignLink: return ExportProblem::TargetIsForeignLink;
    case Verdict::NotRegular: return ExportProblem::TargetNotRegular;
    case Verdict::Unreadable:
      error = check.error;
      return ExportProblem::TargetUnreadable;
    case Verdict::Unknown:
      error = check.error;
      return ExportProblem::TargetFailed;
    case Verdict::RegularFile: break;
  }
  const platform::FileIdentity targetFile = platform::IdentifyFile(target);
  if (platform::SameFile(platform::IdentifyFile(source), targetFile)) return ExportProblem::TargetIsSource;
  if (check.verdict == Verdict::RegularFile) {
    switch (CheckTableSignature(target, error)) {
      case TableSignature::Table: return ExportProblem::TargetIsTable;
      case TableSignature::Unknown: return ExportProblem::TargetUnreadable;
      case TableSignature::Other: break;
    }
  }
  return ExportProblem::None;
}

// True when the table has a scrambled column with cells in the file.
bool HasScrambledColumns(const ColumnDescriptor& descriptor) {
  for (const ColumnDef& column : descriptor.Columns()) {
    if ((column.type & COLF_NOT_STORED) == 0 && IsScrambledColumn(column.type)) return true;
  }
  return false;
}

// True when the document lists a scrambled column: its values are then in
// the clear.
bool HoldsSecrets(const ColumnMap& map) {
  for (const auto& entry : map) {
    if ((static_cast<uint32_t>(entry.second.type) & COLF_SCRAMBLED) != 0) return true;
  }
  return false;
}

// Tells the caller why, when it asked, and raises the plug-in's failure.
[[noreturn]] void FailTarget(const ExportOptions& options, ExportProblem problem, const std::error_code& error) {
  if (options.failure != nullptr) {
    options.failure->problem = problem;
    options.failure->error = error;
  }
  throw RunFailure(export_texts::kCannotCreate, "the file could not be created");
}

}  // namespace

bool WriteExportFile(const std::string& source, const std::string& target,
                     const std::function<void(DocumentFile&)>& write, bool secret, ExportFailure& failure,
                     platform::LaterFailure& later) {
  failure.problem = RefusedTarget(source, target, failure.error);
  if (failure.problem != ExportProblem::None) return false;
  DocumentFile out(target);
  if (out.IsOpen()) {
    write(out);
    if (out.Commit(secret)) {
      later = out.Later();
      return true;
    }
  }
  const bool another = out.IsOpen() && out.Error() == std::errc::operation_not_permitted;
  failure.problem = another ? ExportProblem::TargetOfAnotherUser : ExportProblem::TargetFailed;
  failure.error = out.Error();
  return false;
}

void WriteExchangeDocument(HostControl& host, const std::string& scrambleKey, int32_t kind,
                           const char* sourcePath, const char* targetPath, const SelectionList& selection,
                           const ExportOptions& options) {
  const std::string source = sourcePath != nullptr ? sourcePath : "";
  const std::string target = targetPath != nullptr ? targetPath : "";

  // A document never takes the place of a table: not of the one it is read
  // from, nor of the profile's other table. Such a target is refused
  // untouched, before anything is created.
  std::error_code refusal;
  const ExportProblem refused =
      options.intoMemory != nullptr ? ExportProblem::None : RefusedTarget(source, target, refusal);
  std::unique_ptr<DocumentFile> out;
  if (options.intoMemory != nullptr) {
    out = std::make_unique<DocumentFile>(options.intoMemory);
  } else if (refused == ExportProblem::None) {
    out = std::make_unique<DocumentFile>(target);
  }
  HostLog(host, "%s", export_texts::kLogStart.c_str());
  if (refused != ExportProblem::None) FailTarget(options, refused, refusal);
  if (!out->IsOpen()) FailTarget(options, ExportProblem::TargetFailed, out->Error());

  // One of the host's tables is read with the key when it is usable and
  // without one otherwise (a foreign file always without).
  const bool hostTable = kind != kForeignTableKind;
  const ScrambleKeyState keyState = CheckScrambleKey(scrambleKey);
  const std::string readKey = hostTable ? UsableScrambleKey(scrambleKey) : std::string();  // outlives the table
  DataTable ownTable;
  DataTable& table = options.table != nullptr ? *options.table : ownTable;
  BinaryTableFile file;
  std::unique_ptr<HostTableLock> lock;
  if (hostTable) {
    if (options.table == nullptr) table.SetScrambleKey(readKey.c_str());
    lock = std::make_unique<HostTableLock>(host, kind);
  }
  if (kind == TABLE_SETTINGS) HostSend(host, HM_SAVE_SETTINGS, 0, 0);

  HostLog(host, "%s", export_texts::kLogReadingDescriptor.c_str());
  if (options.table == nullptr) {
    file.SetTable(&table);
    // The file is only read here; were it ever saved, the user would decide
    // on a failed replacement, as everywhere in the plug-in.
    file.whenSaveFails = AskSaveFailure;
    // A file that cannot be opened leaves the table empty; one that the
    // system fails to read once open would leave it short.
    const int32_t loaded = file.LoadMerged(source.c_str());
    file.Close();
    if (loaded == TABLE_FILE_FAILED && file.SystemReadFailed()) {
      FailTarget(options, ExportProblem::SourceFailed, file.Error());
    }
  }

  // Without a usable key the stored bytes of the host's scrambled columns
  // are no values: they are left out, and the log says why (never the key).
  const bool leftOut = hostTable ? LeavesScrambledOut(scrambleKey, options.withoutScrambled) : options.withoutScrambled;
  if (hostTable && keyState == ScrambleKeyState::WrongLength) {
    HostLog(host, "%s", export_texts::kLogKeyWrongLength.c_str());
  }
  if (leftOut && !options.withoutScrambled && HasScrambledColumns(table.Descriptor())) {
    HostLog(host, "%s", export_texts::kLogScrambledLeftOut.c_str());
  }
  const ColumnMap map = BuildColumnMap(table.Descriptor(), kind, leftOut);

  HostLog(host, "%s", export_texts::kLogWritingDescriptor.c_str());
  WriteHead(host, *out, kind, source, !selection.empty(), map);

  HostLog(host, "%s", export_texts::kLogWritingData.c_str());
  int32_t scrambledValues = 0;
  WriteRows(*out, table, map, selection, scrambledValues);

  if (!out->Commit(HoldsSecrets(map))) {
    const bool another = out->Error() == std::errc::operation_not_permitted;
    FailTarget(options, another ? ExportProblem::TargetOfAnotherUser : ExportProblem::TargetFailed, out->Error());
  }
  if (options.later != nullptr) *options.later = out->Later();
  if (options.scrambledValues != nullptr) *options.scrambledValues = scrambledValues;
  if (lock) lock->Release();
  HostLog(host, "%s", host_texts::kLogDone.c_str());
}

}  // namespace wendax
