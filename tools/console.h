// The terminal side of the wendax tool: its three streams, the yes/no
// questions of an import, progress lines and the run's log lines.
//
// Everything the system says is Windows-1250; the console converts it to
// UTF-8 before it reaches the terminal. Nothing here throws (stream errors
// are the streams' own business).
#pragma once

#include <chrono>
#include <istream>
#include <ostream>
#include <string>

namespace wendax {

// What the streams are connected to.
struct TerminalInfo {
  bool inputIsTerminal = false;  // questions can be answered on the input
  bool errorIsTerminal = false;  // progress lines may be drawn on the error stream
};

class Console {
 public:
  Console(std::istream& in, std::ostream& out, std::ostream& err, const TerminalInfo& terminal)
      : in_(in), out_(out), err_(err), terminal_(terminal) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Results and reports (UTF-8).
  std::ostream& Out() { return out_; }

  // One line "wendax: " + message on the error stream (UTF-8), ending any
  // progress line first.
  void Error(const std::string& message);

  // Asks the yes/no question text (Windows-1250, CR LF line breaks) on the
  // error stream. A non-empty yesBy (the option that implies it, "--yes")
  // answers yes without reading; without a terminal on the input the answer
  // is no, and the console says so. Otherwise one line is read: "y", "yes",
  // "t" or "tak" (any case) is yes; anything else, and the end of the input,
  // is no.
  bool Ask(const std::string& text, const std::string& yesBy);

  // A log line of the run (Windows-1250): with verbose set a line of its own
  // on the error stream, otherwise the current progress line.
  void SetVerbose(bool verbose) { verbose_ = verbose; }
  void Log(const std::string& line);

  // A progress line (UTF-8) on the error stream, redrawn in place; only when the
  // error stream is a terminal, and at most ten times a second unless
  // `force` is set.
  void Progress(const std::string& text, bool force = false);
  // Clears the progress line, if one is shown.
  void EndProgress();

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  TerminalInfo terminal_;
  bool verbose_ = false;
  size_t progressWidth_ = 0;  // characters of the progress line shown; 0 for none
  std::chrono::steady_clock::time_point lastProgress_{};
};

}  // namespace wendax
