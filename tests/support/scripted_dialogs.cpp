/*
 * Stands in for the platform's file dialog while a ScriptedDialogs object lives. Each dialog is
 * first noted in seen_, then Play raises, cancels or puts the chosen path in the caller's buffer.
 */
#include "support/scripted_dialogs.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "support/recording_host.h"

namespace wendax {

namespace test_support {

std::string DialogSeen::Line() const {
  return (kind == platform::FileDialogKind::Open ? "open " : "save ") + title;
}

ScriptedDialogs::ScriptedDialogs(std::string chosen, const RecordingHost* host)
    : chosen_(std::move(chosen)), host_(host) {
  // The handler holds this, so the object must stay in place. Nested scripts must end in reverse
  // order for each to put back the right handler.
  previous_ = platform::SetFileDialogHandler(
      [this](platform::FileDialogKind kind, platform::FileDialogSettings& settings) {
        return Play(kind, settings);
      });
}

ScriptedDialogs::~ScriptedDialogs() { platform::SetFileDialogHandler(std::move(previous_)); }

void ScriptedDialogs::Choose(std::string chosen) {
  chosen_ = std::move(chosen);
  // Play looks at raise_ first, so an earlier Raise must be cleared for the choice to count.
  raise_ = nullptr;
}

std::vector<std::string> ScriptedDialogs::Lines() const {
  std::vector<std::string> lines;
  for (const DialogSeen& seen : seen_) lines.push_back(seen.Line());
  return lines;
}

bool ScriptedDialogs::Play(platform::FileDialogKind kind, platform::FileDialogSettings& settings) {
  DialogSeen seen;
  seen.kind = kind;
  seen.structSize = settings.structSize;
  seen.owner = settings.ownerWindow;
  if (settings.filter != nullptr) {
    // Steps from text to text until the empty one: in "a\0b\0\0" end moves from 0 to 2 to 4, and 5
    // bytes are kept.
    const char* end = settings.filter;
    while (*end != '\0') end += std::strlen(end) + 1;
    seen.filter.assign(settings.filter, end + 1);
  }
  seen.bufferSize = settings.fileBufferSize;
  if (settings.fileBuffer != nullptr) {
    const char* buffer = settings.fileBuffer;
    seen.proposed.assign(buffer, std::find(buffer, buffer + settings.fileBufferSize, '\0'));
    seen.bufferZeroed = true;
    for (uint32_t i = 0; i < settings.fileBufferSize; ++i) seen.bufferZeroed &= settings.fileBuffer[i] == 0;
  }
  seen.initialDir = settings.initialDir != nullptr ? settings.initialDir : "";
  seen.title = settings.title != nullptr ? settings.title : "";
  seen.flags = settings.flags;
  seen.defaultExt = settings.defaultExt != nullptr ? settings.defaultExt : "";
  seen.hostCalls = host_ != nullptr ? host_->Events().size() : 0;
  seen_.push_back(std::move(seen));

  if (raise_) raise_();
  if (chosen_.empty() || settings.fileBuffer == nullptr || settings.fileBufferSize == 0) return false;
  // One byte is kept for the closing zero, so room for 16 takes at most 15 bytes and cuts a longer
  // path.
  const size_t room = settings.fileBufferBytes != 0 ? settings.fileBufferBytes : settings.fileBufferSize;
  const size_t length = chosen_.copy(settings.fileBuffer, room - 1);
  settings.fileBuffer[length] = '\0';
  return true;
}

}  // namespace test_support

}  // namespace wendax
