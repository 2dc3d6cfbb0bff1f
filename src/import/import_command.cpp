#include "import/import_command.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "import/exchange_reader.h"
#include "platform/platform.h"
#include "plugin/host_control.h"
#include "plugin/run_failure.h"

namespace {

// "Wystąpił błąd podczas importowania:\r\n\r\n"
const char kErrorPrefix[] = "Wyst\xB9pi\xB3 b\xB3\xB9" "d podczas importowania:\r\n\r\n";
// "Brak pamięci."
const char kOutOfMemory[] = "Brak pami\xEA" "ci.";
// "Nieoczekiwany błąd."
const char kUnexpected[] = "Nieoczekiwany b\xB3\xB9" "d.";

constexpr size_t kSettingCapacity = 255;
constexpr size_t kFileBufferSize = 260;

// The text of a zero-filled buffer up to its first zero byte, never beyond
// its end.
std::string BufferText(const char* buffer, size_t size) {
  return std::string(buffer, std::find(buffer, buffer + size, '\0') - buffer);
}

// The directory of a chosen path, without a trailing separator: cut at the
// last backslash; a path without one (a native path of the command-line
// tool) is cut at its last slash; a path with neither is kept whole.
std::string DirectoryOf(const std::string& path) {
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(0, cut);
}

void ShowError(const char* text) {
  try {
    const std::string message = kErrorPrefix + std::string(text);
    HostSend(HM_ERROR_BOX, reinterpret_cast<intptr_t>(message.c_str()), 0);
  } catch (...) {
    // Not even the message could be made: the prefix alone says what failed.
    HostSend(HM_ERROR_BOX, reinterpret_cast<intptr_t>(kErrorPrefix), 0);
  }
}

void RunImportCommand() {
  int32_t ownerRequest[3] = {1, 0, -2};
  const intptr_t owner = HostSend(HM_OWNER_WINDOW, reinterpret_cast<intptr_t>(ownerRequest), 0);

  char stored[kSettingCapacity] = {};
  SettingRecord setting{};
  setting.size = 16;
  setting.name = "Wendax_dir";
  setting.one = 1;
  setting.capacity = static_cast<int32_t>(kSettingCapacity);
  setting.store = nullptr;
  setting.buffer = stored;
  HostSend(HM_SETTING_GET, reinterpret_cast<intptr_t>(&setting));
  const std::string initialDir = BufferText(stored, sizeof stored);

  char fileName[kFileBufferSize] = {};
  platform::FileDialogSettings dialog;
  dialog.ownerWindow = static_cast<uintptr_t>(owner);
  dialog.filter = "*.xml\0*.xml\0";  // the literal's own NUL ends the list
  dialog.fileBuffer = fileName;
  dialog.fileBufferSize = kFileBufferSize;
  dialog.initialDir = initialDir.c_str();
  dialog.title = "Importowanie danych";
  dialog.flags = 0x808;  // OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR
  dialog.defaultExt = "";
  if (!platform::ShowFileDialog(platform::FileDialogKind::Open, dialog)) return;

  const std::string path = BufferText(fileName, sizeof fileName);
  const std::string directory = DirectoryOf(path);
  setting.store = directory.c_str();
  HostSend(HM_SETTING_SET, reinterpret_cast<intptr_t>(&setting));
  HostSend(HM_CONFIG_WRITTEN, 0, 0);

  ImportDocument(path);
}

}  // namespace

void ImportCommand() {
  if (Host() == nullptr) return;
  try {
    RunImportCommand();
  } catch (const RunFailure& failure) {
    ShowError(failure.Text());
  } catch (const std::bad_alloc&) {
    ShowError(kOutOfMemory);
  } catch (...) {
    ShowError(kUnexpected);
  }
}
