// The terminal checks on POSIX systems.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "terminal/terminal.h"

namespace wendax {

TerminalInfo DetectTerminal() {
  TerminalInfo terminal;
  terminal.inputIsTerminal = isatty(STDIN_FILENO) != 0;
  terminal.errorIsTerminal = isatty(STDERR_FILENO) != 0;
  winsize size{};
  if (terminal.errorIsTerminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) terminal.errorColumns = size.ws_col;
  // A terminal that says it is dumb takes no escape sequences.
  const char* type = std::getenv("TERM");
  terminal.erasesLine = type == nullptr || std::strcmp(type, "dumb") != 0;
  return terminal;
}

void PrepareConsole() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace wendax
