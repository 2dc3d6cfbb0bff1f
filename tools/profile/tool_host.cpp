/*
 * Stands between a run and the profile host, passing messages and cell writes on while it watches
 * those of the table chosen with KeepRowsBefore. Added rows and changed cells go into kept_, and
 * written rows advance the progress line. Questions reach the console at once or, while deferred,
 * are answered yes and queued until AskDeferred puts them.
 */
#include "profile/tool_host.h"

#include <utility>

#include "terminal/translation.h"
#include "text/cp1250.h"
#include "wendax_version.h"

namespace wendax {

namespace {

// The messenger version the documents name: the profile host's, as there is
// no messenger.
constexpr char kMessengerVersion[] = "1.0.0";

}  // namespace

ToolHost::ToolHost(Console& console, AnswerPolicy policy) : console_(console), policy_(policy) {
  PluginIdentity identity = Identity();
  identity.version = kWendaxVersion;
  identity.hostVersion = kMessengerVersion;
  SetIdentity(std::move(identity));
}

intptr_t ToolHost::SendHostMessage(HostMessage* message) {
  const int32_t id = message != nullptr ? ReadMessage(*message).id : 0;
  if (id == HM_SAVE_SETTINGS) return 1;
  const intptr_t answer = ProfileHost::SendHostMessage(message);
  const TableKind* kept = TableKinds().Find(keptTable_);
  if (kept == nullptr || !kept->Keyed()) return answer;
  // The new row's id is known only from the host's answer; -1 means there is none to note.
  if (id == kept->addRowMessage && answer != -1) kept_.NoteAdded(static_cast<int32_t>(answer));
  if (id == kept->rowWrittenMessage) {
    console_.CountProgress(Fill(Tr("importing {1}"), {Tr(kept->label)}), ++contactsDone_, expectedContacts_);
  }
  return answer;
}

int32_t ToolHost::SetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) {
  std::string before;
  DataTable* data = table == keptTable_ ? Table(table) : nullptr;
  const int32_t position = data != nullptr ? FindEntry(table, row) : -1;
  // A row that is not found gives a position Writes refuses, and the value is then set without
  // tracking.
  if (data == nullptr || !kept_.Writes(*data, position, column, before)) {
    return ProfileHost::SetValue(table, row, column, value);
  }
  const int32_t answer = ProfileHost::SetValue(table, row, column, value);
  // Told even when the write failed: the bytes are then unchanged and nothing is kept.
  kept_.Wrote(*data, position, column, std::move(before));
  return answer;
}

intptr_t ToolHost::Ask(const std::string& question) {
  if (deferring_) {
    deferred_.push_back(question);
    return 1;
  }
  return console_.Ask(question, policy_) ? 1 : 0;
}

bool ToolHost::AskDeferred() {
  for (const std::string& question : deferred_) {
    // The first no ends it, and the remaining questions are not shown.
    if (!console_.Ask(question, policy_)) return false;
  }
  return true;
}

void ToolHost::Show(int32_t id, const std::string& text) {
  if (id == HM_LOG) {
    console_.Log(text);
  } else {
    console_.Error(Cp1250ToUtf8(PluginText(text)));
  }
}

}  // namespace wendax
