// The file dialogs and the Abort / Retry / Ignore question: a test's handler
// when one is installed, else the system's own (dialogs_posix.cpp,
// dialogs_windows.cpp).
#include "platform/platform.h"
#include "platform/platform_parts.h"

namespace wendax {

namespace platform {

namespace {
FileDialogHandler& DialogHandler() {
  static FileDialogHandler handler;
  return handler;
}
QuestionHandler& QuestionBoxHandler() {
  static QuestionHandler handler;
  return handler;
}
}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  FileDialogHandler previous = std::move(DialogHandler());
  DialogHandler() = std::move(handler);
  return previous;
}

QuestionHandler SetQuestionHandler(QuestionHandler handler) {
  QuestionHandler previous = std::move(QuestionBoxHandler());
  QuestionBoxHandler() = std::move(handler);
  return previous;
}

bool ShowFileDialog(FileDialogKind kind, FileDialogSettings& settings) {
  if (DialogHandler()) return DialogHandler()(kind, settings);
  return parts::SystemFileDialog(kind, settings);
}

SaveFailureAnswer AskAbortRetryIgnore(const std::string& text, const std::string& caption) {
  if (QuestionBoxHandler()) return QuestionBoxHandler()(text, caption);
  return parts::SystemAbortRetryIgnore(text, caption);
}

}  // namespace platform

}  // namespace wendax
