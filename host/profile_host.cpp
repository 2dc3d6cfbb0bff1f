/*
 * Answers a plug-in's calls and numbered messages from tables held in memory, and moves those
 * tables from and to the files of one profile directory. Messages pass through ReadMessage, which
 * allows for short records, to Answer, which hands settings, version texts and new rows to their
 * own methods. Cell reads and writes first turn the row argument into a position through an id
 * index that RowPosition checks and rebuilds as needed. The directory and the scramble key must be
 * set before a load or save, since MoveTable takes both from the host's fields.
 */
#include "host/profile_host.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "tables/binary_table_file.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Counts the terminator, so at most 59 characters of a version text reach the caller.
constexpr size_t kVersionBufferSize = 60;

// Copies the text behind a message parameter that carries an address. A 0 gives the empty text,
// because building a std::string from a null pointer is undefined.
std::string TextAt(intptr_t pointer) {
  const char* text = reinterpret_cast<const char*>(pointer);
  return text != nullptr ? std::string(text) : std::string();
}

// Copies text into a buffer of capacity bytes: at most capacity - 1
// characters, always terminated. Nothing is written without room.
void CopyBounded(const std::string& text, char* buffer, size_t capacity) {
  // A capacity of 0 must leave here: capacity - 1 is unsigned and would wrap to the largest
  // size_t, so the copy below would have no bound.
  if (buffer == nullptr || capacity == 0) return;
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The decimal number at the start of text: blanks, one optional sign, digits
// up to the first other character; 0 when there are none. Wraps silently on
// overflow, as the messenger's own reading does.
int64_t ParseDecimal(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
         *text == '\f') {
    ++text;
  }
  bool negative = false;
  // Steps past either sign but takes only one, so "-12ab" gives -12, while "+-5" stops at the
  // second sign and gives 0.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Unsigned on purpose: overflow of a signed number is undefined, whereas this wraps. The
  // negation below is done unsigned for the same reason.
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<uint64_t>(*text - '0');
  return static_cast<int64_t>(negative ? 0 - value : value);
}

// The column's kind in table; false when the table has no such column (or
// no cell can exist for it).
bool FindColumn(DataTable& table, int32_t column, uint32_t& kind) {
  int32_t index = table.Descriptor().GetColumnIndex(column, false);
  // The negative answer has to be caught before the cast, which would turn it into a huge index.
  // kind is left as it was, so callers may use it only after true.
  if (index < 0) return false;
  kind = table.Descriptor().GetColumnType(static_cast<uint32_t>(index));
  return true;
}

// Callers need this test because RowPosition hands unflagged values back unchecked and answers -1
// for an id it cannot find.
bool RowExists(DataTable& table, int32_t position) {
  return position >= 0 && position < table.GetRowCount();
}

// The cell as a text, by the column's kind; the cell is read by the kind it
// was stored with, so a cell of another kind reads as empty.
std::string CellText(DataTable& table, int32_t row, int32_t column, uint32_t kind) {
  // The row id is read raw rather than as a cell, and kind plays no part in it.
  if (column == COLID_ROW_ID) return std::to_string(static_cast<int32_t>(table.GetValueRaw(row, column)));
  const CellView cell = table.GetCell(row, column);
  switch (kind) {
    case COL_INT: return std::to_string(cell.number);
    case COL_TEXT:
    // Built from the stored length, not up to a terminator.
    case COL_STRING: return std::string(cell.text, cell.length);
    case COL_INT64: return std::to_string(cell.wide);
    default: return std::string();
  }
}

}  // namespace

// The record's own size field decides what is read, so that nothing past the end of a short record
// is touched. Fields left out stay 0, which Answer then treats like a null parameter: a question
// box without p1 is answered 0 and Ask is not called.
ReceivedMessage ReadMessage(const HostMessage& message) {
  ReceivedMessage received;
  received.size = message.size;
  if (message.size >= offsetof(HostMessage, reserved)) received.id = message.id;
  // A parameter exists only when the record is long enough to carry it.
  if (message.size >= kHostMessageNoP2Size) received.p1 = message.p1;
  if (message.size >= kHostMessageFullSize) received.p2 = message.p2;
  return received;
}

ProfileHost::ProfileHost() {
  for (const TableKind& kind : TableKinds().Kinds()) {
    auto hosted = std::make_unique<HostedTable>();
    // Holds the address of the registry's entry, not a copy, so the registry must keep its kinds
    // in place for as long as the host lives.
    hosted->kind = &kind;
    tables_.emplace(kind.number, std::move(hosted));
  }
}
ProfileHost::~ProfileHost() = default;

