// The profile host: a host of our own for the plug-in's commands, over the
// tables of one profile directory. The wendax tool runs the export and the
// import on it; the tests wrap it in a scripted and recording host of their
// own (tests/support).
//
// Contract:
// - It keeps the settings and contacts tables in memory. LoadTable and
//   SaveTable move them from and to the profile's table files ("cfg.dtb",
//   "cnt.dtb"); nothing else touches the disk, apart from HM_SAVE_SETTINGS,
//   which saves the settings file as the messenger does.
// - It answers every operation and message the plug-in uses the way the
//   messenger does (see the operations below). It records nothing: the cost
//   of a call is that of its answer, and finding a row by its flagged id goes
//   through an index from row id to position, not a scan.
// - Texts it hands out (profile name and directory, GetValue texts) are its
//   own: the profile texts live until they are set anew, a GetValue text
//   until the next GetValue.
// - It has no person, no window and no contact list: questions are answered
//   yes, shown texts go nowhere, the owner window is 0 and nothing is
//   selected. A host that has them (the tool's terminal, a test's script)
//   derives from this one and overrides Ask and Show, or answers those
//   messages itself before handing the rest on.
// - One thread; not copyable.
//
// A run of the plug-in's import on it, as the tool and the benchmarks do it:
//   ProfileHost host;
//   host.SetProfile("jan", directory);
//   host.SetScrambleKey(key);
//   host.LoadTable(TABLE_CONTACTS);
//   const ImportResult result = ImportDocument(host, documentPath);
//   host.SaveTable(TABLE_CONTACTS);
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "exchange/table_kinds.h"
#include "host_interface/host_control.h"
#include "tables/binary_table_file.h"
#include "tables/data_table.h"

namespace wendax {

// A message as a host reads its record: the id when the record is long
// enough to carry one (else 0), p1 and p2 only where the record carries them
// (else 0).
struct ReceivedMessage {
  uint16_t size = 0;
  int32_t id = 0;
  intptr_t p1 = 0;
  intptr_t p2 = 0;
};

ReceivedMessage ReadMessage(const HostMessage& message);

// The plug-in as the host knows it, and the host's own version text.
struct PluginIdentity {
  int32_t id = 1;                       // GetPluginId
  intptr_t reference = 1001;            // HM_PLUGIN_REF's answer for that id
  intptr_t instance = 0x10000000;       // GetPluginInstance: the module of the icons
  std::string version = "1.0.0";        // HM_VERSION_TEXT for the reference
  std::string hostVersion = "1.0.0";    // HM_VERSION_TEXT for -1
};

class ProfileHost : public HostControl {
 public:
  // Empty tables, no profile directory, the empty scramble key.
  ProfileHost();
  virtual ~ProfileHost();
  ProfileHost(const ProfileHost&) = delete;
  ProfileHost& operator=(const ProfileHost&) = delete;

  // ---- The profile --------------------------------------------------------------

  // The profile's name (HM_PROFILE_NAME) and directory (HM_PROFILE_DIR). The
  // directory gets the platform's separator appended when it lacks one (an
  // empty directory stays empty: then there is no profile on disk and
  // nothing is loaded or saved). The directory is a path in UTF-8, as the
  // platform takes every path; HM_PROFILE_DIR answers it in Windows-1250, as
  // the messenger gives its texts (a directory that Windows-1250 cannot
  // spell, which no messenger has, as it is).
  void SetProfile(const std::string& name, const std::string& directory);
  const std::string& ProfileName() const { return profileName_; }
  const std::string& ProfileDir() const { return profileDir_; }

  // The key of the scrambled text columns of the profile's table files. It is
  // kept, handed to the tables, and never shown or logged.
  void SetScrambleKey(const std::string& key);

  // The stored plug-in settings (HM_SETTING_SET / HM_SETTING_GET); an unknown
  // name reads as the empty text.
  std::string Setting(const std::string& name) const;
  void SetSetting(const std::string& name, const std::string& value);

  // ---- Tables ---------------------------------------------------------------------

  // The host keeps one table of each kind of the registry in use when it
  // was made (TableKinds(): TABLE_SETTINGS and TABLE_CONTACTS); null for any
  // other number.
  DataTable* Table(int32_t table);
  // The file of the table in the profile directory (the kind's file name:
  // "cfg.dtb", "cnt.dtb"); empty without a profile directory or for another
  // number.
  std::string TablePath(int32_t table) const;

  // Loads the table from its file with the scramble key (columns of the file
  // merged into the table's). A missing or unreadable file leaves the table
  // without rows and answers the table file's result code (1 or 2). The
  // settings table always ends with its one row, as the messenger keeps it.
  // 1 without a profile directory or for another number; 0 on success.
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
  // After a save that was made: a step after it that failed (see
  // BinaryTableFile::Later), else empty.
  const platform::LaterFailure& SaveLater() const { return saveLater_; }

