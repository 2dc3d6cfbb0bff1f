/*
 * Plays the messenger for the plug-in: two in-memory tables, a settings store and a set of
 * configured answers sit behind the host interface. Messages enter through SendHostMessage, which
 * normalises the record and lets Answer choose the reply; table operations work on the DataTable
 * objects directly. Both paths end in Record, which appends the finished event to one list and
 * returns its answer. Cell reads pass through a text form and cell writes through a text and a
 * number, so a value can cross column kinds. Row ids resolve through a cached index that is
 * checked at each use. The profile directory has to be set before a table can be loaded or saved.
 */
#include "host/host_standin.h"

#include <cstring>
#include <utility>

#include "tables/binary_table_file.h"

namespace wendax {

namespace {

#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The version message carries no buffer size, so this capacity is assumed for the caller's buffer:
// up to 59 characters and the terminator.
constexpr size_t kVersionBufferSize = 60;

// The copy is shallow: pointers inside the record are kept as pointers, so any text they lead to
// must be copied separately while the call is running. The record must not be null; callers check
// that first.
template <typename Record>
std::vector<uint8_t> CopyRecord(const Record* record) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
  return std::vector<uint8_t>(bytes, bytes + sizeof(Record));
}

// Null reads as the empty text. The result is a copy, so a recorded event does not depend on the
// caller's buffer.
std::string TextAt(intptr_t pointer) {
  const char* text = reinterpret_cast<const char*>(pointer);
  return text != nullptr ? std::string(text) : std::string();
}

// Copies text into a buffer of capacity bytes: at most capacity - 1
// characters, always terminated. Nothing is written without room.
void CopyBounded(const std::string& text, char* buffer, size_t capacity) {
  // This has to come before the next line, where capacity - 1 would wrap around to a huge size for
  // a capacity of 0.
  if (buffer == nullptr || capacity == 0) return;
  // With capacity 4, "abcdef" gives n = 3 and the buffer holds "abc" and the terminator.
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The decimal number at the start of text: blanks, one optional sign, digits
// up to the first other character; 0 when there are none. Wraps silently on
// overflow, as the host's own reading does.
int64_t ParseDecimal(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
         *text == '\f') {
    ++text;
  }
  bool negative = false;
  // Tests the sign and steps over it in one expression. Only one is taken: in "--5" the second
  // minus is no digit, so the result is 0.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Accumulated unsigned because unsigned overflow wraps by definition, while signed overflow
  // would be undefined.
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<uint64_t>(*text - '0');
  // Negation is unsigned too: "-12" becomes 2^64 - 12, which converts to -12.
  return static_cast<int64_t>(negative ? 0 - value : value);
}

// The column's index and kind in table; false when the table has no such
// column (or no cell can exist for it).
bool FindColumn(DataTable& table, int32_t column, uint32_t& kind) {
  // A negative index means no such column; kind is then left untouched, so callers must look at
  // the result before they use it.
  int32_t index = table.descriptor.GetColumnIndex(column, false);
  if (index < 0) return false;
  kind = table.descriptor.GetColumnType(static_cast<uint32_t>(index));
  return true;
}

// The lower bound matters as much as the upper one: RowPosition answers -1 for an unknown id and
// passes unflagged arguments through unchecked.
bool RowExists(DataTable& table, int32_t position) {
  return position >= 0 && position < table.GetRowCount();
}

// The cell as a text, by the column's kind.
std::string CellText(DataTable& table, int32_t row, int32_t column, uint32_t kind) {
  // What the raw value means depends on kind: for COL_INT it is the number itself, for the other
  // kinds handled here a pointer that may be null.
  intptr_t raw = table.GetValueRaw(row, column);
  switch (kind) {
    case COL_INT: return std::to_string(static_cast<int32_t>(raw));
    case COL_TEXT: return TextAt(raw);
    case COL_STRING: {
      const std::string* text = reinterpret_cast<const std::string*>(raw);
      return text != nullptr ? *text : std::string();
    }
    case COL_INT64: {
      int64_t number = 0;
      // Copied bytewise, so the stored number need not be aligned for int64_t; a null pointer
      // leaves 0.
      if (raw != 0) std::memcpy(&number, reinterpret_cast<const void*>(raw), sizeof number);
      return std::to_string(number);
    }
    default: return std::string();
  }
}

}  // namespace

HostStandIn::HostStandIn() = default;
HostStandIn::~HostStandIn() = default;

