// The entry point: the fixed answers to the host's queries, the keeping of the
// host object and the registration of the plug-in's icons and actions.
#include "plugin/entry.h"

#include <cstring>

#include "plugin/action_dispatch.h"
#include "plugin/plugin_texts.h"
#include "host_interface/host_control.h"

namespace wendax {

namespace {

// Icon resources of the library; each number is also the host's icon id.
enum : int32_t { ICON_GROUP = 17000, ICON_IMPORT = 17001, ICON_EXPORT = 17002 };

// Where the group goes in the host's interface.
constexpr int32_t kHostParentGroup = 11;
constexpr int32_t kActionKind = 863;
constexpr int32_t kGroupFlags = 0x10;

// Identification texts; they must outlive every call, so they are static.
const char kIdName[] = "WENDAX";
const char kIdSignature[] = "W98";
const char kIdTitle[] = "Wendax";

struct ActionEntry {
  int32_t id;
  const char* label;
  int32_t icon;
};

const ActionEntry kActions[] = {
    {ACTION_IMPORT, plugin_texts::kImport, ICON_IMPORT},
    {ACTION_EXPORT_SETTINGS, plugin_texts::kExportSettings, ICON_EXPORT},
    {ACTION_EXPORT_CONTACTS, plugin_texts::kExportContacts, ICON_EXPORT},
    {ACTION_EXPORT_SELECTED, plugin_texts::kExportSelected, ICON_EXPORT},
};

void RegisterIcon(HostControl& host, int32_t icon) {
  IconRecord record;
  std::memset(&record, 0, sizeof record);
  record.size = sizeof(IconRecord);
  record.iconId = icon;
  record.one1 = 1;
  record.zero1 = 0;
  record.one2 = 1;
  record.module = host.GetPluginInstance();
  record.resource = icon;
  HostSend(host, HM_ICON_REGISTER, reinterpret_cast<intptr_t>(&record), 0);
}

void InsertAction(HostControl& host, int32_t id, int32_t parent, int32_t flags, const char* label, int32_t icon) {
  ActionRecord record;
  std::memset(&record, 0, sizeof record);
  record.size = sizeof(ActionRecord);
  record.id = id;
  record.parent = parent;
  record.minusTwo = -2;
  record.minusOne = -1;
  record.kind = kActionKind;
  record.flags = flags;
  record.minusOne2 = -1;
  record.label = label;
  record.icon = icon;
  HostSend(host, HM_ACTION_INSERT, reinterpret_cast<intptr_t>(&record), 0);
}

// Registers the icons, then the group, then its actions; the host's answers
// are not looked at. Without a host object there is no one to tell.
void PrepareInterface() {
  HostControl* host = Host();
  if (host == nullptr) return;
  const int32_t icons[] = {ICON_GROUP, ICON_EXPORT, ICON_IMPORT};
  for (int32_t icon : icons) RegisterIcon(*host, icon);
  InsertAction(*host, ACTION_GROUP, kHostParentGroup, kGroupFlags, kIdTitle, ICON_GROUP);
  for (const ActionEntry& action : kActions) {
    InsertAction(*host, action.id, ACTION_GROUP, 0, action.label, action.icon);
  }
}

intptr_t TextAnswer(const char* text) { return reinterpret_cast<intptr_t>(text); }

// The fixed answer to id; false when the id is not one the plug-in knows.
bool FixedAnswer(int32_t id, intptr_t& answer) {
  switch (id) {
    case MSG_INIT:
    case MSG_DEINIT:
    case MSG_STARTUP_NOTICE:
    case MSG_PREPARE_UI:
    case MSG_UI_NOTICE_1:
    case MSG_UI_NOTICE_2: answer = 1; return true;
    case MSG_STARTUP_QUERY: answer = 2; return true;
    case MSG_ACTION:
    case MSG_ID_UNUSED_1:
    case MSG_ID_UNUSED_2:
    case MSG_ID_UNUSED_3: answer = 0; return true;
    case MSG_ID_NUMBER: answer = 17; return true;
    case MSG_ID_KIND: answer = 24; return true;
    case MSG_ID_NAME: answer = TextAnswer(kIdName); return true;
    case MSG_ID_SIGNATURE: answer = TextAnswer(kIdSignature); return true;
    case MSG_ID_TITLE: answer = TextAnswer(kIdTitle); return true;
    default: answer = 0; return false;
  }
}

// Does what the message asks besides answering it.
void Act(const HostMessage& message, bool known) {
  const bool hasP1 = message.size >= kHostMessageFullSize;
  switch (message.id) {
    case MSG_INIT:
      if (hasP1) SetHost(reinterpret_cast<HostControl*>(message.p1));
      break;
    case MSG_PREPARE_UI:
      PrepareInterface();
      break;
    case MSG_ACTION:
      if (hasP1 && message.p1 != 0) DispatchAction(reinterpret_cast<const ActionEvent*>(message.p1));
      break;
    default:
      if (!known && Host() != nullptr) Host()->ReportStatus(1);
      break;
  }
}

}  // namespace

extern "C" intptr_t WENDAX_STDCALL IMessageProc(HostMessage* message) {
  if (message == nullptr) return 0;
  intptr_t answer = 0;
  try {
    const bool known = FixedAnswer(message->id, answer);
    Act(*message, known);
  } catch (...) {
    // The host cannot take a failure of ours: it keeps the usual answer.
  }
  return answer;
}

}  // namespace wendax
