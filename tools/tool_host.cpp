#include "tool_host.h"

#include <cstddef>
#include <string>

#include "text/cp1250.h"
#include "wendax_version.h"

namespace wendax {

namespace {

// The message id of a record long enough to carry one, else 0.
int32_t MessageId(const HostMessage* message) {
  return message != nullptr && message->size >= offsetof(HostMessage, reserved) ? message->id : 0;
}

// The messenger version the documents name: the stand-in's, as there is no
// messenger.
constexpr char kMessengerVersion[] = "1.0.0";

}  // namespace

ToolHost::ToolHost(Console& console, const std::string& yesBy) : console_(console) {
  SetVersions(kWendaxVersion, kMessengerVersion);
  SetQuestionHandler([this, yesBy](const std::string& text) -> intptr_t {
    return console_.Ask(text, yesBy) ? 1 : 0;
  });
  SetDisplayHandler([this](int32_t id, const std::string& text) {
    if (id == HM_LOG) {
      console_.Log(text);
    } else {
      console_.Error(Cp1250ToUtf8(text));
    }
  });
}

intptr_t ToolHost::SendHostMessage(HostMessage* message) {
  const int32_t id = MessageId(message);
  if (id == HM_SAVE_SETTINGS) {
    ++saveRequests_;
    return 1;
  }
  const intptr_t answer = HostStandIn::SendHostMessage(message);
  if (id == HM_LOG && !Events().empty()) lastLog_ = Events().back().text;
  if (id == HM_CONTACT_CHANGED) {
    changedContacts_.push_back(static_cast<int32_t>(message->size >= kHostMessageNoP2Size ? message->p1 : -1));
    console_.CountProgress("importing contacts", changedContacts_.size(), expectedContacts_);
    ClearEvents();
  }
  return answer;
}

}  // namespace wendax
