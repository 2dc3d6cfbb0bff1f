// The import command behind the action "Importuj": lets the user choose an
// exchange document in the open dialog, remembers its directory in the host
// setting "Wendax_dir" and imports it, showing any failure in the host's
// error box.
#pragma once

#include "host_interface/host_control.h"

namespace wendax {

// Runs one import. A cancelled dialog stores, imports and shows nothing.
// Otherwise the chosen file's directory is stored (HM_SETTING_SET, then
// HM_CONFIG_WRITTEN) before the import runs, so it stays remembered whatever
// the import does. Never raises: a failure of the run ends in one
// HM_ERROR_BOX "Wystąpił błąd podczas importowania:\r\n\r\n" followed by its
// text (the reader's own text, or a short text of this command for memory
// exhaustion and for any other failure), and the command returns normally.
// Talks to host throughout. Keeps nothing between uses.
void ImportCommand(HostControl& host);

}  // namespace wendax
