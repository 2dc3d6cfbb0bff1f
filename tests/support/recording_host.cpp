/*
 * Every call is answered by ScriptedHost and then noted as a HostEvent at the end of events_.
 * Calls with plain numbers go through Record; messages, GetValue and SetValue build their event by
 * hand, because they also copy what the pointers lead to. For those three, arguments are copied
 * before the base class runs and results after it. The event is appended last, so events stand in
 * the order in which calls finished: a call made from inside a question handler comes before the
 * question itself.
 */
#include "support/recording_host.h"

#include <algorithm>
#include <utility>

namespace wendax {

namespace {

// Takes the raw bytes of the struct, pointer values included. What the pointers lead to is not
// followed, so texts need a copy of their own.
template <typename Record>
std::vector<uint8_t> CopyRecord(const Record* record) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
  return std::vector<uint8_t>(bytes, bytes + sizeof(Record));
}

// The text must end in a zero byte. Null gives an empty string, so an event does not tell a
// missing text from an empty one.
std::string TextAt(const void* pointer) {
  const char* text = static_cast<const char*>(pointer);
  return text != nullptr ? std::string(text) : std::string();
}

std::string TextAt(intptr_t pointer) { return TextAt(reinterpret_cast<const void*>(pointer)); }

// The text of a buffer up to its first zero byte, never past capacity.
std::string BufferText(const char* buffer, size_t capacity) {
  // When no zero byte is found, std::find gives the end of the range: the bytes 'a', 'b' with
  // capacity 2 read as "ab".
  if (buffer == nullptr) return std::string();
  return std::string(buffer, std::find(buffer, buffer + capacity, '\0'));
}

// The message brings no capacity that is read here, so this bounds the search for the end of the
// version text at p2.
constexpr size_t kVersionBufferSize = 60;

}  // namespace

RecordingHost::RecordingHost() = default;
RecordingHost::~RecordingHost() = default;

std::vector<HostEvent> RecordingHost::Messages(int32_t id) const {
  std::vector<HostEvent> found;
  for (const HostEvent& event : events_) {
    // The kind is tested along with the id, because events of other calls keep id 0 and would pass
    // for messages with that id.
    if (event.call == HostCall::Message && event.id == id) found.push_back(event);
  }
  return found;
}

std::vector<std::string> RecordingHost::MessageTexts(int32_t id) const {
  std::vector<std::string> texts;
  for (const HostEvent& event : Messages(id)) texts.push_back(event.text);
  return texts;
}

// Positions count events of all kinds, so a message can be placed before or after any other call.
// ClearEvents makes them start at 0 again.
std::vector<size_t> RecordingHost::Positions(int32_t id) const {
  std::vector<size_t> positions;
  for (size_t i = 0; i < events_.size(); ++i) {
    if (events_[i].call == HostCall::Message && events_[i].id == id) positions.push_back(i);
  }
  return positions;
}

// Callers run the ScriptedHost method in the argument list, so the host has already answered when
// the event is built. The answer is returned unchanged, which lets an override record and answer
// in one expression.
intptr_t RecordingHost::Record(HostCall call, std::vector<intptr_t> args, intptr_t answer, std::string text) {
  HostEvent event;
  event.call = call;
  event.args = std::move(args);
  event.answer = answer;
  event.text = std::move(text);
  events_.push_back(std::move(event));
  return answer;
}

int32_t RecordingHost::GetPluginId() {
  return static_cast<int32_t>(Record(HostCall::GetPluginId, {}, ScriptedHost::GetPluginId()));
}

intptr_t RecordingHost::GetPluginInstance() {
  return Record(HostCall::GetPluginInstance, {}, ScriptedHost::GetPluginInstance());
}

void RecordingHost::ReportStatus(int32_t status) {
  ScriptedHost::ReportStatus(status);
  // The base method returns nothing, so the event carries 0 as its answer.
  Record(HostCall::ReportStatus, {status}, 0);
}

