// The terminal checks on POSIX systems.
#include <unistd.h>

#include "terminal.h"

namespace wendax {

// Asks isatty about standard input and standard error, while arguments pass through as their
// original bytes.
TerminalInfo DetectTerminal() {
  TerminalInfo terminal;
  terminal.inputIsTerminal = isatty(STDIN_FILENO) != 0;
  terminal.errorIsTerminal = isatty(STDERR_FILENO) != 0;
  return terminal;
}

void PrepareConsole() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  // With argc 0 there is no program name to skip.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace wendax
