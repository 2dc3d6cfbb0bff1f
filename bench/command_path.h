// Measuring a command as the user runs it, beside its floor in the same run.
//
// RunProcess runs a program in a process of its own and answers the CPU it
// took (user + system) and its peak resident memory; the wendax tool's own
// commands and `cp` are measured the same way. PugixmlParseAndWalk is the
// floor of reading a document: pugixml parses the file and every element,
// attribute and text is visited once. A command's budget is a ratio to
// these, measured in the same benchmark run, so the machine's speed and
// load cancel out.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace wendax {

namespace bench {

// What one run of a program took; ok is false when it could not be run or
// did not exit with status 0.
struct ProcessFigures {
  bool ok = false;
  double cpuSeconds = 0;     // user + system
  double peakMegabytes = 0;  // peak resident set
};

#ifndef _WIN32
inline double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits for the child process; answers its CPU and peak memory, ok when it
// exited with status 0.
inline ProcessFigures WaitFor(pid_t child) {
  ProcessFigures figures;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return figures;
  figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  figures.cpuSeconds = CpuSeconds(usage);
  figures.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return figures;
}

// Runs arguments[0] (a path, or a name looked up in PATH) with the rest as
// its arguments, standard input from inputPath (or /dev/null) and its output
// thrown away.
inline ProcessFigures RunProcess(const std::vector<std::string>& arguments, const std::string& inputPath = "") {
  ProcessFigures figures;
  if (arguments.empty()) return figures;
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return figures;
  if (child == 0) {
    const int input = open(inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY);
    const int quiet = open("/dev/null", O_WRONLY);
    if (input < 0 || quiet < 0) _exit(126);
    dup2(input, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return WaitFor(child);
}

// `cp source target`: the floor of writing a table file.
inline ProcessFigures CopyFile(const std::string& source, const std::string& target) {
  return RunProcess({"cp", source, target});
}

// The size of a file in megabytes; 0 when it cannot be looked at.
inline double Megabytes(const std::filesystem::path& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<double>(size) / (1024.0 * 1024.0);
}

// The CPU this process has taken so far, user + system.
inline double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

// Runs work (answering true when it did its part) in a forked child
// process, so that what it makes is gone with it; answers the child's CPU
// and peak memory.
template <typename Work>
ProcessFigures InChild(Work work) {
  ProcessFigures figures;
  const pid_t child = fork();
  if (child < 0) return figures;
  if (child == 0) _exit(work() ? 0 : 1);
  return WaitFor(child);
}
#endif

// Visits every element, attribute and text below node; answers the bytes of
// names and values seen, so that nothing can be skipped.
inline size_t WalkXml(const pugi::xml_node& node) {
  size_t seen = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    seen += std::char_traits<char>::length(child.name()) + std::char_traits<char>::length(child.value());
    for (pugi::xml_attribute attribute = child.first_attribute(); attribute; attribute = attribute.next_attribute()) {
      seen += std::char_traits<char>::length(attribute.name()) + std::char_traits<char>::length(attribute.value());
    }
    seen += WalkXml(child);
  }
  return seen;
}

// pugixml's parse of the document at path and a walk of everything in it;
// answers the bytes seen, or 0 when the document could not be parsed. The
// document is parsed as it is, its Windows-1250 bytes taken as they stand
// (no conversion to UTF-8, which would make pugixml a third slower): the
// floor is the parse alone.
inline size_t PugixmlParseAndWalk(const std::string& path) {
  pugi::xml_document document;
  if (!document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8)) return 0;
  return WalkXml(document);
}

// Runs the command and its reference one after the other in each iteration
// of state (runTool and runReference each answer a run's figures), the
// command's CPU the iteration's time; answers false, with the benchmark
// marked as failed, when either run fails. tool and reference are the
// figures of the last iteration.
template <typename RunTool, typename RunReference>
bool MeasureBeside(benchmark::State& state, RunTool runTool, RunReference runReference, ProcessFigures& tool,
                   ProcessFigures& reference) {
  for (auto _ : state) {
    tool = runTool();
    reference = runReference();
    if (!tool.ok || !reference.ok) {
      state.SkipWithError("the tool failed");
      return false;
    }
    state.SetIterationTime(tool.cpuSeconds);
  }
  return true;
}

}  // namespace bench

}  // namespace wendax