intptr_t RecordingHost::SendHostMessage(HostMessage* message) {
  // A null message leaves no event, since there is no id or argument to read from it.
  if (message == nullptr) return ScriptedHost::SendHostMessage(message);
  // Arguments are taken from received and not from message, because a short record carries no p1
  // or p2 and they then count as 0.
  const ReceivedMessage received = ReadMessage(*message);
  HostEvent event;
  event.call = HostCall::Message;
  event.id = received.id;
  event.size = received.size;
  event.args = {received.p1, received.p2};
  // The size is what the sender claims, so it is capped: a claim of sizeof(HostMessage) + 8 still
  // copies sizeof(HostMessage) bytes, a smaller one just that many.
  const size_t copied = std::min<size_t>(message->size, sizeof(HostMessage));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(message);
  event.message.assign(bytes, bytes + copied);

  // What the record hands in, copied before the host sees it.
  const intptr_t p1 = received.p1;
  // Kept for the second switch, which reads the filled buffer through it. It stays null for other
  // messages and when p1 is 0.
  const SettingRecord* setting = nullptr;
  if (p1 != 0) {
    // Only for these ids is p1 followed as an address. In other messages it may be a plain number,
    // such as the index of HM_SELECTED_CONTACT.
    switch (received.id) {
      case HM_LOG:
      case HM_ERROR_BOX:
      case HM_QUESTION_BOX:
        event.text = TextAt(p1);
        break;
      case HM_SETTING_SET:
      case HM_SETTING_GET:
        setting = reinterpret_cast<const SettingRecord*>(p1);
        event.record = CopyRecord(setting);
        event.text = TextAt(setting->name);
        // A set hands its value in, so it is noted now; the value of a get exists only after the
        // host has answered.
        if (received.id == HM_SETTING_SET && setting->name != nullptr) event.value = TextAt(setting->store);
        break;
      case HM_ACTION_INSERT: {
        const ActionRecord* action = reinterpret_cast<const ActionRecord*>(p1);
        event.record = CopyRecord(action);
        event.text = TextAt(action->label);
        break;
      }
      case HM_ICON_REGISTER:
        event.record = CopyRecord(reinterpret_cast<const IconRecord*>(p1));
        break;
      case HM_OWNER_WINDOW: {
        const uint8_t* words = reinterpret_cast<const uint8_t*>(p1);
        event.record.assign(words, words + 3 * sizeof(int32_t));
        break;
      }
      default:
        break;
    }
  }

  event.answer = ScriptedHost::SendHostMessage(message);

  // What the host handed back.
  switch (received.id) {
    case HM_PROFILE_NAME:
    case HM_PROFILE_DIR:
      // The answer is itself the address of the text, so the event takes a copy.
      event.value = TextAt(event.answer);
      break;
    case HM_SETTING_GET:
      // The capacity is signed and must be checked before the cast, as -1 would become a huge
      // length.
      if (setting != nullptr && setting->capacity > 0) {
        event.value = BufferText(setting->buffer, static_cast<size_t>(setting->capacity));
      }
      break;
    case HM_VERSION_TEXT:
      event.value = BufferText(reinterpret_cast<const char*>(received.p2), kVersionBufferSize);
      break;
    default:
      break;
  }
  events_.push_back(std::move(event));
  // The event has been moved from, so the answer is read from its place in the list.
  return events_.back().answer;
}

int32_t RecordingHost::FindEntry(int32_t table, int32_t id) {
  return static_cast<int32_t>(Record(HostCall::FindEntry, {table, id}, ScriptedHost::FindEntry(table, id)));
}

int32_t RecordingHost::RowIdAt(int32_t table, int32_t index) {
  return static_cast<int32_t>(Record(HostCall::RowIdAt, {table, index}, ScriptedHost::RowIdAt(table, index)));
}

int32_t RecordingHost::ColumnType(int32_t table, int32_t column) {
  return static_cast<int32_t>(
      Record(HostCall::ColumnType, {table, column}, ScriptedHost::ColumnType(table, column)));
}

int32_t RecordingHost::RowCount(int32_t table) {
  return static_cast<int32_t>(Record(HostCall::RowCount, {table}, ScriptedHost::RowCount(table)));
}

int32_t RecordingHost::ColumnIdByName(int32_t table, const char* name) {
  return static_cast<int32_t>(
      Record(HostCall::ColumnIdByName, {table}, ScriptedHost::ColumnIdByName(table, name), TextAt(name)));
}

int32_t RecordingHost::GetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) {
  HostEvent event;
  event.call = HostCall::GetValue;
  event.args = {table, row, column};
  if (value != nullptr) event.record = CopyRecord(value);
  event.answer = ScriptedHost::GetValue(table, row, column, value);
  if (value != nullptr) {
    // The type is read after the call. A text is noted whatever the answer, but a number only on a
    // non-zero answer, since otherwise the field may still hold what the caller left there.
    switch (value->type) {
      case COL_TEXT: event.value = TextAt(value->text); break;
      case COL_INT: if (event.answer != 0) event.value = std::to_string(value->intValue); break;
      case COL_INT64: if (event.answer != 0) event.value = std::to_string(value->int64Value); break;
      default: break;
    }
  }
  events_.push_back(std::move(event));
  return static_cast<int32_t>(events_.back().answer);
}

int32_t RecordingHost::SetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) {
  HostEvent event;
  event.call = HostCall::SetValue;
  event.args = {table, row, column};
  if (value != nullptr) {
    event.record = CopyRecord(value);
    // The stored value goes to text, numbers in decimal. Other types leave text empty and show
    // only in the record copy.
    switch (value->type) {
      case COL_TEXT: event.text = TextAt(value->text); break;
      case COL_INT: event.text = std::to_string(value->intValue); break;
      case COL_INT64: event.text = std::to_string(value->int64Value); break;
      default: break;
    }
  }
  event.answer = ScriptedHost::SetValue(table, row, column, value);
  events_.push_back(std::move(event));
  return static_cast<int32_t>(events_.back().answer);
}

int32_t RecordingHost::LockTable(int32_t table, int32_t row, int32_t mode) {
  return static_cast<int32_t>(
      Record(HostCall::LockTable, {table, row, mode}, ScriptedHost::LockTable(table, row, mode)));
}

int32_t RecordingHost::UnlockTable(int32_t table, int32_t row, int32_t mode) {
  return static_cast<int32_t>(
      Record(HostCall::UnlockTable, {table, row, mode}, ScriptedHost::UnlockTable(table, row, mode)));
}

}  // namespace wendax