  // Nesting depth of LockTable on the table (0 when free).
  int32_t LockDepth(int32_t table) const;

  // ---- HostControl --------------------------------------------------------------------

  // The identity's id and module.
  int32_t GetPluginId() override;
  intptr_t GetPluginInstance() override;
  // Takes note of nothing.
  void ReportStatus(int32_t status) override;
  // Answers a message (see ReadMessage); a record too short for a parameter
  // the message needs, or a null pointer where a record or text is needed,
  // is answered 0:
  //   HM_LOG, HM_ERROR_BOX       Show, 1
  //   HM_QUESTION_BOX            Ask
  //   HM_PROFILE_NAME, _DIR      the profile's texts
  //   HM_SAVE_SETTINGS           SaveTable(TABLE_SETTINGS): 1 when saved, else 0
  //   HM_CONFIG_WRITTEN, HM_SETTINGS_CHANGED   1
  //   a keyed kind's rowWrittenMessage (HM_CONTACT_CHANGED)   1
  //   HM_VERSION_TEXT            the identity's texts into the 60-byte buffer
  //                              p2 (cut and terminated): 1, or the empty
  //                              text and 0 for an unknown reference
  //   HM_PLUGIN_REF              the reference for the identity's id, else 0
  //   a keyed kind's addRowMessage (HM_CONTACT_ADD)   a new row's flagged
  //                              row id in that table, -1 on failure
  //   HM_SETTING_SET, _GET       the stored settings; GET answers 1 when the
  //                              name is stored, its text cut to the capacity
  //   HM_ACTION_INSERT, HM_ICON_REGISTER   1
  //   HM_OWNER_WINDOW            0
  //   HM_SELECTED_COUNT          0
  //   HM_SELECTED_CONTACT        -1
  //   anything else              0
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
  // 3 as numbers (texts read as decimal). A row is a flagged row id or a
  // position. Answers 1, or 0 (with the empty text for type 1) when the row
  // or column does not exist or the type is another.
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

 protected:
  // The answer to a question box; non-zero means yes. This host has no one
  // to ask and lets the run go on: 1.
  virtual intptr_t Ask(const std::string& question);
  // A text shown to the user: a log line (HM_LOG) or an error box
  // (HM_ERROR_BOX), with the message id. This host shows it nowhere.
  virtual void Show(int32_t id, const std::string& text);

  // The plug-in's identity and the version texts this host answers with.
  const PluginIdentity& Identity() const { return identity_; }
  void SetIdentity(PluginIdentity identity) { identity_ = std::move(identity); }

 private:
  // Loads (LoadMerged) or saves the table's file with the scramble key.
  int32_t MoveTable(int32_t table, bool save, const SaveFailureDecision& whenSaveFails);
  // The position of a row argument in table, as DataTable::GetRowIndex
  // gives it (a flagged row id: its position or -1; anything else
  // unchanged), found through an index from row id to position. The index is
  // checked on every use and rebuilt when it no longer fits the table.
  int32_t RowPosition(int32_t table, int32_t row);
  // Takes the row the host itself has just appended at position into the
  // row index, so that a long import's new contacts are found at once.
  void NoteAppendedRow(int32_t table, int32_t position);
  intptr_t Answer(const ReceivedMessage& message);
  intptr_t AnswerSetting(const SettingRecord& record, bool store);
  intptr_t AnswerVersion(intptr_t reference, char* buffer);

  // One table of each kind, with its lock depth and row index.
  struct HostedTable {
    const TableKind* kind = nullptr;
    DataTable data;
    int32_t lockDepth = 0;
    std::unordered_map<int32_t, int32_t> rowIndex;  // row id -> position
    int32_t indexedRows = 0;  // the rows the index was made from (a prefix of the table)
    // The room a row added through the host gets for its values (what
    // the table's last rows take), guessed once per load; -1 until then.
    int64_t addedRowRoom = -1;
  };
  HostedTable* Hosted(int32_t table);
  const HostedTable* Hosted(int32_t table) const;
  // Adds an empty row to the table: its flagged row id, -1 on failure.
  intptr_t AddRow(int32_t table, HostedTable& hosted);

  std::map<int32_t, std::unique_ptr<HostedTable>> tables_;
  std::string profileName_;
  std::string profileDir_;
  std::string profileDirText_;  // profileDir_ as HM_PROFILE_DIR answers it
  std::string scrambleKey_;
  PluginIdentity identity_;
  std::map<std::string, std::string> settingStore_;
  std::error_code fileError_;  // reason of the last failed load or save
  platform::LaterFailure saveLater_;  // of the last save
  std::string valueText_;  // the last GetValue text handed out
};

}  // namespace wendax
