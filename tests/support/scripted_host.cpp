/*
 * Answers a few messages from scripted fields and passes the others to ProfileHost. Question boxes
 * and shown texts arrive through the overrides Ask and Show, which turn to the queue and the
 * handlers.
 */
#include "support/scripted_host.h"

#include <utility>

namespace wendax {

ScriptedHost::ScriptedHost() = default;
ScriptedHost::~ScriptedHost() = default;

void ScriptedHost::SetPluginIdentity(int32_t pluginId, intptr_t pluginRef, intptr_t instance) {
  // Starts from the current identity, so versions given to SetVersions earlier are kept.
  PluginIdentity identity = Identity();
  identity.id = pluginId;
  identity.reference = pluginRef;
  identity.instance = instance;
  SetIdentity(std::move(identity));
}

void ScriptedHost::SetVersions(const std::string& plugin, const std::string& host) {
  PluginIdentity identity = Identity();
  identity.version = plugin;
  identity.hostVersion = host;
  SetIdentity(std::move(identity));
}

void ScriptedHost::QueueAnswers(const std::vector<intptr_t>& answers) {
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

intptr_t ScriptedHost::SendHostMessage(HostMessage* message) {
  if (message == nullptr) return ProfileHost::SendHostMessage(message);
  const ReceivedMessage received = ReadMessage(*message);
  switch (received.id) {
    case HM_OWNER_WINDOW:
      return ownerWindow_;
    case HM_SELECTED_COUNT:
      return static_cast<intptr_t>(selection_.size());
    case HM_SELECTED_CONTACT:
      // The sign is checked before the cast, as -1 would become a huge index. With three contacts
      // selected, 0 to 2 find a row id and 3 gives -1.
      return received.p1 >= 0 && static_cast<size_t>(received.p1) < selection_.size()
                 ? selection_[static_cast<size_t>(received.p1)]
                 : -1;
    case HM_CONTACT_ADD:
      // Returning here keeps the message from the profile host, so no row is added.
      if (contactAddFails_) return -1;
      break;
    default:
      break;
  }
  return ProfileHost::SendHostMessage(message);
}

intptr_t ScriptedHost::Ask(const std::string& question) {
  if (!answers_.empty()) {
    const intptr_t answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return questionHandler_ ? questionHandler_(question) : defaultAnswer_;
}

void ScriptedHost::Show(int32_t id, const std::string& text) {
  if (displayHandler_) displayHandler_(id, text);
}

}  // namespace wendax
