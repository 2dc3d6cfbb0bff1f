// The handler of MSG_ACTION: turns the use of one of the plug-in's actions
// into the export or import command that it stands for.
#pragma once

#include "host_interface/host_records.h"

namespace wendax {

// The plug-in's group and actions, as registered with the host.
enum : int32_t {
  ACTION_GROUP = 17000,            // "Wendax"
  ACTION_EXPORT_SETTINGS = 17001,  // "Exportuj ustawienia"
  ACTION_EXPORT_CONTACTS = 17002,  // "Exportuj kontakty"
  ACTION_IMPORT = 17003,           // "Importuj"
  ACTION_EXPORT_SELECTED = 17004,  // "Exportuj kontakty zaznaczone"
};

// Runs the command of the action that event names, when its notification
// code says the action was used, with the host kept from MSG_INIT (Host())
// and, for an export, the scramble key of the environment; any other event,
// a null one, and any event before a host is known, does nothing. The command runs to its end (dialogs included) before this
// returns, and shows its own failures; nothing is kept afterwards. The event
// stays the host's.
void DispatchAction(const ActionEvent* event);

}  // namespace wendax
