// The terminal side of the wendax tool: its three streams, the yes/no
// questions of an import, progress lines and the run's log lines.
//
// Everything the system says is Windows-1250; the console converts it to
// UTF-8 before it reaches the terminal. Whatever is written to the error
// stream comes after everything written to the output stream before it, so
// that both read in order when they go to the same place. Nothing here throws
// (stream errors are the streams' own business).
#pragma once

#include <chrono>
#include <cstdio>
#include <streambuf>
#include <system_error>
#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace wendax {

// A stream buffer over a C stream (the process's standard output) whose
// writes go through the platform's checked file calls: the first failure
// makes the stream fail and keeps the system's reason. Flushed on sync;
// what is still buffered when it is destroyed is written (not flushed).
class CheckedOutputBuffer : public std::streambuf {
 public:
  explicit CheckedOutputBuffer(std::FILE* stream);
  ~CheckedOutputBuffer() override;
  CheckedOutputBuffer(const CheckedOutputBuffer&) = delete;
  CheckedOutputBuffer& operator=(const CheckedOutputBuffer&) = delete;
  const std::error_code& Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize n) override;
  int sync() override;

 private:
  bool Drain();
  std::FILE* stream_;
  std::string pending_;
  std::error_code error_;
};

// The reason a stream failed, when its buffer is a CheckedOutputBuffer that
// knows it; else empty.
std::error_code StreamFailure(std::ostream& stream);

// The length of the longest start of bytes that ends on a whole UTF-8
// sequence: what a console that takes characters can be given now, the rest
// waiting for the bytes that complete it. A byte that starts no sequence, or
// a sequence broken before its end, counts as whole (the console shows a
// replacement character for it): only a sequence that the next bytes may
// still complete is held back.
size_t WholeUtf8Prefix(std::string_view bytes);

// A stream buffer over a console that takes text rather than bytes (the
// console of Windows, written in UTF-16): what is written is handed to
// `write` in pieces of whole UTF-8 sequences (a sequence cut by the end of a
// write waits for its rest), on each flush and whenever a few kilobytes have
// gathered. A failed write makes the stream fail; what is still held when it
// is destroyed is written (a cut sequence at the very end as it is).
class ConsoleTextBuffer : public std::streambuf {
 public:
  using Writer = std::function<bool(std::string_view utf8)>;
  explicit ConsoleTextBuffer(Writer write) : write_(std::move(write)) {}
  ~ConsoleTextBuffer() override;
  ConsoleTextBuffer(const ConsoleTextBuffer&) = delete;
  ConsoleTextBuffer& operator=(const ConsoleTextBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize n) override;
  int sync() override;

 private:
  bool Drain(bool all);
  Writer write_;
  std::string pending_;
  bool failed_ = false;
};

// A stream buffer over a console that answers whole lines of text (the
// console of Windows, read in UTF-16): each time the reader runs dry,
// `readLine` is asked for one line, in UTF-8, its end as "\n" (a line
// without one is the last); false or nothing at all ends the input. A line
// is asked for only when one is needed, so a question that reads one line
// waits for one Enter, and never for a second.
class ConsoleLineBuffer : public std::streambuf {
 public:
  using LineReader = std::function<bool(std::string& line)>;
  explicit ConsoleLineBuffer(LineReader readLine) : readLine_(std::move(readLine)) {}
  ConsoleLineBuffer(const ConsoleLineBuffer&) = delete;
  ConsoleLineBuffer& operator=(const ConsoleLineBuffer&) = delete;

 protected:
  int_type underflow() override;

 private:
  LineReader readLine_;
  std::string line_;
  bool ended_ = false;
};

// What the streams are connected to.
struct TerminalInfo {
  bool inputIsTerminal = false;  // questions can be answered on the input
  bool errorIsTerminal = false;  // progress lines may be drawn on the error stream
  bool outputIsTerminal = false;  // what goes to the output is shown, not kept
  // The width of the error stream's terminal in characters (0: not known,
  // taken as 80); a progress line is kept shorter, so that it never wraps.
  size_t errorColumns = 0;
  // The terminal erases the rest of a line on "ESC [ K"; else a progress line
  // is cleared by overwriting it with blanks.
  bool erasesLine = true;
  // The lines of standard output's terminal; 0 when standard output is no
  // terminal (or its size is not known).
  size_t outputRows = 0;
  // Shows a text (UTF-8) through the person's pager on standard output's
  // terminal and waits until they leave it. False, with nothing shown, when
  // no pager could be started. Empty: there is none to start.
  std::function<bool(const std::string& text)> page;
  // Shows prompt on the process's terminal and reads one line there without
  // showing what is typed (the line end left out). False with the system's
  // reason when there is no terminal to ask on. Empty: there is none.
  std::function<bool(const std::string& prompt, std::string& line, std::error_code& error)> readSecret;
};

