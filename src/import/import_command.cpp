/*
 * Puts the open dialog in front of the import: it asks the host for the owner window and the
 * remembered directory, shows the dialog, then stores the new directory and passes the path to
 * ImportDocument. RunShowingFailures wraps the whole run, dialog included.
 */
#include "import/import_command.h"

#include <cstdint>
#include <string>

#include "import/exchange_reader.h"
#include "import/import_texts.h"
#include "platform/platform.h"
#include "text/cp1250.h"
#include "host_interface/command_support.h"
#include "host_interface/host_control.h"

namespace wendax {

namespace {

constexpr size_t kFileBufferSize = 260;

// The open dialog's flags: path must exist, keep the current directory.
constexpr uint32_t kOpenDialogFlags = 0x808;

void RunImportCommand(HostControl& host) {
  const intptr_t owner = AskOwnerWindow(host);
  const std::string initialDir = ReadRememberedDirectory(host);

  // The size is counted in wide characters for the dialog, but the path comes back as UTF-8, so
  // the buffer is larger by the bytes one such character may need.
  char fileName[platform::kUtf8BytesPerWideCharacter * kFileBufferSize] = {};
  platform::FileDialogSettings dialog;
  dialog.ownerWindow = static_cast<uintptr_t>(owner);
  dialog.filter = "*.xml\0*.xml\0";  // the literal's own NUL ends the list
  dialog.fileBuffer = fileName;
  dialog.fileBufferSize = kFileBufferSize;
  dialog.fileBufferBytes = sizeof fileName;
  dialog.initialDir = initialDir.c_str();
  // The title needs a named string, since dialog holds only a pointer into it.
  const std::string title = Cp1250ToUtf8(import_texts::kDialogTitle.view());
  dialog.title = title.c_str();
  dialog.flags = kOpenDialogFlags;
  dialog.defaultExt = "";
  if (!platform::ShowFileDialog(platform::FileDialogKind::Open, dialog)) return;

  const std::string path = BufferText(fileName, sizeof fileName);
  StoreRememberedDirectory(host, path);

  ImportDocument(host, path);
}

}  // namespace

void ImportCommand(HostControl& host) {
  RunShowingFailures(host, import_texts::kErrorPrefix, [&host] { RunImportCommand(host); });
}

}  // namespace wendax