// ---- The profile -----------------------------------------------------------------

void ProfileHost::SetProfile(const std::string& name, const std::string& directory) {
  profileName_ = name;
  profileDir_ = directory;
  // The trailing separator lets TablePath simply append the file name. The empty case is tested
  // first because back() on an empty string is undefined, and because TablePath reads an empty
  // directory as no profile.
  if (!profileDir_.empty() && profileDir_.back() != kPathSeparator) profileDir_ += kPathSeparator;
  // Kept in a field of its own because HM_PROFILE_DIR answers with a pointer into it, while
  // TablePath goes on using the UTF-8 form.
  if (!Utf8ToCp1250(profileDir_, profileDirText_)) profileDirText_ = profileDir_;
}

void ProfileHost::SetScrambleKey(const std::string& key) {
  scrambleKey_ = key;
  // Passes the host's own copy, which outlives the argument. MoveTable sets the key again before
  // each load or save.
  for (auto& entry : tables_) entry.second->data.SetScrambleKey(scrambleKey_.c_str());
}

std::string ProfileHost::Setting(const std::string& name) const {
  auto found = settingStore_.find(name);
  // A name that is absent and one stored with an empty text look the same here; HM_SETTING_GET
  // tells them apart by answering 0 or 1.
  return found != settingStore_.end() ? found->second : std::string();
}

void ProfileHost::SetSetting(const std::string& name, const std::string& value) {
  settingStore_[name] = value;
}

// ---- Tables ------------------------------------------------------------------------

ProfileHost::HostedTable* ProfileHost::Hosted(int32_t table) {
  auto found = tables_.find(table);
  return found != tables_.end() ? found->second.get() : nullptr;
}

const ProfileHost::HostedTable* ProfileHost::Hosted(int32_t table) const {
  auto found = tables_.find(table);
  return found != tables_.end() ? found->second.get() : nullptr;
}

// The pointer stays good for the host's lifetime, as entries are made in the constructor and
// neither removed nor replaced later.
DataTable* ProfileHost::Table(int32_t table) {
  HostedTable* hosted = Hosted(table);
  return hosted != nullptr ? &hosted->data : nullptr;
}

std::string ProfileHost::TablePath(int32_t table) const {
  const HostedTable* hosted = Hosted(table);
  if (profileDir_.empty() || hosted == nullptr) return std::string();
  return profileDir_ + hosted->kind->fileName;
}

int32_t ProfileHost::LoadTable(int32_t table) {
  // The result is held back until the row below is in place, so a missing settings file still
  // reports its failure code and yet leaves a row to write to.
  int32_t result = MoveTable(table, false, SaveFailureDecision());
  // A table of one row (the settings) always has it.
  const HostedTable* hosted = Hosted(table);
  if (hosted != nullptr && hosted->kind->rows == RowModel::OneRow && hosted->data.GetRowCount() == 0) {
    Table(table)->AddRow(-1);
  }
  return result;
}

int32_t ProfileHost::SaveTable(int32_t table, const SaveFailureDecision& whenSaveFails) {
  return MoveTable(table, true, whenSaveFails);
}

// Shared path of load and save. The key, the table and the failure decision must be in place
// before the transfer starts, and the file's error is read only after Close, so that a failure in
// closing can show in it as well.
int32_t ProfileHost::MoveTable(int32_t table, bool save, const SaveFailureDecision& whenSaveFails) {
  DataTable* data = Table(table);
  std::string path = TablePath(table);
  if (data == nullptr || path.empty()) return TABLE_FILE_FAILED;
  data->SetScrambleKey(scrambleKey_.c_str());
  BinaryTableFile file;
  file.SetTable(data);
  file.whenSaveFails = whenSaveFails;
  // Loaded rows change what a typical row takes, so AddRow has to guess anew. The row index needs
  // no reset here, since RowPosition checks a hit against the row at that position.
  if (!save) Hosted(table)->addedRowRoom = -1;
  int32_t result = save ? file.Save(path.c_str()) : file.LoadMerged(path.c_str());
  int32_t closed = file.Close();  // also closes a file a failed load left open
  fileError_ = file.Error();
  // A load clears what the last save left, so SaveLater has to be read before the next load.
  saveLater_ = save ? file.Later() : platform::LaterFailure();
  // The transfer's own failure goes before that of closing: 2 and then 1 gives 2, while 0 and then
  // 1 gives 1.
  return result != 0 ? result : closed;
}

