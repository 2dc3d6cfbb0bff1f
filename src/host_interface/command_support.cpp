/*
 * Carries texts between the host, which uses Windows-1250 and message arguments cast to intptr_t,
 * and the commands, which work in UTF-8. The remembered directory is read and stored through one
 * kind of setting record, which points at buffers on the caller's stack. Commands run inside a
 * wrapper that turns exceptions into the host's error box.
 */
#include "host_interface/command_support.h"

#include <algorithm>
#include <new>

#include "host_interface/host_control.h"
#include "host_interface/host_texts.h"
#include "host_interface/run_failure.h"
#include "platform/platform.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

const char kDirectorySetting[] = "Wendax_dir";
constexpr size_t kSettingCapacity = 255;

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

void ShowError(HostControl& host, const char* prefix, const char* text) noexcept {
  try {
    // Joining the texts can itself run out of memory, for instance while a bad_alloc is being
    // reported, and an exception leaving this noexcept function would end the process.
    const std::string message = std::string(prefix) + text;
    HostSend(host, HM_ERROR_BOX, reinterpret_cast<intptr_t>(message.c_str()), 0);
  } catch (...) {
    // Not even the message could be made: the prefix alone says what failed.
    HostSend(host, HM_ERROR_BOX, reinterpret_cast<intptr_t>(prefix), 0);
  }
}

}  // namespace

std::string HostText(intptr_t answer) {
  const char* text = reinterpret_cast<const char*>(answer);
  return text != nullptr ? std::string(text) : std::string();
}

std::string HostPath(const std::string& hostText) { return Cp1250ToUtf8(hostText); }

std::string BufferText(const char* buffer, size_t size) {
  // Without a zero byte std::find answers the end, so a completely filled buffer gives all size
  // characters.
  return std::string(buffer, std::find(buffer, buffer + size, '\0'));
}

intptr_t AskOwnerWindow(HostControl& host) {
  int32_t request[3] = {1, 0, -2};
  return HostSend(host, HM_OWNER_WINDOW, reinterpret_cast<intptr_t>(request), 0);
}

std::string ReadRememberedDirectory(HostControl& host) {
  // Zeroed first, so a host that writes nothing leaves the empty text.
  char stored[kSettingCapacity] = {};
  SettingRecord setting = DirectorySetting(nullptr, stored);
  HostSend(host, HM_SETTING_GET, reinterpret_cast<intptr_t>(&setting));
  return HostPath(BufferText(stored, sizeof stored));
}

std::string DirectoryOf(const std::string& path) {
  size_t cut = path.rfind('\\');
  // With "/a.xml" the cut is at 0 and the directory is the empty text.
  if (cut == std::string::npos) cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(0, cut);
}

void StoreRememberedDirectory(HostControl& host, const std::string& chosenPath) {
  std::string directory;
  if (!Utf8ToCp1250(DirectoryOf(chosenPath), directory)) return;
  char stored[kSettingCapacity] = {};
  // The record points into directory and stored, so both must outlive the HostSend that follows.
  SettingRecord setting = DirectorySetting(directory.c_str(), stored);
  HostSend(host, HM_SETTING_SET, reinterpret_cast<intptr_t>(&setting));
  HostSend(host, HM_CONFIG_WRITTEN, 0, 0);
}

SaveFailureAnswer AskSaveFailure(const std::string& fullPath) {
  // fullPath is UTF-8 already; converting it too would garble its non-ASCII letters.
  return platform::AskAbortRetryIgnore(Cp1250ToUtf8(host_texts::kSaveFailed) + fullPath,
                                       Cp1250ToUtf8(host_texts::kSaveFailedCaption));
}

void RunShowingFailures(HostControl& host, const char* errorPrefix, const std::function<void()>& body) noexcept {
  try {
    // An empty body throws std::bad_function_call here, which ends in the last handler.
    body();
  } catch (const RunFailure& failure) {
    ShowError(host, errorPrefix, failure.Text());
  } catch (const std::bad_alloc&) {
    ShowError(host, errorPrefix, host_texts::kOutOfMemory);
  } catch (...) {
    ShowError(host, errorPrefix, host_texts::kUnexpected);
  }
}

}  // namespace wendax
