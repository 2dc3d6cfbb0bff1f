// A host of our own for the plug-in: it keeps the settings and contacts
// tables in memory, loads and saves them as the profile's binary table files,
// and answers every operation and message the plug-in uses the way the real
// messenger does, so that the tests and the command-line tool can drive the
// plug-in's commands without it. Every call it receives is recorded in order.
//
// Texts it hands out (profile name and directory, GetValue texts) are owned
// by the stand-in: the profile texts live until they are set anew, a GetValue
// text until the next GetValue. It is used on one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "host_interface/host_control.h"
#include "tables/binary_table_file.h"
#include "tables/data_table.h"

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

// One call as the stand-in received it.
struct HostEvent {
  HostCall call = HostCall::Message;
  int32_t id = 0;             // message id (messages only)
  uint16_t size = 0;          // record size (messages only)
  // Numeric arguments in order: p1 and p2 of a message (0 when the record is
  // too short to carry them); the integer arguments of an operation.
  std::vector<intptr_t> args;
  std::string text;           // text handed in: log line, box text, action
                              // label, setting or column name, SetValue text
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

class HostStandIn : public HostControl {
 public:
  // Answers a question box; non-zero means yes.
  using QuestionHandler = std::function<intptr_t(const std::string& text)>;
  // Sees every text shown to the user: log lines (HM_LOG) and error boxes
  // (HM_ERROR_BOX), with the message id.
  using DisplayHandler = std::function<void(int32_t id, const std::string& text)>;

  // Empty tables, no profile directory, empty scramble key, no selection,
  // question boxes answered 1.
  HostStandIn();
  virtual ~HostStandIn();
  HostStandIn(const HostStandIn&) = delete;
  HostStandIn& operator=(const HostStandIn&) = delete;

  // ---- Configuration ---------------------------------------------------------

  // The profile's name and directory. The directory gets the platform's
  // separator appended when it lacks one (an empty directory stays empty:
  // then there is no profile on disk and nothing is loaded or saved).
  void SetProfile(const std::string& name, const std::string& directory);
  const std::string& ProfileName() const { return profileName_; }
  const std::string& ProfileDir() const { return profileDir_; }

  // The key of the scrambled text columns of the profile's table files. It is
  // kept, handed to the tables, and never shown or logged.
  void SetScrambleKey(const std::string& key);

  // The plug-in id (GetPluginId), the reference HM_PLUGIN_REF gives for it,
  // and the module handle (GetPluginInstance).
  void SetPluginIdentity(int32_t pluginId, intptr_t pluginRef, intptr_t instance);
  // The texts of HM_VERSION_TEXT for the plug-in and for the host.
  void SetVersions(const std::string& plugin, const std::string& host);
  // The answer of HM_OWNER_WINDOW.
  void SetOwnerWindow(intptr_t window) { ownerWindow_ = window; }
  // The contacts selected in the contact list (flagged row ids, in order).
  void SetSelection(std::vector<int32_t> rowIds) { selection_ = std::move(rowIds); }
  // When set, HM_CONTACT_ADD adds nothing and answers -1.
  void SetContactAddFails(bool fails) { contactAddFails_ = fails; }

  // Question boxes take the queued answers first, one each; then the handler
  // when one is set, else the default answer.
  void QueueAnswers(const std::vector<intptr_t>& answers);
  void SetDefaultAnswer(intptr_t answer) { defaultAnswer_ = answer; }
  void SetQuestionHandler(QuestionHandler handler) { questionHandler_ = std::move(handler); }
  void SetDisplayHandler(DisplayHandler handler) { displayHandler_ = std::move(handler); }

  // The stored plug-in settings (HM_SETTING_SET / HM_SETTING_GET); an unknown
  // name reads as the empty text.
  std::string Setting(const std::string& name) const;
  void SetSetting(const std::string& name, const std::string& value);

  // ---- Tables ---------------------------------------------------------------

  // TABLE_SETTINGS or TABLE_CONTACTS; null for any other number.
  DataTable* Table(int32_t table);
  // The file of the table in the profile directory ("cfg.dtb", "cnt.dtb");
  // empty without a profile directory or for another number.
  std::string TablePath(int32_t table) const;

  // Loads the table from its file with the scramble key (columns of the file
  // merged into the table's). A missing or unreadable file leaves the table
  // without rows and answers the table file's result code (1 or 2). The
  // settings table always ends with its one row, as the host keeps it. 1
  // without a profile directory or for another number; 0 on success.
  int32_t LoadTable(int32_t table);
  // Saves the table to its file with the scramble key; the old file stays
  // when the save fails. whenSaveFails decides when the new file cannot
  // replace the old one (without it: Abort, the new file is kept beside the
  // old one). 0 on success, else the table file's result code; 1 without a
  // profile directory or for another number.
  int32_t SaveTable(int32_t table, const SaveFailureDecision& whenSaveFails = SaveFailureDecision());
  // The system's reason of the last load or save that failed on the file
  // (full disk, read-only file system, ...); empty after one that worked or
  // failed for another reason.
  const std::error_code& FileError() const { return fileError_; }

