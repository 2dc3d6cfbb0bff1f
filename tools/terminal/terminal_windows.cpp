// The terminal checks on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "terminal/terminal.h"

namespace wendax {

namespace {

// Reads one line on the console with its echo off.
bool ReadSecretLine(const std::string& prompt, std::string& line, std::error_code& error) {
  line.clear();
  const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  bool read = input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
  DWORD done = 0;
  read = read && WriteConsoleA(output, prompt.data(), static_cast<DWORD>(prompt.size()), &done, nullptr) &&
         SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  for (char c; read;) {
    DWORD n = 0;
    if (!ReadFile(input, &c, 1, &n, nullptr)) read = false;
    if (!read || n == 0 || c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (input != INVALID_HANDLE_VALUE) {
    SetConsoleMode(input, mode);
    CloseHandle(input);
  }
  if (output != INVALID_HANDLE_VALUE) {
    WriteConsoleA(output, "\r\n", 2, &done, nullptr);
    CloseHandle(output);
  }
  if (!read) {
    error = std::make_error_code(std::errc::no_such_device);
    line.clear();
  }
  return read;
}

}  // namespace

TerminalInfo DetectTerminal() {
  TerminalInfo terminal;
  terminal.inputIsTerminal = _isatty(_fileno(stdin)) != 0;
  terminal.errorIsTerminal = _isatty(_fileno(stderr)) != 0;
  // A console, not merely a character device (NUL is one too).
  DWORD outputMode = 0;
  terminal.outputIsTerminal = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &outputMode) != 0;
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
  terminal.readSecret = ReadSecretLine;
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

Language ChosenLanguage() {
  const Language system =
      PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_POLISH ? Language::Polish : Language::English;
  return LanguageFromEnvironment([](const char* name) { return std::getenv(name); }, system);
}

}  // namespace wendax