// The progress line of a count: "what: done/total (percent), about N s left"
// ("1 min 05 s", "2 h 03 min" for longer times). A negative secondsLeft
// leaves the time out (not known yet); a total below done counts as done.
std::string ProgressLine(const std::string& what, size_t done, size_t total, double secondsLeft);

// How a command's questions are answered: put to the person at the
// terminal, or answered yes by an option of the command: --yes, or --dry-run
// (which writes nothing, whatever the answers).
enum class AnswerPolicy { Ask, YesByYes, YesByDryRun };

// The option that answers yes under policy ("--yes"); null for Ask.
const char* AnsweringOption(AnswerPolicy policy);

class Console {
 public:
  Console(std::istream& in, std::ostream& out, std::ostream& err, const TerminalInfo& terminal)
      : in_(in), out_(out), err_(err), terminal_(terminal) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Results (UTF-8): what the user asked to see.
  std::ostream& Out() {
    ReleaseReports();
    return out_;
  }

  // The whole of the input, as bytes (a document or table file given as
  // "-"). From then on no question is answered on the input: the answer is
  // no unless an option gives it. False with the system's reason when the
  // input cannot be read to its end (a read error is no end of the input).
  bool ReadInput(std::string& bytes, std::error_code& reason);

  // Reports of what was done ("wrote ...", "saved ..."): the output stream,
  // or the error stream once the output carries a document; nothing when the
  // run is quiet. When a person may be asked (the input and the output are
  // terminals with a pager to show them), reports are held until the
  // question: one longer than the screen is then shown through the pager,
  // so that its start is not lost above the question; held reports are
  // written as they are before anything else reaches the streams and when
  // the run ends (ReleaseReports).
  std::ostream& Report();
  // Writes the reports held so far, as they are.
  void ReleaseReports();
  // Whether reports longer than the screen go through the pager (--no-pager
  // says no).
  void SetPaging(bool paging) { paging_ = paging; }
  // The output stream carries data (a document) from now on: reports go to
  // the error stream.
  void ReportToError() { reportToError_ = true; }

  // One line "wendax: " + message on the error stream (UTF-8), ending any
  // progress line first.
  void Error(const std::string& message);

  // Asks the yes/no question text (Windows-1250, CR LF line breaks) on the
  // error stream. A policy other than Ask answers yes without reading (and,
  // in a quiet run, without showing the question), naming its option; without a terminal on the input, or when the input held data
  // (ReadInput), the answer is no, and the console says so. Otherwise one line is read: "y", "yes",
  // "t" or "tak" (any case) is yes; anything else, and the end of the input,
  // is no.
  bool Ask(const std::string& text, AnswerPolicy policy);
  // The same for a question of the tool's own, in UTF-8.
  bool AskUtf8(const std::string& text, AnswerPolicy policy);

  // Verbose: every log line of the run on a line of its own. Quiet: no log
  // lines, no progress and no reports. Not both.
  void SetVerbose(bool verbose) { verbose_ = verbose; }
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  bool Quiet() const { return quiet_; }

  // A log line of the run (Windows-1250): with verbose set a line of its own
  // on the error stream, otherwise the current progress line.
  void Log(const std::string& line);

  // True when progress lines are drawn: the error stream is a terminal and
  // the run is not quiet.
  bool ShowsProgress() const { return terminal_.errorIsTerminal && !quiet_; }
  // True when the output stream is a terminal (a person reads it).
  bool OutputIsTerminal() const { return terminal_.outputIsTerminal; }

  // A progress line (UTF-8) on the error stream, redrawn in place; only when
  // ShowsProgress(), and at most ten times a second unless `force` is set.
  void Progress(const std::string& text, bool force = false);
  // The progress line of a count (see ProgressLine); the time left is
  // measured from the first count after the last EndProgress.
  void CountProgress(const std::string& what, size_t done, size_t total);
  // Clears the progress line, if one is shown: nothing of it is left on the
  // terminal, and the cursor is back at the start of the line.
  void EndProgress();

  // The clock of the progress lines (the steady clock unless a test sets
  // another).
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  void SetClock(Clock clock) { clock_ = std::move(clock); }

 private:
  // Makes the error stream follow everything written to the output stream.
  void FlushOut();
  // Whether reports are held for the pager now.
  bool HoldsReports() const;
  // Shows the reports held so far before a question: through the pager when
  // they are longer than the screen, else as they are.
  void PageReports();

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  std::ostream none_{nullptr};  // takes reports when quiet, writes nothing
  TerminalInfo terminal_;
  bool verbose_ = false;
  bool quiet_ = false;
  bool reportToError_ = false;
  bool paging_ = true;
  std::ostringstream held_;  // reports held for the pager
  bool inputTaken_ = false;   // the input held data (ReadInput): no answers there
  size_t progressWidth_ = 0;  // characters of the progress line shown; 0 for none
  std::chrono::steady_clock::time_point lastProgress_{};
  bool counting_ = false;     // a count has started since the last EndProgress
  size_t countBase_ = 0;      // the count's `done` when it started
  std::chrono::steady_clock::time_point countStart_{};
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace wendax