// ---- Configuration -------------------------------------------------------------

void HostStandIn::SetProfile(const std::string& name, const std::string& directory) {
  profileName_ = name;
  profileDir_ = directory;
  // TablePath appends the file name directly, so "/tmp/p" must become "/tmp/p/" here. The empty
  // test also guards back(), which must not be called on an empty string.
  if (!profileDir_.empty() && profileDir_.back() != kPathSeparator) profileDir_ += kPathSeparator;
}

void HostStandIn::SetScrambleKey(const std::string& key) {
  scrambleKey_ = key;
  // Both tables take the key from the member, not from the argument, so they do not depend on the
  // caller's string. MoveTable hands it over again before each file operation.
  settings_.scrambleKey = scrambleKey_.c_str();
  contacts_.scrambleKey = scrambleKey_.c_str();
}

void HostStandIn::SetPluginIdentity(int32_t pluginId, intptr_t pluginRef, intptr_t instance) {
  pluginId_ = pluginId;
  pluginRef_ = pluginRef;
  instance_ = instance;
}

void HostStandIn::SetVersions(const std::string& plugin, const std::string& host) {
  pluginVersion_ = plugin;
  hostVersion_ = host;
}

void HostStandIn::QueueAnswers(const std::vector<intptr_t>& answers) {
  // New answers go behind those still waiting, so several calls build one queue that is used up in
  // order.
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

std::string HostStandIn::Setting(const std::string& name) const {
  // Looked up with find, since operator[] would add an entry for an unknown name and cannot be
  // used in a const method.
  auto found = settingStore_.find(name);
  return found != settingStore_.end() ? found->second : std::string();
}

void HostStandIn::SetSetting(const std::string& name, const std::string& value) {
  settingStore_[name] = value;
}

// ---- Tables ----------------------------------------------------------------------

DataTable* HostStandIn::Table(int32_t table) {
  switch (table) {
    case TABLE_SETTINGS: return &settings_;
    case TABLE_CONTACTS: return &contacts_;
    default: return nullptr;
  }
}

std::string HostStandIn::TablePath(int32_t table) const {
  // Without this check the result would be a bare file name, which means a file in the current
  // working directory.
  if (profileDir_.empty()) return std::string();
  switch (table) {
    case TABLE_SETTINGS: return profileDir_ + "cfg.dtb";
    case TABLE_CONTACTS: return profileDir_ + "cnt.dtb";
    default: return std::string();
  }
}

int32_t HostStandIn::LoadTable(int32_t table) {
  int32_t result = MoveTable(table, false, SaveFailureDecision());
  // Runs whatever the result was, so the settings row exists even after a failed load or without a
  // profile directory.
  if (table == TABLE_SETTINGS && settings_.GetRowCount() == 0) settings_.AddRow(-1);
  return result;
}

int32_t HostStandIn::SaveTable(int32_t table, const SaveFailureDecision& whenSaveFails) {
  return MoveTable(table, true, whenSaveFails);
}

// Shared path of loading and saving. An unknown table or an empty path is refused before any file
// object is made.
int32_t HostStandIn::MoveTable(int32_t table, bool save, const SaveFailureDecision& whenSaveFails) {
  DataTable* data = Table(table);
  std::string path = TablePath(table);
  if (data == nullptr || path.empty()) return TABLE_FILE_FAILED;
  data->scrambleKey = scrambleKey_.c_str();
  BinaryTableFile file;
  file.SetTable(data);
  file.whenSaveFails = whenSaveFails;
  int32_t result = save ? file.Save(path.c_str()) : file.LoadMerged(path.c_str());
  // The result of closing is kept as well, because an operation that went well until then can
  // still fail here.
  int32_t closed = file.Close();  // also closes a file a failed load left open
  // Read after Close, so that the error state covers the closing too.
  fileError_ = file.Error();
  // The earlier failure wins: result 2 with closed 1 answers 2, and closed counts only when result
  // is 0.
  return result != 0 ? result : closed;
}

int32_t HostStandIn::LockDepth(int32_t table) const {
  // The table number doubles as the index into lockDepth_, so it is checked before the array is
  // touched.
  return table == TABLE_SETTINGS || table == TABLE_CONTACTS ? lockDepth_[table] : 0;
}

// ---- Record ------------------------------------------------------------------------

std::vector<HostEvent> HostStandIn::Messages(int32_t id) const {
  std::vector<HostEvent> found;
  for (const HostEvent& event : events_) {
    // The call kind must be tested too: events of other operations keep the default id 0 and would
    // otherwise match a search for that id.
    if (event.call == HostCall::Message && event.id == id) found.push_back(event);
  }
  return found;
}

std::vector<std::string> HostStandIn::MessageTexts(int32_t id) const {
  std::vector<std::string> texts;
  for (const HostEvent& event : Messages(id)) texts.push_back(event.text);
  return texts;
}

intptr_t HostStandIn::Record(HostEvent event) {
  // Growing the vector may move its elements, so a reference or iterator taken from Events() must
  // not be kept across another host call.
  events_.push_back(std::move(event));
  return events_.back().answer;
}

// ---- HostControl ---------------------------------------------------------------------

intptr_t HostStandIn::RecordCall(HostCall call, std::vector<intptr_t> args, intptr_t answer,
                                 std::string text) {
  HostEvent event;
  event.call = call;
  event.args = std::move(args);
  event.answer = answer;
  event.text = std::move(text);
  return Record(std::move(event));
}

int32_t HostStandIn::GetPluginId() {
  return static_cast<int32_t>(RecordCall(HostCall::GetPluginId, {}, pluginId_));
}

intptr_t HostStandIn::GetPluginInstance() {
  return RecordCall(HostCall::GetPluginInstance, {}, instance_);
}

void HostStandIn::ReportStatus(int32_t status) { RecordCall(HostCall::ReportStatus, {status}, 0); }

intptr_t HostStandIn::SendHostMessage(HostMessage* message) {
  // A null message is answered before an event is made and leaves no entry in the record.
  if (message == nullptr) return 0;
  HostEvent event;
  event.call = HostCall::Message;
  event.size = message->size;
  // Takes the smaller of the stated size and the full structure, so a short record is not read
  // past its end and a larger stated size copies no more than the structure.
  size_t copied = message->size < sizeof(HostMessage) ? message->size : sizeof(HostMessage);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(message);
  event.message.assign(bytes, bytes + copied);
  // The id is taken only from a record that reaches as far as the reserved field; a shorter one
  // keeps id 0.
  if (message->size >= offsetof(HostMessage, reserved)) event.id = message->id;
  // A parameter exists only when the record is long enough to carry it.
  const bool hasP1 = message->size >= kHostMessageNoP2Size;
  const bool hasP2 = message->size >= kHostMessageFullSize;
  // A normalised copy in which absent parameters are 0. Answer therefore needs only its null
  // checks and no knowledge of record sizes.
  HostMessage carried{};
  carried.size = message->size;
  carried.id = event.id;
  carried.p1 = hasP1 ? message->p1 : 0;
  carried.p2 = hasP2 ? message->p2 : 0;
  event.args = {carried.p1, carried.p2};
  // Answer also fills the text, value and record of the event, so it has to run before the event
  // is stored. A question or display handler that calls the host itself gets those calls recorded
  // ahead of this message.
  event.answer = Answer(event, carried);
  return Record(std::move(event));
}

intptr_t HostStandIn::Answer(HostEvent& event, const HostMessage& message) {
  const intptr_t p1 = message.p1;
  switch (message.id) {
    case HM_LOG:
    case HM_ERROR_BOX:
      if (p1 == 0) return 0;
      event.text = TextAt(p1);
      Display(message.id, event.text);
      return 1;
    case HM_QUESTION_BOX:
      if (p1 == 0) return 0;
      event.text = TextAt(p1);
      return AskQuestion(event.text);
    case HM_PROFILE_NAME:
      // The event keeps its own copy, while the plug-in gets a pointer into the member, which the
      // next SetProfile may invalidate.
      event.value = profileName_;
      return reinterpret_cast<intptr_t>(profileName_.c_str());
    case HM_PROFILE_DIR:
      event.value = profileDir_;
      return reinterpret_cast<intptr_t>(profileDir_.c_str());
    case HM_SAVE_SETTINGS:
      // Turns the file result, where 0 is success, into a message answer, where 1 is success.
      return SaveTable(TABLE_SETTINGS) == 0 ? 1 : 0;
    case HM_CONFIG_WRITTEN:
    case HM_SETTINGS_CHANGED:
      return 1;
    case HM_VERSION_TEXT:
      return AnswerVersion(event, p1, reinterpret_cast<char*>(message.p2));
    case HM_PLUGIN_REF:
      return p1 == pluginId_ ? pluginRef_ : 0;
    case HM_CONTACT_ADD: {
      if (contactAddFails_) return -1;
      int32_t position = contacts_.AddRow(-1);
      // Answers the id of the new row, not its position.
      return position < 0 ? -1 : contacts_.GetRowId(position);
    }
    case HM_CONTACT_CHANGED:
      return 1;
    case HM_SETTING_SET:
    case HM_SETTING_GET: {
      const SettingRecord* record = reinterpret_cast<const SettingRecord*>(p1);
      if (record == nullptr) return 0;
      // AnswerSetting works from this copy, so it must be taken before the call below.
      event.record = CopyRecord(record);
      event.text = TextAt(reinterpret_cast<intptr_t>(record->name));
      return AnswerSetting(event, message.id == HM_SETTING_SET);
    }
    case HM_ACTION_INSERT: {
      const ActionRecord* record = reinterpret_cast<const ActionRecord*>(p1);
      if (record == nullptr) return 0;
      event.record = CopyRecord(record);
      event.text = TextAt(reinterpret_cast<intptr_t>(record->label));
      return 1;
    }
    case HM_ICON_REGISTER: {
      const IconRecord* record = reinterpret_cast<const IconRecord*>(p1);
      if (record == nullptr) return 0;
      event.record = CopyRecord(record);
      return 1;
    }
    case HM_OWNER_WINDOW: {
      const int32_t* words = reinterpret_cast<const int32_t*>(p1);
      // The window is answered even without a record; only the copy of the three words, 12 bytes,
      // is skipped.
      if (words != nullptr) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);
        event.record.assign(bytes, bytes + 3 * sizeof(int32_t));
      }
      return ownerWindow_;
    }
    case HM_SELECTED_COUNT:
      return static_cast<intptr_t>(selection_.size());
    case HM_SELECTED_CONTACT:
      // With three selected contacts, p1 from 0 to 2 gives a row id, while 3 or -1 gives -1.
      return p1 >= 0 && static_cast<size_t>(p1) < selection_.size() ? selection_[static_cast<size_t>(p1)]
                                                                    : -1;
    default:
      // An unhandled message is still recorded by the caller, so a test can find it among the
      // events.
      return 0;
  }
}

