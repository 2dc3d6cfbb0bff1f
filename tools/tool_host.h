// The host behind the wendax tool: the host stand-in over a profile's table
// files, with the terminal for its questions and log lines.
//
// The stand-in answers HM_SAVE_SETTINGS by saving the settings file at once;
// the tool does not let a run touch the profile's files. It keeps the
// request instead and saves, with a backup, only when the run has finished
// and a dry run was not asked for. Contact notifications advance a progress
// line (done / total, percent, time left). The documents it helps to write
// give the build's version as the plug-in's. The stand-in's record of calls is emptied after every contact, so
// that a long import does not keep millions of lookups; what the tool needs
// of it is kept here instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "host/host_standin.h"

namespace wendax {

class ToolHost : public HostStandIn {
 public:
  // Questions go to console.Ask (answered yes without asking when yesBy
  // names the option that says so), log lines to console.Log, error boxes to
  // console.Error. The console must outlive the host.
  ToolHost(Console& console, const std::string& yesBy);

  // Answers as the stand-in does, except that HM_SAVE_SETTINGS saves nothing
  // (it is counted and answered 1).
  intptr_t SendHostMessage(HostMessage* message) override;

  // The number of contacts the import is expected to report, for the
  // progress line's total.
  void ExpectContacts(size_t count) { expectedContacts_ = count; }

  // Number of HM_SAVE_SETTINGS requests received.
  int32_t SaveRequests() const { return saveRequests_; }

  // The row ids of the HM_CONTACT_CHANGED notifications, in order.
  const std::vector<int32_t>& ChangedContacts() const { return changedContacts_; }
  // The last HM_LOG line (Windows-1250), empty before the first.
  const std::string& LastLog() const { return lastLog_; }

 private:
  Console& console_;
  int32_t saveRequests_ = 0;
  std::vector<int32_t> changedContacts_;
  size_t expectedContacts_ = 0;
  std::string lastLog_;
};

// Makes host the process's host (Host()) for the life of the scope, and puts
// the previous one back afterwards.
class HostScope {
 public:
  explicit HostScope(HostControl* host) : previous_(Host()) { SetHost(host); }
  ~HostScope() { SetHost(previous_); }
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;

 private:
  HostControl* previous_;
};

}  // namespace wendax
