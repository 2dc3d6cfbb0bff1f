// The terminal checks on Windows.
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "terminal.h"

namespace wendax {

TerminalInfo DetectTerminal() {
  TerminalInfo terminal;
  terminal.inputIsTerminal = _isatty(_fileno(stdin)) != 0;
  terminal.errorIsTerminal = _isatty(_fileno(stderr)) != 0;
  return terminal;
}

void PrepareConsole() { SetConsoleOutputCP(CP_UTF8); }

}  // namespace wendax