intptr_t HostStandIn::AnswerSetting(HostEvent& event, bool store) {
  SettingRecord record;
  // The record lies in a byte vector, so it is copied into a real SettingRecord before its fields
  // are read.
  std::memcpy(&record, event.record.data(), sizeof record);
  // TextAt has already turned a null name into the empty text; without this check the value would
  // be stored under that empty name.
  if (record.name == nullptr) return 0;
  if (store) {
    event.value = TextAt(reinterpret_cast<intptr_t>(record.store));
    settingStore_[event.text] = event.value;
    return 1;
  }
  // Tested before the conversion to size_t, which would turn a negative capacity into a huge one.
  if (record.buffer == nullptr || record.capacity <= 0) return 0;
  auto found = settingStore_.find(event.text);
  // An unknown name still puts the empty text into the buffer, so only the answer 0 tells it apart
  // from a stored empty value. The event holds the whole value even when the buffer receives a cut
  // one.
  event.value = found != settingStore_.end() ? found->second : std::string();
  CopyBounded(event.value, record.buffer, static_cast<size_t>(record.capacity));
  return found != settingStore_.end() ? 1 : 0;
}

intptr_t HostStandIn::AnswerVersion(HostEvent& event, intptr_t ref, char* buffer) {
  if (buffer == nullptr) return 0;
  bool known = true;
  // Reference -1 selects the host and the configured reference the plug-in. Zero never matches,
  // even if the plug-in's own reference is set to 0.
  if (ref == -1) {
    event.value = hostVersion_;
  } else if (ref != 0 && ref == pluginRef_) {
    event.value = pluginVersion_;
  } else {
    known = false;  // no plug-in behind that reference
  }
  CopyBounded(event.value, buffer, kVersionBufferSize);
  // Read back from the buffer so that the event shows what the plug-in received, after any cut.
  event.value = buffer;
  return known ? 1 : 0;
}

