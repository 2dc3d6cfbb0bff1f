// The terminal checks on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>

#include "terminal/terminal.h"

namespace wendax {

TerminalInfo DetectTerminal() {
  TerminalInfo terminal;
  terminal.inputIsTerminal = _isatty(_fileno(stdin)) != 0;
  terminal.errorIsTerminal = _isatty(_fileno(stderr)) != 0;
  // The console erases the rest of a line on "ESC [ K" once it is asked to
  // take escape sequences (Windows 10 and later); older ones get blanks.
  terminal.erasesLine = false;
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (terminal.errorIsTerminal && GetConsoleMode(error, &mode)) {
    constexpr DWORD kVirtualTerminalProcessing = 0x0004;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING
    terminal.erasesLine = (mode & kVirtualTerminalProcessing) != 0 ||
                          SetConsoleMode(error, mode | kVirtualTerminalProcessing) != 0;
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (GetConsoleScreenBufferInfo(error, &screen)) {
      terminal.errorColumns = static_cast<size_t>(screen.srWindow.Right - screen.srWindow.Left + 1);
    }
  }
  return terminal;
}

void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  // A document or table file given as "-" is read as the bytes it is.
  _setmode(_fileno(stdin), _O_BINARY);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &text[0], size, nullptr, nullptr);
    text.resize(text.size() - 1);  // the terminating zero
    arguments.push_back(text);
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace wendax
