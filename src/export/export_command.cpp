#include "export/export_command.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "export/exchange_writer.h"
#include "platform/platform.h"
#include "plugin/host_control.h"
#include "plugin/run_failure.h"

namespace {

// "Wystąpił błąd podczas exportowanie:\r\n\r\n"
const char kErrorPrefix[] = "Wyst\xB9pi\xB3 b\xB3\xB9" "d podczas exportowanie:\r\n\r\n";
const char kUnknownKind[] = "Nieznany typ danych.";
// "Brak pamięci."
const char kOutOfMemory[] = "Brak pami\xEA" "ci.";
// "Nieoczekiwany błąd."
const char kUnexpected[] = "Nieoczekiwany b\xB3\xB9" "d.";

const char kDirectorySetting[] = "Wendax_dir";
constexpr size_t kSettingCapacity = 255;
constexpr size_t kFileBufferSize = 260;

// The save dialog's flags: overwrite prompt, hide read-only, keep the
// current directory, path must exist.
constexpr uint32_t kSaveDialogFlags = 0x80E;

// The text of a buffer up to its first zero byte, never beyond its end.
std::string BufferText(const char* buffer, size_t size) {
  return std::string(buffer, std::find(buffer, buffer + size, '\0'));
}

// A text answer of the host, copied before the next call; null is empty.
std::string HostText(intptr_t answer) {
  const char* text = reinterpret_cast<const char*>(answer);
  return text != nullptr ? std::string(text) : std::string();
}

// The setting record of the remembered directory; store is null for reading.
SettingRecord DirectorySetting(const char* store, char* buffer) {
  SettingRecord setting{};
  setting.size = 16;
  setting.name = kDirectorySetting;
  setting.one = 1;
  setting.capacity = static_cast<int32_t>(kSettingCapacity);
  setting.store = store;
  setting.buffer = buffer;
  return setting;
}

std::string ReadRememberedDirectory() {
  char stored[kSettingCapacity] = {};
  SettingRecord setting = DirectorySetting(nullptr, stored);
  HostSend(HM_SETTING_GET, reinterpret_cast<intptr_t>(&setting));
  return BufferText(stored, sizeof stored);
}

// The directory of a chosen path without a trailing separator: cut at the
// last backslash (D:\Dane\a.xml gives D:\Dane, D:\a.xml gives D:); a path
// without a backslash (a native path of the command-line tool) is cut at its
// last slash, and a path with neither is kept whole.
std::string DirectoryOf(const std::string& path) {
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(0, cut);
}

void StoreRememberedDirectory(const std::string& chosenPath) {
  const std::string directory = DirectoryOf(chosenPath);
  char stored[kSettingCapacity] = {};
  SettingRecord setting = DirectorySetting(directory.c_str(), stored);
  HostSend(HM_SETTING_SET, reinterpret_cast<intptr_t>(&setting));
  HostSend(HM_CONFIG_WRITTEN, 0, 0);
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

void RunExport(int32_t kind, const SelectionList& selection, const char* sourcePath) {
  std::string proposedName = "quelvin.xml";
  const std::string profile = HostText(HostSend(HM_PROFILE_NAME, 0, 0));

  std::string source = sourcePath != nullptr ? sourcePath : "";
  if (source.empty()) {
    source = HostText(HostSend(HM_PROFILE_DIR, 0, 0));  // ends in a backslash
    if (kind == TABLE_CONTACTS) {
      source += "cnt.dtb";
      proposedName = "quelvin_" + profile + "_kontakty.xml";
    } else if (kind == TABLE_SETTINGS) {
      source += "cfg.dtb";
      proposedName = "quelvin_" + profile + "_ustawienia.xml";
    } else {
      throw RunFailure(kUnknownKind);
    }
  }

  const std::string title = "Exportowanie " + source;
  int32_t ownerRequest[3] = {1, 0, -2};
  const intptr_t owner = HostSend(HM_OWNER_WINDOW, reinterpret_cast<intptr_t>(ownerRequest), 0);
  // The buffer holds the proposed name and at least 260 characters; a name
  // that would not fit keeps its terminator inside the buffer.
  std::vector<char> fileName(std::max(kFileBufferSize, proposedName.size() + 1), '\0');
  std::copy(proposedName.begin(), proposedName.end(), fileName.begin());

  const std::string initialDir = ReadRememberedDirectory();

  platform::FileDialogSettings dialog;
  dialog.ownerWindow = static_cast<uintptr_t>(owner);
  dialog.filter = "*.xml\0*.xml\0";  // the literal's own NUL ends the list
  dialog.fileBuffer = fileName.data();
  dialog.fileBufferSize = static_cast<uint32_t>(fileName.size());
  dialog.initialDir = initialDir.c_str();
  dialog.title = title.c_str();
  dialog.flags = kSaveDialogFlags;
  dialog.defaultExt = "";
  if (!platform::ShowFileDialog(platform::FileDialogKind::Save, dialog)) return;

  const std::string target = BufferText(fileName.data(), fileName.size());
  StoreRememberedDirectory(target);
  WriteExchangeDocument(kind, source.c_str(), target.c_str(), selection);
}

}  // namespace

void ExportTable(int32_t kind, const SelectionList& selection, const char* sourcePath) {
  try {
    RunExport(kind, selection, sourcePath);
  } catch (const RunFailure& failure) {
    ShowError(failure.Text());
  } catch (const std::bad_alloc&) {
    ShowError(kOutOfMemory);
  } catch (...) {
    ShowError(kUnexpected);
  }
}

void ExportAll(int32_t kind, const char* sourcePath) {
  const SelectionList all;
  ExportTable(kind, all, sourcePath);
}