  // Nesting depth of LockTable on the table (0 when free).
  int32_t LockDepth(int32_t table) const;

  // ---- Record -----------------------------------------------------------------

  const std::vector<HostEvent>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  // The recorded messages with that id, in order.
  std::vector<HostEvent> Messages(int32_t id) const;
  // The texts (HostEvent::text) of the recorded messages with that id.
  std::vector<std::string> MessageTexts(int32_t id) const;

  // ---- HostControl --------------------------------------------------------------

  int32_t GetPluginId() override;
  intptr_t GetPluginInstance() override;
  void ReportStatus(int32_t status) override;
  // Answers a message; a record too short for a parameter the message needs,
  // or a null pointer where a record or text is needed, is answered 0.
  intptr_t SendHostMessage(HostMessage* message) override;
  // The row's position for a flagged row id (-1 when no row has it); any
  // other value, a column id in particular, comes back unchanged.
  int32_t FindEntry(int32_t table, int32_t id) override;
  // The flagged id of the row at index; -1 out of range.
  int32_t RowIdAt(int32_t table, int32_t index) override;
  // The column's full type word; -1 when the table has no such column.
  int32_t ColumnType(int32_t table, int32_t column) override;
  int32_t RowCount(int32_t table) override;
  // The id of the column with that name; -1 for none.
  int32_t ColumnIdByName(int32_t table, const char* name) override;
  // Hands out the cell: type 1 as text (COL_TEXT and COL_STRING their text,
  // COL_INT and COL_INT64 decimal, other kinds the empty text), into the
  // record's buffer when it brings one with a size above 0 (cut and always
  // terminated), else as a pointer valid until the next GetValue; type 0 and
  // 3 as numbers (texts read as decimal). Answers 1, or 0 (with the empty
  // text for type 1) when the row or column does not exist or the type is
  // another.
  int32_t GetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) override;
  // Stores the value (type 1 text, 0 int, 3 int64) converted into the
  // column's kind: COL_INT and COL_INT64 read a text as decimal (blanks, one
  // sign, digits up to the first other character), COL_TEXT and COL_STRING
  // take the text or the decimal of a number, COL_BINARY the bytes of the
  // text. Answers 1, or 0 when nothing was stored (no such row or column,
  // another kind, a null record).
  int32_t SetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) override;
  // Counted per table; answer 1, or 0 for an unknown table (and for an
  // UnlockTable without a LockTable).
  int32_t LockTable(int32_t table, int32_t row, int32_t mode) override;
  int32_t UnlockTable(int32_t table, int32_t row, int32_t mode) override;

 private:
  // Loads (LoadMerged) or saves the table's file with the scramble key.
  int32_t MoveTable(int32_t table, bool save, const SaveFailureDecision& whenSaveFails);
  // The position of a row argument in table, as DataTable::GetRowIndex
  // gives it (a flagged row id: its position or -1; anything else
  // unchanged), found through an index from row id to position, as a host
  // finds its rows at once. The index is checked on every use and rebuilt
  // when it no longer fits the table.
  int32_t RowPosition(int32_t table, int32_t row);
  intptr_t Answer(HostEvent& event, const HostMessage& message);
  intptr_t AnswerSetting(HostEvent& event, bool store);
  intptr_t AnswerVersion(HostEvent& event, intptr_t ref, char* buffer);
  intptr_t AskQuestion(const std::string& text);
  void Display(int32_t id, const std::string& text);
  intptr_t Record(HostEvent event);
  intptr_t RecordCall(HostCall call, std::vector<intptr_t> args, intptr_t answer,
                      std::string text = std::string());

  DataTable settings_;
  DataTable contacts_;
  std::string profileName_;
  std::string profileDir_;
  std::string scrambleKey_;
  int32_t pluginId_ = 1;
  intptr_t pluginRef_ = 1001;
  intptr_t instance_ = 0x10000000;
  std::string pluginVersion_ = "1.0.0";
  std::string hostVersion_ = "1.0.0";
  intptr_t ownerWindow_ = 0;
  std::vector<int32_t> selection_;
  bool contactAddFails_ = false;
  std::deque<intptr_t> answers_;
  intptr_t defaultAnswer_ = 1;
  QuestionHandler questionHandler_;
  DisplayHandler displayHandler_;
  std::map<std::string, std::string> settingStore_;
  int32_t lockDepth_[2] = {0, 0};
  std::error_code fileError_;  // reason of the last failed load or save
  std::string valueText_;  // the last GetValue text handed out
  std::unordered_map<int32_t, int32_t> rowIndex_[2];  // row id -> position, per table
  std::vector<HostEvent> events_;
};

}  // namespace wendax
