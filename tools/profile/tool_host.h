// The host behind the wendax tool: the profile host over a profile's table
// files, with the terminal for its questions and log lines.
//
// The profile host answers HM_SAVE_SETTINGS by saving the settings file at
// once; the tool does not let a run touch the profile's files. It answers
// the request without saving, and the command saves, with a backup, only
// when the run has finished and a dry run was not asked for. What the run
// did comes back from the import itself (ImportResult). Contact
// notifications advance a progress line (done / total, percent, time left).
// The documents it helps to write give the build's version as the plug-in's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/profile_host.h"
#include "profile/table_snapshot.h"
#include "terminal/console.h"

namespace wendax {

class ToolHost : public ProfileHost {
 public:
  // Questions go to console.Ask under policy (answered yes without asking
  // when an option says so), log lines to console.Log, error boxes to
  // console.Error. The console must outlive the host.
  ToolHost(Console& console, AnswerPolicy policy);

  // Answers as the profile host does, except that HM_SAVE_SETTINGS saves
  // nothing (answered 1), and that the kept keyed table's rows written
  // (HM_CONTACT_CHANGED for contacts) advance the progress line.
  intptr_t SendHostMessage(HostMessage* message) override;
  // Sets the value as the profile host does; a write to the table whose
  // changes are kept (KeepRowsBefore) is told to them.
  int32_t SetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) override;

  // From now on the writes to table and the rows added to it are kept
  // (RowsBefore): what the report of an import compares.
  void KeepRowsBefore(int32_t table) { keptTable_ = table; }
  RowsBefore& KeptRows() { return kept_; }

  // The number of contacts the import is expected to report, for the
  // progress line's total.
  void ExpectContacts(size_t count) { expectedContacts_ = count; }

  // From now on every question is answered yes without being shown, and
  // kept (Windows-1250), so that the command can show what the answers lead
  // to before it puts them to the user (AskDeferred).
  void DeferQuestions() { deferring_ = true; }
  // Puts the kept questions to the console in their order (answered by the
  // host's policy). True when every one is answered yes.
  bool AskDeferred();

 protected:
  intptr_t Ask(const std::string& question) override;
  void Show(int32_t id, const std::string& text) override;

 private:
  Console& console_;
  AnswerPolicy policy_;
  size_t contactsDone_ = 0;
  size_t expectedContacts_ = 0;
  bool deferring_ = false;
  std::vector<std::string> deferred_;
  int32_t keptTable_ = -1;
  RowsBefore kept_;
};

}  // namespace wendax
