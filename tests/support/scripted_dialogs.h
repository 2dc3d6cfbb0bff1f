// The file dialogs of the commands, played by a script: every dialog is
// noted with what it was handed, then chooses a given path, is cancelled, or
// fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace wendax {

class RecordingHost;

namespace test_support {

// What one file dialog was handed, copied while it was open.
struct DialogSeen {
  platform::FileDialogKind kind = platform::FileDialogKind::Open;
  uint32_t structSize = 0;
  uintptr_t owner = 0;
  std::string filter;         // the whole list, up to and including its empty entry
  std::string proposed;       // the file buffer's text as the dialog opened
  bool bufferZeroed = false;  // every byte of the file buffer was 0 as it opened
  uint32_t bufferSize = 0;
  std::string initialDir;
  std::string title;
  uint32_t flags = 0;
  std::string defaultExt;
  size_t hostCalls = 0;  // the calls the watched host had recorded by then

  // "open <title>" or "save <title>".
  std::string Line() const;
};

// Installs itself as the platform's file dialog for its lifetime and puts
// the previous one back at the end.
class ScriptedDialogs {
 public:
  // Every dialog chooses `chosen` (the path is put in its file buffer and
  // the dialog confirmed), or is cancelled when it is empty. With a host,
  // each dialog notes how many calls that host had recorded when it opened.
  explicit ScriptedDialogs(std::string chosen = std::string(), const RecordingHost* host = nullptr);
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  // From now on every dialog chooses `chosen` (empty: cancels).
  void Choose(std::string chosen);
  // From now on every dialog raises failure instead of answering.
  template <typename Failure>
  void Raise(Failure failure) {
    raise_ = [failure] { throw failure; };
  }

  const std::vector<DialogSeen>& Seen() const { return seen_; }
  // The dialogs' lines (DialogSeen::Line) in order.
  std::vector<std::string> Lines() const;
  void Forget() { seen_.clear(); }

 private:
  bool Play(platform::FileDialogKind kind, platform::FileDialogSettings& settings);

  std::string chosen_;
  const RecordingHost* host_;
  std::function<void()> raise_;
  std::vector<DialogSeen> seen_;
  platform::FileDialogHandler previous_;
};

}  // namespace test_support

}  // namespace wendax
