// The dialogs where there are none: a file dialog that answers "cancel" and a
// question that goes to stderr and is answered Abort, which keeps every file
// as it was.
#include <cstdio>

#include "platform/platform_parts.h"

namespace wendax {

namespace platform {

namespace parts {

bool SystemFileDialog(FileDialogKind, FileDialogSettings&) { return false; }

SaveFailureAnswer SystemAbortRetryIgnore(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s (answered Abort)\n", caption.c_str(), text.c_str());
  return SaveFailureAnswer::Abort;
}

}  // namespace parts

}  // namespace platform

}  // namespace wendax