intptr_t HostStandIn::AskQuestion(const std::string& text) {
  // While answers are queued, the handler is not called at all.
  if (!answers_.empty()) {
    intptr_t answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  // An empty std::function tests false; calling it would throw.
  return questionHandler_ ? questionHandler_(text) : defaultAnswer_;
}

void HostStandIn::Display(int32_t id, const std::string& text) {
  if (displayHandler_) displayHandler_(id, text);
}

int32_t HostStandIn::RowPosition(int32_t table, int32_t row) {
  DataTable* data = Table(table);
  if (data == nullptr) return -1;
  // In -1 every bit is set, the flag bit included, so it must be tested separately or it would be
  // looked up as a row id.
  if (row == -1 || !(row & ROWID_FLAG)) return row;
  const int32_t id = row & ~ROWID_FLAG;
  std::unordered_map<int32_t, int32_t>& index = rowIndex_[table];
  // A remembered position can be stale once rows were added, removed or loaded anew. It counts
  // only if it is still in range and the row there still has this id.
  auto fits = [&](int32_t position) {
    return RowExists(*data, position) && data->rows[static_cast<size_t>(position)]->id == id;
  };
  auto found = index.find(id);
  if (found != index.end() && fits(found->second)) return found->second;
  // Rebuilt from the rows in order, so that of two rows with one id the first
  // counts, as in the table's own scan.
  index.clear();
  // emplace keeps an entry that is already there: rows with ids 5, 7, 5 give 5 at position 0 and 7
  // at position 1. An id that no row has leads to this full pass at each lookup.
  for (size_t i = 0; i < data->rows.size(); ++i) index.emplace(data->rows[i]->id, static_cast<int32_t>(i));
  found = index.find(id);
  return found != index.end() ? found->second : -1;
}

int32_t HostStandIn::FindEntry(int32_t table, int32_t id) {
  DataTable* data = Table(table);
  const int32_t answer = data != nullptr ? RowPosition(table, id) : -1;
  return static_cast<int32_t>(RecordCall(HostCall::FindEntry, {table, id}, answer));
}

int32_t HostStandIn::RowIdAt(int32_t table, int32_t index) {
  DataTable* data = Table(table);
  const int32_t answer = data != nullptr ? data->GetRowId(index) : -1;
  return static_cast<int32_t>(RecordCall(HostCall::RowIdAt, {table, index}, answer));
}

int32_t HostStandIn::ColumnType(int32_t table, int32_t column) {
  DataTable* data = Table(table);
  // An unknown table gives index -1, so the condition below stops before data is dereferenced.
  int32_t index = data != nullptr ? data->descriptor.GetColumnIndex(column, false) : -1;
  uint32_t type = 0;
  int32_t id = 0;
  int32_t answer = -1;
  if (index >= 0 && data->descriptor.GetColumnInfo(static_cast<uint32_t>(index), type, id)) {
    answer = static_cast<int32_t>(type);
  }
  return static_cast<int32_t>(RecordCall(HostCall::ColumnType, {table, column}, answer));
}

int32_t HostStandIn::RowCount(int32_t table) {
  DataTable* data = Table(table);
  const int32_t answer = data != nullptr ? data->GetRowCount() : 0;
  return static_cast<int32_t>(RecordCall(HostCall::RowCount, {table}, answer));
}

int32_t HostStandIn::ColumnIdByName(int32_t table, const char* name) {
  DataTable* data = Table(table);
  const int32_t answer = data != nullptr && name != nullptr ? data->descriptor.GetIdByName(name) : -1;
  return static_cast<int32_t>(
      RecordCall(HostCall::ColumnIdByName, {table}, answer, TextAt(reinterpret_cast<intptr_t>(name))));
}

int32_t HostStandIn::GetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) {
  HostEvent event;
  event.call = HostCall::GetValue;
  event.args = {table, row, column};
  // Unlike a null message, a call with a null record is recorded, with the default answer 0.
  if (value == nullptr) return static_cast<int32_t>(Record(std::move(event)));
  // Copied before anything is written back, so the event shows the record as the plug-in handed it
  // in.
  event.record = CopyRecord(value);
  DataTable* data = Table(table);
  const int32_t position = RowPosition(table, row);
  uint32_t kind = 0;
  // The order of the tests matters: the table must exist before it is dereferenced, and kind is
  // set only by the last step.
  const bool found = data != nullptr && RowExists(*data, position) && FindColumn(*data, column, kind);
  // Replaced on each call with a record, number reads and failed lookups included, so any of them
  // ends the life of a text pointer handed out earlier.
  valueText_ = found ? CellText(*data, position, column, kind) : std::string();
  switch (value->type) {
    case COL_TEXT:
      if (value->text != nullptr && value->size > 0) {
        CopyBounded(valueText_, value->text, static_cast<size_t>(value->size));
      } else {
        value->text = const_cast<char*>(valueText_.c_str());
      }
      event.value = valueText_;
      event.answer = found ? 1 : 0;
      break;
    case COL_INT:
    case COL_INT64: {
      // A missing cell leaves the number field of the record as it was; only the answer 0 reports
      // it.
      if (!found) break;
      // Numbers go through the cell's text, so one path serves each kind: the text "12abc" reads
      // as 12. For COL_INT the result is then narrowed to 32 bits, so 4294967297 arrives as 1.
      int64_t number = ParseDecimal(valueText_.c_str());
      if (value->type == COL_INT) {
        value->intValue = static_cast<int32_t>(number);
      } else {
        value->int64Value = number;
      }
      event.value = valueText_;
      event.answer = 1;
      break;
    }
    default:
      break;
  }
  return static_cast<int32_t>(Record(std::move(event)));
}