int32_t ProfileHost::LockDepth(int32_t table) const {
  const HostedTable* hosted = Hosted(table);
  return hosted != nullptr ? hosted->lockDepth : 0;
}

// ---- What lies beyond the profile ------------------------------------------------------

intptr_t ProfileHost::Ask(const std::string&) { return 1; }

void ProfileHost::Show(int32_t, const std::string&) {}

// ---- HostControl ---------------------------------------------------------------------

int32_t ProfileHost::GetPluginId() { return identity_.id; }

intptr_t ProfileHost::GetPluginInstance() { return identity_.instance; }

void ProfileHost::ReportStatus(int32_t) {}

intptr_t ProfileHost::SendHostMessage(HostMessage* message) {
  return message != nullptr ? Answer(ReadMessage(*message)) : 0;
}

intptr_t ProfileHost::Answer(const ReceivedMessage& message) {
  const intptr_t p1 = message.p1;
  // Fixed message ids are settled in the switch first; an id from a table kind is looked at only
  // when no case here has taken it.
  switch (message.id) {
    case HM_LOG:
    case HM_ERROR_BOX:
      if (p1 == 0) return 0;
      Show(message.id, TextAt(p1));
      return 1;
    case HM_QUESTION_BOX:
      return p1 != 0 ? Ask(TextAt(p1)) : 0;
    case HM_PROFILE_NAME:
      return reinterpret_cast<intptr_t>(profileName_.c_str());
    case HM_PROFILE_DIR:
      return reinterpret_cast<intptr_t>(profileDirText_.c_str());
    case HM_SAVE_SETTINGS:
      // The sense turns over: SaveTable answers 0 for success, the message 1.
      return SaveTable(TABLE_SETTINGS) == 0 ? 1 : 0;
    case HM_CONFIG_WRITTEN:
    case HM_SETTINGS_CHANGED:
      return 1;
    case HM_VERSION_TEXT:
      return AnswerVersion(p1, reinterpret_cast<char*>(message.p2));
    case HM_PLUGIN_REF:
      // The reference given here is what HM_VERSION_TEXT expects back. With the default identity,
      // id 1 gives 1001 and any other id 0.
      return p1 == identity_.id ? identity_.reference : 0;
    case HM_SETTING_SET:
    case HM_SETTING_GET: {
      const SettingRecord* record = reinterpret_cast<const SettingRecord*>(p1);
      return record != nullptr ? AnswerSetting(*record, message.id == HM_SETTING_SET) : 0;
    }
    case HM_ACTION_INSERT:
    case HM_ICON_REGISTER:
      return p1 != 0 ? 1 : 0;
    case HM_SELECTED_CONTACT:
      return -1;  // nothing is selected
    case HM_OWNER_WINDOW:
    case HM_SELECTED_COUNT:
      return 0;
    default:
      break;
  }
  // A keyed table's message that adds a row (HM_CONTACT_ADD), and the one
  // that tells of a row written (HM_CONTACT_CHANGED).
  for (auto& [number, hosted] : tables_) {
    if (message.id == hosted->kind->addRowMessage && hosted->kind->Keyed()) return AddRow(number, *hosted);
    if (message.id == hosted->kind->rowWrittenMessage && hosted->kind->Keyed()) return 1;
  }
  return 0;
}

intptr_t ProfileHost::AddRow(int32_t table, HostedTable& hosted) {
  // The values an import writes into the new row then fill the row's own
  // block, as those of a row read from the file do.
  DataTable& data = hosted.data;
  // Measured at the first row added after a load and then reused, so later additions do not
  // measure the table again.
  if (hosted.addedRowRoom < 0) hosted.addedRowRoom = data.TypicalRowRoom();
  const int32_t position = data.AddRow(-1, static_cast<uint32_t>(hosted.addedRowRoom));
  if (position < 0) return -1;
  // Keeps the index in step before the id is handed out, so that the SetValue calls that usually
  // follow with this id find the row without a rebuild.
  NoteAppendedRow(table, position);
  return data.GetRowId(position);
}

