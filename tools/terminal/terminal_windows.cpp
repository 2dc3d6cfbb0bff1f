// The terminal checks on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/wide_text.h"
#include "terminal/terminal.h"

namespace wendax {

namespace {

// Writes UTF-8 text on the console in UTF-16, all of it.
bool WriteConsoleText(HANDLE console, std::string_view text) {
  const std::wstring wide = platform::ShownWide(text);
  size_t done = 0;
  while (done < wide.size()) {
    DWORD written = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 1 << 14));
    if (!WriteConsoleW(console, wide.data() + done, ask, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// Reads one line on the console (cooked: the person edits it and ends it
// with Enter) in UTF-16, as UTF-8 with "\n" for its end. False with nothing
// read at the end of the input (Ctrl+Z, or a console that failed).
bool ReadConsoleLine(HANDLE console, std::string& line) {
  line.clear();
  std::wstring wide;
  wchar_t chunk[512];
  for (;;) {
    DWORD got = 0;
    if (!ReadConsoleW(console, chunk, sizeof chunk / sizeof chunk[0], &got, nullptr) || got == 0) break;
    wide.append(chunk, got);
    if (wide.back() == L'\n') break;
  }
  if (wide.empty()) return false;
  // Ctrl+Z at the start of a line ends the input, as it does for a program
  // that reads bytes.
  if (wide[0] == L'\x1a') return false;
  const bool ended = wide.back() == L'\n';
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) wide.pop_back();
  line = platform::ShownUtf8(wide);
  if (ended) line += '\n';
  return true;
}

// Reads one line on the console with its echo off.
bool ReadSecretLine(const std::string& prompt, std::string& line, std::error_code& error) {
  line.clear();
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  bool read = input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
  read = read && WriteConsoleText(output, prompt) &&
         SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  read = read && ReadConsoleLine(input, line);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (input != INVALID_HANDLE_VALUE) {
    SetConsoleMode(input, mode);
    CloseHandle(input);
  }
  if (output != INVALID_HANDLE_VALUE) {
    WriteConsoleText(output, "\r\n");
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
    // An argument with a lone surrogate has no UTF-8 form: the replacement
    // character stands in for it, and a path with it names no file.
    arguments.push_back(platform::ShownUtf8(wide[i]));
  }
  LocalFree(wide);
  return arguments;
}

std::unique_ptr<std::streambuf> ConsoleStreamBuffer(StandardStream stream) {
  const DWORD which = stream == StandardStream::Input    ? STD_INPUT_HANDLE
                      : stream == StandardStream::Output ? STD_OUTPUT_HANDLE
                                                         : STD_ERROR_HANDLE;
  const HANDLE console = GetStdHandle(which);
  DWORD mode = 0;
  if (console == nullptr || console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return nullptr;
  if (stream == StandardStream::Input) {
    return std::make_unique<ConsoleLineBuffer>([console](std::string& line) { return ReadConsoleLine(console, line); });
  }
  return std::make_unique<ConsoleTextBuffer>([console](std::string_view text) { return WriteConsoleText(console, text); });
}

Language ChosenLanguage() {
  const Language system =
      PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_POLISH ? Language::Polish : Language::English;
  return LanguageFromEnvironment([](const char* name) { return std::getenv(name); }, system);
}

}  // namespace wendax
