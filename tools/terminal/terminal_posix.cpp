// The terminal checks on POSIX systems.
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>

#include "terminal/terminal.h"

namespace wendax {

namespace {

// The terminal whose echo is off, and its settings before, so that a signal
// that ends the process meanwhile gives the person their echo back.
int quietTerminal = -1;
termios echoing;

void RestoreEchoAndDie(int signal) {
  if (quietTerminal >= 0) tcsetattr(quietTerminal, TCSANOW, &echoing);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// Reads one line on the controlling terminal with its echo off.
bool ReadSecretLine(const std::string& prompt, std::string& line, std::error_code& error) {
  line.clear();
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
    return false;
  }
  termios quiet;
  if (tcgetattr(fd, &echoing) != 0) {
    error = std::error_code(errno, std::generic_category());
    close(fd);
    return false;
  }
  quiet = echoing;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  quietTerminal = fd;
  void (*before[std::size(kEndingSignals)])(int);
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) before[i] = std::signal(kEndingSignals[i], RestoreEchoAndDie);
  // The echo goes before the prompt is shown: nothing typed after it is
  // ever shown.
  bool read = tcsetattr(fd, TCSAFLUSH, &quiet) == 0 && write(fd, prompt.data(), prompt.size()) >= 0;
  int reason = errno;
  for (char c; read;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = errno;
      read = false;
    }
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  tcsetattr(fd, TCSAFLUSH, &echoing);
  quietTerminal = -1;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) std::signal(kEndingSignals[i], before[i]);
  // What the person typed was not shown, their Enter neither.
  const ssize_t ended = write(fd, "\n", 1);
  (void)ended;
  close(fd);
  if (!read) {
    error = std::error_code(reason != 0 ? reason : EIO, std::generic_category());
    line.clear();
  }
  return read;
}

// Shows text through $PAGER ("less -FRX" when it is not set, as git does),
// run by the shell as the person wrote it, and waits for it. A pager of ""
// or "cat" shows nothing: the text is then written as it is.
bool ShowThroughPager(const std::string& text) {
  const char* chosen = std::getenv("PAGER");
  const std::string command = chosen != nullptr ? chosen : "less -FRX";
  if (command.empty() || command == "cat") return false;
  int through[2];
  if (pipe2(through, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, through[0], STDIN_FILENO);
  const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(through[0]);
  if (spawned != 0) {
    close(through[1]);
    return false;
  }
  // A pager left before the end of the text closes the pipe: the rest is
  // not wanted, and no signal ends the run for it.
  void (*before)(int) = std::signal(SIGPIPE, SIG_IGN);
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(through[1], text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(through[1]);
  std::signal(SIGPIPE, before);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The shell found no such pager.
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

}  // namespace

TerminalInfo DetectTerminal() {
  TerminalInfo terminal;
  terminal.inputIsTerminal = isatty(STDIN_FILENO) != 0;
  terminal.errorIsTerminal = isatty(STDERR_FILENO) != 0;
  terminal.outputIsTerminal = isatty(STDOUT_FILENO) != 0;
  winsize size{};
  if (terminal.errorIsTerminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) terminal.errorColumns = size.ws_col;
  // A terminal that says it is dumb takes no escape sequences.
  const char* type = std::getenv("TERM");
  terminal.erasesLine = type == nullptr || std::strcmp(type, "dumb") != 0;
  terminal.readSecret = ReadSecretLine;
  if (isatty(STDOUT_FILENO) != 0 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
    terminal.outputRows = size.ws_row;
    terminal.page = ShowThroughPager;
  }
  return terminal;
}

void PrepareConsole() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

Language ChosenLanguage() {
  return LanguageFromEnvironment([](const char* name) { return std::getenv(name); }, Language::English);
}

std::unique_ptr<std::streambuf> ConsoleStreamBuffer(StandardStream) { return nullptr; }

}  // namespace wendax
