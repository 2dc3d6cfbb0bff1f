#include "plugin/action_dispatch.h"

#include "export/export_command.h"
#include "import/import_command.h"
#include "host_interface/host_control.h"
#include "plugin/scramble_key.h"

namespace wendax {

namespace {

// Notification code of an action that the user used.
constexpr int32_t kActionUsed = 1;

// The contacts selected in the host's contact list, in the host's order,
// repeated ids included; empty when the count is 0 or below.
SelectionList SelectedContacts(HostControl& host) {
  SelectionList selection;
  const int32_t count = static_cast<int32_t>(HostSend(host, HM_SELECTED_COUNT, 0, 0));
  for (int32_t index = 0; index < count; ++index) {
    selection.push_back(static_cast<int32_t>(HostSend(host, HM_SELECTED_CONTACT, index, 0)));
  }
  return selection;
}

}  // namespace

void DispatchAction(const ActionEvent* event) {
  if (event == nullptr || event->code != kActionUsed) return;
  // The process's host and the environment's key are read here, and handed
  // to the command.
  HostControl* host = Host();
  if (host == nullptr) return;
  switch (event->actionId) {
    case ACTION_EXPORT_SETTINGS:
      ExportAll(*host, ScrambleKeyFromEnvironment(), TABLE_SETTINGS, "");
      break;
    case ACTION_EXPORT_CONTACTS:
      ExportAll(*host, ScrambleKeyFromEnvironment(), TABLE_CONTACTS, "");
      break;
    case ACTION_IMPORT:
      ImportCommand(*host);
      break;
    case ACTION_EXPORT_SELECTED:
      ExportTable(*host, ScrambleKeyFromEnvironment(), TABLE_CONTACTS, SelectedContacts(*host), "");
      break;
    default:
      break;
  }
}

}  // namespace wendax
