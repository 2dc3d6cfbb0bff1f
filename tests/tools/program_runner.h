// Runs a program as a user runs it from a shell, for the tests of the wendax
// program: its arguments, a working directory, environment variables, its
// input, and what it writes to standard output and standard error kept
// apart; or with standard input and standard error on a terminal of its own
// (a pseudo-terminal). POSIX only: these tests run natively.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace wendax {

namespace program_test {

// The program under test, as CTest names it (WENDAX_PROGRAM); empty when it
// does not.
inline std::string Program() {
  const char* value = std::getenv("WENDAX_PROGRAM");
  return value != nullptr ? value : "";
}

struct ProgramResult {
  int status = -1;   // the exit status; -1 when it did not exit normally
  std::string out;   // standard output
  std::string err;   // standard error (on a terminal run: all the terminal showed)
};

struct ProgramRun {
  std::vector<std::string> args;             // args[0] is the program
  std::string directory;                     // working directory; empty: the test's
  std::map<std::string, std::string> env;    // set ("" value with unset: removed)
  std::vector<std::string> unset;            // removed from the environment
  std::string input;                         // standard input
  // On a terminal (RunOnTerminalTalking): standard output there too, not on
  // a pipe; the terminal's lines (0: the system's default).
  bool outputOnTerminal = false;
  unsigned short terminalRows = 0;
};

// The variables that choose the language of the program's messages: not
// taken from the test's environment, so that a run speaks English unless it
// sets them itself (LANG=pl_PL.UTF-8).
inline bool ChoosesLanguage(const std::string& name) {
  return name == "LANGUAGE" || name == "LC_ALL" || name == "LC_MESSAGES" || name == "LANG";
}

inline std::vector<std::string> Environment(const ProgramRun& run) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool dropped = run.env.count(name) != 0 || ChoosesLanguage(name);
    for (const std::string& unset : run.unset) dropped = dropped || unset == name;
    if (!dropped) env.push_back(text);
  }
  for (const auto& entry : run.env) env.push_back(entry.first + "=" + entry.second);
  return env;
}

inline std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  return pointers;
}

inline int ExitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads every descriptor to its end (a terminal's master ends in EIO),
// writing input to `in` as it goes; closes them all.
inline void Drain(int in, const std::string& input, std::vector<std::pair<int, std::string*>> outputs) {
  size_t written = 0;
  if (in >= 0 && input.empty()) {
    close(in);
    in = -1;
  }
  while (!outputs.empty() || in >= 0) {
    std::vector<pollfd> fds;
    for (const auto& output : outputs) fds.push_back({output.first, POLLIN, 0});
    if (in >= 0) fds.push_back({in, POLLOUT, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t i = 0; i < outputs.size();) {
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(outputs[i].first, buffer, sizeof buffer);
      if (n > 0) {
        outputs[i].second->append(buffer, static_cast<size_t>(n));
        ++i;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      close(outputs[i].first);
      outputs.erase(outputs.begin() + static_cast<std::ptrdiff_t>(i));
      fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (in >= 0 && fds.back().revents != 0) {
      const ssize_t n = write(in, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) {
        close(in);
        in = -1;
      }
    }
  }
}

// Runs the program with pipes for its three streams.
inline ProgramResult RunProgram(const ProgramRun& run) {
  ProgramResult result;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  if (!run.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.directory.c_str());
  std::vector<std::string> args = run.args;
  std::vector<std::string> env = Environment(run);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  if (spawned != 0) {
    for (int fd : {in[1], out[0], err[0]}) close(fd);
    result.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
    return result;
  }
  Drain(in[1], run.input, {{out[0], &result.out}, {err[0], &result.err}});
  result.status = ExitStatus(pid);
  return result;
}

// A run of the program under test with args in directory, the scramble key
// in WENDAX_SCRAMBLE_KEY.
inline ProgramRun ProgramCommand(const std::string& directory, const std::vector<std::string>& args,
                                 const std::string& key) {
  ProgramRun run;
  run.args = {Program()};
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.directory = directory;
  run.env["WENDAX_SCRAMBLE_KEY"] = key;
  return run;
}

// Runs it so, with input on its standard input, without a terminal.
inline ProgramResult RunProgramIn(const std::string& directory, const std::vector<std::string>& args,
                                  const std::string& key, const std::string& input = "") {
  ProgramRun run = ProgramCommand(directory, args, key);
  run.input = input;
  return RunProgram(run);
}

// One exchange with a program on a terminal: once the terminal has shown
// `prompt` (after what the steps before waited for), `meanwhile` runs (when
// given), and then `answer` is typed.
struct TerminalStep {
  std::string prompt;
  std::function<void()> meanwhile;
  std::string answer;
};

// Runs the program with standard input and standard error on a terminal of
// its own and standard output on a pipe (or on the terminal too, when the
// run says so), going through steps as the terminal
// shows their prompts; result.err is what the terminal showed (the terminal
// turns "\n" into "\r\n", and shows what is typed). A program that shows
// nothing for 30 s is killed (status -1).
inline ProgramResult RunOnTerminalTalking(const ProgramRun& run, const std::vector<TerminalStep>& steps) {
  ProgramResult result;
  int out[2];
  if (pipe(out) != 0) return result;
  std::vector<std::string> args = run.args;
  std::vector<std::string> env = Environment(run);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  int master = -1;
  winsize size{};
  size.ws_row = run.terminalRows;
  size.ws_col = 100;
  const pid_t pid = forkpty(&master, nullptr, nullptr, run.terminalRows != 0 ? &size : nullptr);
  if (pid < 0) return result;
  if (pid == 0) {
    if (!run.outputOnTerminal) dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  std::vector<std::pair<int, std::string*>> outputs = {{out[0], &result.out}, {master, &result.err}};
  size_t step = 0;
  size_t seen = 0;  // where the next prompt is looked for
  while (!outputs.empty()) {
    while (step < steps.size()) {
      const size_t at = result.err.find(steps[step].prompt, seen);
      if (at == std::string::npos) break;
      seen = at + steps[step].prompt.size();
      if (steps[step].meanwhile) steps[step].meanwhile();
      const std::string& answer = steps[step].answer;
      if (write(master, answer.data(), answer.size()) < 0) break;
      ++step;
    }
    std::vector<pollfd> fds;
    for (const auto& output : outputs) fds.push_back({output.first, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), 30000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      kill(pid, SIGKILL);
      for (const auto& output : outputs) close(output.first);
      break;
    }
    for (size_t i = outputs.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(outputs[i].first, buffer, sizeof buffer);
      if (n > 0) {
        outputs[i].second->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(outputs[i].first);
        outputs.erase(outputs.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  result.status = ExitStatus(pid);
  return result;
}

// Runs the program with standard input and standard error on a terminal of
// its own and standard output on a pipe; result.err is what the terminal
// showed (the terminal turns "\n" into "\r\n").
inline ProgramResult RunOnTerminal(const ProgramRun& run) { return RunOnTerminalTalking(run, {}); }

}  // namespace program_test

}  // namespace wendax
