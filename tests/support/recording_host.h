// The scripted profile host with a record of every call it receives, in
// order, for tests that look at what the plug-in told or asked the host.
// Answers are the scripted host's (support/scripted_host.h); recording
// changes none of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/scripted_host.h"

namespace wendax {

// The kind of one recorded call.
enum class HostCall {
  Message,  // SendHostMessage; HostEvent::id holds the message id
  GetPluginId,
  GetPluginInstance,
  ReportStatus,
  FindEntry,
  RowIdAt,
  ColumnType,
  RowCount,
  ColumnIdByName,
  GetValue,
  SetValue,
  LockTable,
  UnlockTable,
};

// One call as the host received it.
struct HostEvent {
  HostCall call = HostCall::Message;
  int32_t id = 0;             // message id (messages only)
  uint16_t size = 0;          // record size (messages only)
  // Numeric arguments in order: p1 and p2 of a message (0 when the record is
  // too short to carry them); the integer arguments of an operation.
  std::vector<intptr_t> args;
  std::string text;           // text handed in: log line, box text, action
                              // label, setting or column name, the text a
                              // SetValue stores
  std::string value;          // text handed back or stored: profile texts,
                              // version text, setting value, GetValue text
  std::vector<uint8_t> record;   // copy of the record p1 or the value argument
                                 // points to (IconRecord, ActionRecord,
                                 // SettingRecord, the owner-window words,
                                 // ValueRecord as handed in)
  std::vector<uint8_t> message;  // copy of the HostMessage (its size, at most
                                 // sizeof(HostMessage))
  intptr_t answer = 0;
};

class RecordingHost : public ScriptedHost {
 public:
  RecordingHost();
  ~RecordingHost() override;

  const std::vector<HostEvent>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  // The recorded messages with that id, in order.
  std::vector<HostEvent> Messages(int32_t id) const;
  // The texts (HostEvent::text) of the recorded messages with that id.
  std::vector<std::string> MessageTexts(int32_t id) const;
  // The positions in Events() of the messages with that id.
  std::vector<size_t> Positions(int32_t id) const;

  int32_t GetPluginId() override;
  intptr_t GetPluginInstance() override;
  void ReportStatus(int32_t status) override;
  intptr_t SendHostMessage(HostMessage* message) override;
  int32_t FindEntry(int32_t table, int32_t id) override;
  int32_t RowIdAt(int32_t table, int32_t index) override;
  int32_t ColumnType(int32_t table, int32_t column) override;
  int32_t RowCount(int32_t table) override;
  int32_t ColumnIdByName(int32_t table, const char* name) override;
  int32_t GetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) override;
  int32_t SetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) override;
  int32_t LockTable(int32_t table, int32_t row, int32_t mode) override;
  int32_t UnlockTable(int32_t table, int32_t row, int32_t mode) override;

 private:
  intptr_t Record(HostCall call, std::vector<intptr_t> args, intptr_t answer,
                  std::string text = std::string());

  std::vector<HostEvent> events_;
};

}  // namespace wendax