intptr_t ProfileHost::AnswerSetting(const SettingRecord& record, bool store) {
  if (record.name == nullptr) return 0;
  const std::string name = record.name;
  if (store) {
    // A null text is stored as the empty one. The name counts as stored from then on, and a later
    // HM_SETTING_GET answers 1 for it.
    settingStore_[name] = TextAt(reinterpret_cast<intptr_t>(record.store));
    return 1;
  }
  // The capacity is signed in the record; a negative one must be refused before the cast to size_t
  // makes it enormous.
  if (record.buffer == nullptr || record.capacity <= 0) return 0;
  auto found = settingStore_.find(name);
  // Written for an unknown name too, so the caller's buffer holds a terminated text whatever the
  // answer. A capacity of 4 cuts "kontakt" to "kon".
  CopyBounded(found != settingStore_.end() ? found->second : std::string(), record.buffer,
              static_cast<size_t>(record.capacity));
  return found != settingStore_.end() ? 1 : 0;
}

intptr_t ProfileHost::AnswerVersion(intptr_t reference, char* buffer) {
  if (buffer == nullptr) return 0;
  // -1 stands for the host itself. In the next branch 0 is ruled out explicitly, because it is
  // HM_PLUGIN_REF's answer for an unknown id and must not match a plug-in.
  if (reference == -1) {
    CopyBounded(identity_.hostVersion, buffer, kVersionBufferSize);
  } else if (reference != 0 && reference == identity_.reference) {
    CopyBounded(identity_.version, buffer, kVersionBufferSize);
  } else {
    CopyBounded(std::string(), buffer, kVersionBufferSize);  // no plug-in behind that reference
    return 0;
  }
  return 1;
}

int32_t ProfileHost::RowPosition(int32_t table, int32_t row) {
  DataTable* data = Table(table);
  if (data == nullptr) return -1;
  // -1 has all bits set and would pass for a flagged id, so it is let through by name. Unflagged
  // values are not checked against the table: 7 comes back as 7 even when there are 3 rows, and
  // the caller must test it.
  if (row == -1 || !(row & ROWID_FLAG)) return row;
  // The index is keyed by the id without its flag, the form in which Row()->Id() gives it;
  // GetRowId gives the flagged form.
  const int32_t id = row & ~ROWID_FLAG;
  std::unordered_map<int32_t, int32_t>& index = Hosted(table)->rowIndex;
  // A remembered position may be out of date after a load or a change made directly through
  // Table(), so it counts only if the row there still carries the id.
  auto fits = [&](int32_t position) {
    return RowExists(*data, position) && data->Row(position)->Id() == id;
  };
  auto found = index.find(id);
  if (found != index.end() && fits(found->second)) return found->second;
  // Rebuilt from the rows in order, so that of two rows with one id the first
  // counts, as in the table's own scan.
  index.clear();
  const int32_t count = data->GetRowCount();
  // emplace leaves an existing key alone, which is what keeps the first of two equal ids. An id
  // that no row has costs this full pass on each lookup.
  for (int32_t i = 0; i < count; ++i) index.emplace(data->Row(i)->Id(), i);
  Hosted(table)->indexedRows = count;
  found = index.find(id);
  return found != index.end() ? found->second : -1;
}

void ProfileHost::NoteAppendedRow(int32_t table, int32_t position) {
  // Only an index that covers every row before the new one takes it in;
  // any other is rebuilt when it is next used.
  HostedTable* hosted = Hosted(table);
  // With 5 rows indexed, a new row at position 5 is taken in and the count becomes 6. With only 3
  // indexed, the row is left out, and the first lookup of its id misses and rebuilds.
  if (hosted == nullptr || hosted->indexedRows != position) return;
  hosted->rowIndex.emplace(hosted->data.Row(position)->Id(), position);
  hosted->indexedRows = position + 1;
}

int32_t ProfileHost::FindEntry(int32_t table, int32_t id) {
  return Table(table) != nullptr ? RowPosition(table, id) : -1;
}

int32_t ProfileHost::RowIdAt(int32_t table, int32_t index) {
  DataTable* data = Table(table);
  return data != nullptr ? data->GetRowId(index) : -1;
}

int32_t ProfileHost::ColumnType(int32_t table, int32_t column) {
  DataTable* data = Table(table);
  // An unknown table gives -1 as well, so the index test below also keeps data from being used
  // when it is null.
  int32_t index = data != nullptr ? data->Descriptor().GetColumnIndex(column, false) : -1;
  uint32_t type = 0;
  int32_t id = 0;
  if (index >= 0 && data->Descriptor().GetColumnInfo(static_cast<uint32_t>(index), type, id)) {
    return static_cast<int32_t>(type);
  }
  return -1;
}

int32_t ProfileHost::RowCount(int32_t table) {
  DataTable* data = Table(table);
  return data != nullptr ? data->GetRowCount() : 0;
}

