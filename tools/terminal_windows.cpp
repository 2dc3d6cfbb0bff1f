// The terminal checks on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>

#include "terminal.h"

namespace wendax {

// Checks standard input and error for a character device, sets console output to UTF-8 and
// rebuilds the arguments from the UTF-16 command line.
TerminalInfo DetectTerminal() {
  TerminalInfo terminal;
  terminal.inputIsTerminal = _isatty(_fileno(stdin)) != 0;
  terminal.errorIsTerminal = _isatty(_fileno(stderr)) != 0;
  return terminal;
}

void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
  // Output already buffered must leave before the translation mode changes.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    // The size includes the terminating zero: "ab" gives 3, cut to 2 below. A failed conversion
    // gives 0 and ends as an empty argument.
    std::string text(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &text[0], size, nullptr, nullptr);
    text.resize(text.size() - 1);  // the terminating zero
    arguments.push_back(text);
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace wendax
