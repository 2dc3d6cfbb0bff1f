// The profile host with a script for what lies beyond the profile: the
// person's answers to question boxes, the texts shown to them, the owner
// window, the contact list's selection, the plug-in's identity, and a
// contact list that refuses new contacts. Everything else is answered by the
// profile host (host/profile_host.h) as it stands.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/profile_host.h"

namespace wendax {

class ScriptedHost : public ProfileHost {
 public:
  // Answers a question box; non-zero means yes.
  using QuestionHandler = std::function<intptr_t(const std::string& text)>;
  // Sees every text shown to the user: log lines (HM_LOG) and error boxes
  // (HM_ERROR_BOX), with the message id.
  using DisplayHandler = std::function<void(int32_t id, const std::string& text)>;

  // As the profile host: question boxes answered 1, no window, nothing
  // selected, the profile host's identity.
  ScriptedHost();
  ~ScriptedHost() override;

  // The plug-in id (GetPluginId), the reference HM_PLUGIN_REF gives for it,
  // and the module handle (GetPluginInstance).
  void SetPluginIdentity(int32_t pluginId, intptr_t pluginRef, intptr_t instance);
  // The texts of HM_VERSION_TEXT for the plug-in and for the host.
  void SetVersions(const std::string& plugin, const std::string& host);
  // The answer of HM_OWNER_WINDOW.
  void SetOwnerWindow(intptr_t window) { ownerWindow_ = window; }
  // The contacts selected in the contact list (flagged row ids, in order),
  // for HM_SELECTED_COUNT and HM_SELECTED_CONTACT.
  void SetSelection(std::vector<int32_t> rowIds) { selection_ = std::move(rowIds); }
  // When set, HM_CONTACT_ADD adds nothing and answers -1.
  void SetContactAddFails(bool fails) { contactAddFails_ = fails; }

  // Question boxes take the queued answers first, one each; then the handler
  // when one is set, else the default answer.
  void QueueAnswers(const std::vector<intptr_t>& answers);
  void SetDefaultAnswer(intptr_t answer) { defaultAnswer_ = answer; }
  void SetQuestionHandler(QuestionHandler handler) { questionHandler_ = std::move(handler); }
  void SetDisplayHandler(DisplayHandler handler) { displayHandler_ = std::move(handler); }

  // The scripted messages (HM_OWNER_WINDOW, HM_SELECTED_COUNT,
  // HM_SELECTED_CONTACT, a refused HM_CONTACT_ADD); the profile host's
  // answers for all others.
  intptr_t SendHostMessage(HostMessage* message) override;

 protected:
  intptr_t Ask(const std::string& question) override;
  void Show(int32_t id, const std::string& text) override;

 private:
  intptr_t ownerWindow_ = 0;
  std::vector<int32_t> selection_;
  bool contactAddFails_ = false;
  std::deque<intptr_t> answers_;
  intptr_t defaultAnswer_ = 1;
  QuestionHandler questionHandler_;
  DisplayHandler displayHandler_;
};

}  // namespace wendax