int32_t HostStandIn::SetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) {
  HostEvent event;
  event.call = HostCall::SetValue;
  event.args = {table, row, column};
  if (value == nullptr) return static_cast<int32_t>(Record(std::move(event)));
  event.record = CopyRecord(value);
  // The value as a text and as a number, whichever the record brings.
  bool isText = true;
  int64_t number = 0;
  switch (value->type) {
    case COL_TEXT: event.text = TextAt(reinterpret_cast<intptr_t>(value->text)); break;
    case COL_INT: number = value->intValue; isText = false; break;
    case COL_INT64: number = value->int64Value; isText = false; break;
    // An unsupported type ends here with answer 0, before the table is looked at.
    default: return static_cast<int32_t>(Record(std::move(event)));
  }
  // From here on both forms exist, whichever came in: the text "12abc" also has the number 12, and
  // the number 42 also has the text "42". The column's kind picks one below.
  if (isText) number = ParseDecimal(event.text.c_str());
  const std::string text = isText ? event.text : std::to_string(number);
  // Set before the cell is looked up, so the event shows the text even when nothing is stored.
  event.text = text;
  DataTable* data = Table(table);
  const int32_t position = RowPosition(table, row);
  uint32_t kind = 0;
  if (data == nullptr || !RowExists(*data, position) || !FindColumn(*data, column, kind)) {
    return static_cast<int32_t>(Record(std::move(event)));
  }
  // Assumed stored; the default case below takes it back for a kind that cannot be written.
  event.answer = 1;
  switch (kind) {
    case COL_INT: data->SetInt(position, column, static_cast<int32_t>(number)); break;
    case COL_INT64: data->SetInt64(position, column, number); break;
    case COL_TEXT: data->SetText(position, column, text.c_str()); break;
    case COL_STRING: data->SetString(position, column, text); break;
    case COL_BINARY: {
      // Only points into the local text, and the size leaves out the terminator: "abc" gives 3
      // bytes.
      BinaryValue bytes;
      bytes.size = static_cast<uint32_t>(text.size());
      bytes.data = reinterpret_cast<const uint8_t*>(text.data());
      data->SetBinary(position, column, &bytes);
      break;
    }
    default: event.answer = 0; break;
  }
  return static_cast<int32_t>(Record(std::move(event)));
}

int32_t HostStandIn::LockTable(int32_t table, int32_t row, int32_t mode) {
  // Guards the array index. The depth is only counted: GetValue and SetValue do not consult it,
  // and row and mode are just recorded.
  const bool known = table == TABLE_SETTINGS || table == TABLE_CONTACTS;
  if (known) ++lockDepth_[table];
  return static_cast<int32_t>(RecordCall(HostCall::LockTable, {table, row, mode}, known ? 1 : 0));
}

int32_t HostStandIn::UnlockTable(int32_t table, int32_t row, int32_t mode) {
  // The test for a depth above 0 keeps the counter from going negative, so a surplus unlock
  // answers 0 and does not upset later pairs.
  const bool held = (table == TABLE_SETTINGS || table == TABLE_CONTACTS) && lockDepth_[table] > 0;
  if (held) --lockDepth_[table];
  return static_cast<int32_t>(RecordCall(HostCall::UnlockTable, {table, row, mode}, held ? 1 : 0));
}

}  // namespace wendax