int32_t ProfileHost::ColumnIdByName(int32_t table, const char* name) {
  DataTable* data = Table(table);
  return data != nullptr && name != nullptr ? data->Descriptor().GetIdByName(name) : -1;
}

// Each read goes by way of text: CellText renders the cell into valueText_, and a number is then
// parsed back from it. That is how a text cell can be read as a number and a number cell as text.
int32_t ProfileHost::GetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) {
  if (value == nullptr) return 0;
  DataTable* data = Table(table);
  const int32_t position = RowPosition(table, row);
  uint32_t kind = 0;
  // The order matters: RowPosition accepts an unknown table and answers -1, but the other two
  // calls need data to be non-null. kind is meaningful only when found is true.
  const bool found = data != nullptr && RowExists(*data, position) && FindColumn(*data, column, kind);
  // Replaced before the record's type is looked at, so even a number read ends the life of a text
  // pointer handed out earlier.
  valueText_ = found ? CellText(*data, position, column, kind) : std::string();
  switch (value->type) {
    case COL_TEXT:
      if (value->text != nullptr && value->size > 0) {
        CopyBounded(valueText_, value->text, static_cast<size_t>(value->size));
      } else {
        // The cast only fits the record's field type; the text still belongs to the host, and the
        // caller must not write to it.
        value->text = const_cast<char*>(valueText_.c_str());
      }
      return found ? 1 : 0;
    case COL_INT:
    case COL_INT64: {
      if (!found) return 0;
      int64_t number = ParseDecimal(valueText_.c_str());
      if (value->type == COL_INT) {
        // Keeps the low 32 bits: a cell of 9000000000 read as COL_INT gives 410065408.
        value->intValue = static_cast<int32_t>(number);
      } else {
        value->int64Value = number;
      }
      return 1;
    }
    default:
      return 0;
  }
}

int32_t ProfileHost::SetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) {
  if (value == nullptr) return 0;
  // The value as a text and as a number, whichever the record brings; a
  // text record's text is used where it lies.
  std::string digits;
  // A text record with a null pointer therefore stores the empty text, or 0 in a number column.
  const char* text = "";
  int64_t number = 0;
  switch (value->type) {
    case COL_TEXT:
      if (value->text != nullptr) text = value->text;
      number = ParseDecimal(text);
      break;
    case COL_INT: number = value->intValue; break;
    case COL_INT64: number = value->int64Value; break;
    default: return 0;
  }
  if (value->type != COL_TEXT) {
    // digits is declared at the top of the method because text points into it until the value is
    // stored.
    digits = std::to_string(number);
    text = digits.c_str();
  }
  DataTable* data = Table(table);
  const int32_t position = RowPosition(table, row);
  uint32_t kind = 0;
  // The last check before anything is written, so a refusal here leaves the table as it was.
  if (data == nullptr || !RowExists(*data, position) || !FindColumn(*data, column, kind)) return 0;
  switch (kind) {
    case COL_INT: data->SetInt(position, column, static_cast<int32_t>(number)); return 1;
    case COL_INT64: data->SetInt64(position, column, number); return 1;
    case COL_TEXT: data->SetText(position, column, text); return 1;
    case COL_STRING: data->SetString(position, column, text); return 1;
    case COL_BINARY: {
      BinaryValue bytes;
      // The terminator is not counted: "abc" gives 3 bytes. GetValue does not give them back, as
      // CellText renders a binary column as the empty text.
      bytes.size = static_cast<uint32_t>(std::strlen(text));
      bytes.data = reinterpret_cast<const uint8_t*>(text);
      data->SetBinary(position, column, &bytes);
      return 1;
    }
    default: return 0;
  }
}

int32_t ProfileHost::LockTable(int32_t table, int32_t, int32_t) {
  HostedTable* hosted = Hosted(table);
  if (hosted == nullptr) return 0;
  // Counting is all a lock does here: GetValue and SetValue do not look at the depth, and the row
  // and mode arguments are ignored. Two locks need two unlocks to get back to 0.
  ++hosted->lockDepth;
  return 1;
}

int32_t ProfileHost::UnlockTable(int32_t table, int32_t, int32_t) {
  HostedTable* hosted = Hosted(table);
  // Refusing at 0 keeps the depth from going negative, which would make a later LockTable look
  // like no lock at all.
  if (hosted == nullptr || hosted->lockDepth == 0) return 0;
  --hosted->lockDepth;
  return 1;
}

}  // namespace wendax
