/*
 * Puts results, reports, questions and progress lines on the tool's streams, and supplies buffers
 * that such streams can write through or read from. Reports may gather in held_ until a question
 * pages them or writes them as they are; an error message releases them first. Messages, questions
 * and verbose log lines clear the progress line and flush the output stream before they are
 * written, so that the two streams read in order. progressWidth_ carries the state of the drawn
 * line between calls. The two output buffers gather bytes up to a limit and, once a write has
 * failed, refuse all that follows.
 */
#include "terminal/console.h"

#include "platform/file_calls.h"
#include "platform/platform.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "terminal/translation.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

// The text for the terminal: UTF-8, CR LF and lone CR as line feeds.
std::string TerminalText(const std::string& cp1250) {
  std::string text;
  text.reserve(cp1250.size());
  for (size_t i = 0; i < cp1250.size(); ++i) {
    if (cp1250[i] == '\r') {
      text += '\n';
      // Skips the feed of a CR LF pair, so "a\r\nb\rc" becomes "a\nb\nc" with no blank line
      // between.
      if (i + 1 < cp1250.size() && cp1250[i + 1] == '\n') ++i;
    } else {
      text += cp1250[i];
    }
  }
  return Cp1250ToUtf8(text);
}

// Trimming also takes off the CR that a line read up to its feed may still end with; an answer of
// blanks alone becomes empty and so means no.
bool IsYes(std::string answer) {
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
  size_t start = 0;
  while (start < answer.size() && std::isspace(static_cast<unsigned char>(answer[start]))) ++start;
  answer.erase(0, start);
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "y" || answer == "yes" || answer == "t" || answer == "tak";
}

// Characters (not bytes) of a UTF-8 text: the places it takes on the terminal.
size_t Width(const std::string& utf8) {
  size_t width = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

// The first `columns` characters of a UTF-8 text.
std::string Shortened(const std::string& utf8, size_t columns) {
  size_t characters = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // The count rises only on bytes that start a character, so the cut falls just before such a
    // byte and splits no sequence: with columns 2, "abc" is cut at "c", when two characters have
    // been counted.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && characters++ == columns) return utf8.substr(0, i);
  }
  return utf8;
}

std::string TimeText(double seconds) {
  // Rounding up comes before the unit is chosen, so 59.2 seconds reads "1 min 00 s" and not "60
  // s". From an hour on the odd seconds are dropped: 3725 gives "1 h 02 min".
  const long long whole = std::llround(std::ceil(seconds));
  const auto two = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (whole < 60) return Fill(Tr("{1} s"), {std::to_string(whole)});
  if (whole < 3600) return Fill(Tr("{1} min {2} s"), {std::to_string(whole / 60), two(whole % 60)});
  return Fill(Tr("{1} h {2} min"), {std::to_string(whole / 3600), two(whole / 60 % 60)});
}

}  // namespace

std::string ProgressLine(const std::string& what, size_t done, size_t total, double secondsLeft) {
  if (total < done) total = done;
  std::string line = what + ": " + std::to_string(done) + "/" + std::to_string(total);
  if (total > 0) {
    // The division rounds down, so 199 of 200 shows 99% and 100% appears only when the count is
    // complete.
    line += " (" + std::to_string(static_cast<unsigned long long>(done) * 100 / total) + "%)";
  }
  if (secondsLeft >= 0 && done < total) line += Fill(Tr(", about {1} left"), {TimeText(secondsLeft)});
  return line;
}

CheckedOutputBuffer::CheckedOutputBuffer(std::FILE* stream) : stream_(stream) {}

CheckedOutputBuffer::~CheckedOutputBuffer() {
  if (!pending_.empty()) Drain();
}

bool CheckedOutputBuffer::Drain() {
  // After the first failure nothing more is written, so error_ keeps the reason of that failure
  // and not of a later one.
  if (error_) return false;
  if (!pending_.empty() && !platform::WriteStream(stream_, pending_.data(), pending_.size())) {
    error_ = platform::LastFileError();
  }
  pending_.clear();
  return !error_;
}

CheckedOutputBuffer::int_type CheckedOutputBuffer::overflow(int_type c) {
  // An end-of-file argument carries no character to store; not_eof answers with a value that means
  // success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (error_) return traits_type::eof();
  pending_ += traits_type::to_char_type(c);
  if (pending_.size() >= (1 << 16) && !Drain()) return traits_type::eof();
  return c;
}

std::streamsize CheckedOutputBuffer::xsputn(const char* data, std::streamsize n) {
  if (error_) return 0;
  pending_.append(data, static_cast<size_t>(n));
  if (pending_.size() >= (1 << 16) && !Drain()) return 0;
  return n;
}

int CheckedOutputBuffer::sync() {
  // Two steps are needed: Drain only hands the bytes to the C stream, which may hold them in a
  // buffer of its own until it is flushed.
  if (!Drain()) return -1;
  if (!platform::FlushStream(stream_)) {
    error_ = platform::LastFileError();
    return -1;
  }
  return 0;
}

std::error_code StreamFailure(std::ostream& stream) {
  // Another kind of buffer, or none, makes the cast null, and the result is then an empty code.
  const auto* checked = dynamic_cast<const CheckedOutputBuffer*>(stream.rdbuf());
  return checked != nullptr ? checked->Error() : std::error_code();
}

size_t WholeUtf8Prefix(std::string_view bytes) {
  // The last lead byte among the last four: only its sequence may be cut.
  const size_t size = bytes.size();
  for (size_t back = 1; back <= 4 && back <= size; ++back) {
    const unsigned char byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const size_t length = byte < 0x80 ? 1 : (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3
                                          : (byte & 0xF8) == 0xF0 ? 4 : 1;
    // back is how many bytes of the last sequence are present. For "a" and 0xC5 it is 1 of 2, so
    // the result is 1; with 0xBC added it is 2 of 2 and the whole size is returned.
    return back < length ? size - back : size;
  }
  return size;
}

// No further bytes can come to complete a cut sequence, so everything is handed over.
ConsoleTextBuffer::~ConsoleTextBuffer() { Drain(true); }

bool ConsoleTextBuffer::Drain(bool all) {
  if (failed_) return false;
  const size_t whole = all ? pending_.size() : WholeUtf8Prefix(pending_);
  if (whole > 0 && !write_(std::string_view(pending_.data(), whole))) failed_ = true;
  // What stays behind is at most three bytes of a cut sequence, which the next write continues.
  pending_.erase(0, whole);
  return !failed_;
}

ConsoleTextBuffer::int_type ConsoleTextBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (failed_) return traits_type::eof();
  pending_ += traits_type::to_char_type(c);
  if (pending_.size() >= (1 << 12) && !Drain(false)) return traits_type::eof();
  return c;
}

std::streamsize ConsoleTextBuffer::xsputn(const char* data, std::streamsize n) {
  if (failed_) return 0;
  pending_.append(data, static_cast<size_t>(n));
  if (pending_.size() >= (1 << 12) && !Drain(false)) return 0;
  return n;
}

int ConsoleTextBuffer::sync() { return Drain(false) ? 0 : -1; }

ConsoleLineBuffer::int_type ConsoleLineBuffer::underflow() {
  if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  line_.clear();
  // ended_ stays set, so a reader that tries again after the end does not make the console wait
  // for another line.
  if (ended_ || !readLine_(line_) || line_.empty()) {
    ended_ = true;
    return traits_type::eof();
  }
  // The read pointers point into line_ itself, which therefore must not change until the reader
  // has used up this line.
  setg(&line_[0], &line_[0], &line_[0] + line_.size());
  return traits_type::to_int_type(*gptr());
}

bool Console::HoldsReports() const {
  return paging_ && !quiet_ && !reportToError_ && terminal_.inputIsTerminal && terminal_.outputRows > 0 &&
         terminal_.page;
}

std::ostream& Console::Report() {
  if (quiet_) return none_;
  if (HoldsReports()) return held_;
  if (!reportToError_) {
    ReleaseReports();
    return out_;
  }
  EndProgress();
  // Reports held while paging was still possible go out before the new one, which keeps their
  // order.
  ReleaseReports();
  FlushOut();
  return err_;
}

void Console::ReleaseReports() {
  if (held_.tellp() <= 0) return;
  out_ << held_.str();
  // Emptying the text also sets the write position back to zero, which the tellp test relies on to
  // see that nothing is held.
  held_.str(std::string());
}

void Console::PageReports() {
  if (held_.tellp() <= 0) return;
  const std::string text = held_.str();
  held_.str(std::string());
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // The question takes the screen's last line.
  if (lines + 1 > terminal_.outputRows) {
    EndProgress();
    out_.flush();
    if (terminal_.page(text)) return;
  }
  out_ << text;
}

void Console::FlushOut() { out_.flush(); }

void Console::Error(const std::string& message) {
  EndProgress();
  ReleaseReports();
  FlushOut();
  err_ << "wendax: " << message << '\n';
  err_.flush();
}

bool Console::ReadInput(std::string& bytes, std::error_code& reason) {
  // Set before reading, so that even a failed read leaves no question to be answered from the
  // input.
  inputTaken_ = true;
  // The process's own input is read with the system's calls: a stream takes
  // a failed read for the end of the input.
  if (&in_ == &std::cin) return platform::ReadStandardInput(bytes, reason);
  bytes.assign(std::istreambuf_iterator<char>(in_), std::istreambuf_iterator<char>());
  if (!in_.bad()) return true;
  reason = std::make_error_code(std::errc::io_error);
  return false;
}

const char* AnsweringOption(AnswerPolicy policy) {
  switch (policy) {
    case AnswerPolicy::YesByYes: return "--yes";
    case AnswerPolicy::YesByDryRun: return "--dry-run";
    case AnswerPolicy::Ask: break;
  }
  return nullptr;
}

bool Console::Ask(const std::string& text, AnswerPolicy policy) {
  return AskUtf8(TerminalText(PluginText(text)), policy);
}

bool Console::AskUtf8(const std::string& text, AnswerPolicy policy) {
  const char* yesBy = AnsweringOption(policy);
  // Returns before the progress line or the held reports are touched: a quiet run shows no trace
  // of the question.
  if (yesBy != nullptr && quiet_) return true;
  EndProgress();
  // The pager waits for a person, so it is used only when an answer will really be read from one.
  if (yesBy == nullptr && !inputTaken_ && terminal_.inputIsTerminal) {
    PageReports();
  } else {
    ReleaseReports();
  }
  FlushOut();
  err_ << text;
  if (yesBy != nullptr) {
    err_ << Fill(Tr(" yes ({1})"), {yesBy}) << '\n';
    return true;
  }
  if (inputTaken_) {
    err_ << Tr(" no") << "\nwendax: "
         << Tr("standard input held the document, so no answer can be read there; the answer is no "
               "(--yes answers yes)")
         << '\n';
    return false;
  }
  if (!terminal_.inputIsTerminal) {
    err_ << Tr(" no") << "\nwendax: " << Tr("no terminal to answer on, so the answer is no (--yes answers yes)")
         << '\n';
    return false;
  }
  // TRANSLATORS: "t" (tak) and "y" both answer yes, in either language.
  err_ << Tr(" [t/y = yes, N = no] ");
  err_.flush();
  std::string answer;
  if (!std::getline(in_, answer)) {
    // No Enter ended the question's line, so it is ended here.
    err_ << '\n';
    return false;
  }
  return IsYes(answer);
}

void Console::Log(const std::string& line) {
  if (quiet_) return;
  if (!verbose_) {
    Progress(TerminalText(PluginText(line)), true);
    return;
  }
  EndProgress();
  FlushOut();
  err_ << TerminalText(PluginText(line)) << '\n';
}

void Console::Progress(const std::string& text, bool force) {
  if (!ShowsProgress()) return;
  const auto now = clock_();
  // The first line after EndProgress is drawn at once, as the width is then 0. An update that
  // comes too soon is dropped, not kept for later.
  if (!force && progressWidth_ != 0 && now - lastProgress_ < std::chrono::milliseconds(100)) return;
  lastProgress_ = now;
  // One character short of the terminal's width: a line that filled it
  // would put the cursor on the next line, where "\r" cannot reach back.
  const size_t columns = terminal_.errorColumns > 1 ? terminal_.errorColumns : 80;
  const std::string shown = Shortened(text, columns - 1);
  const size_t width = Width(shown);
  std::string line = "\r" + shown;
  if (terminal_.erasesLine) {
    line += "\x1b[K";
  } else if (width < progressWidth_) {
    // Blanks cover the tail of a longer line before: 30 characters followed by 25 need 5.
    line.append(progressWidth_ - width, ' ');
  }
  FlushOut();
  err_ << line;
  err_.flush();
  // Zero would mean that no line is shown, so an empty text counts as one character.
  progressWidth_ = width > 0 ? width : 1;
}

void Console::CountProgress(const std::string& what, size_t done, size_t total) {
  if (!ShowsProgress()) return;
  const auto now = clock_();
  if (!counting_) {
    counting_ = true;
    // Work done before the first count took no measured time, so it must not enter the speed.
    countBase_ = done;
    countStart_ = now;
  }
  double secondsLeft = -1;
  const double elapsed = std::chrono::duration<double>(now - countStart_).count();
  if (done > countBase_ && total > done && elapsed > 0) {
    // From a base of 10, reaching 30 of 110 after 4 seconds gives 4 / 20 * 80, or 16 seconds left.
    secondsLeft = elapsed / static_cast<double>(done - countBase_) * static_cast<double>(total - done);
  }
  // The final count is forced, or the limit on redrawing could leave the line short of 100%.
  Progress(ProgressLine(what, done, total, secondsLeft), done == total);
}

void Console::EndProgress() {
  // Reset even when no line is shown, so that the next count measures its time afresh.
  counting_ = false;
  if (progressWidth_ == 0) return;
  if (terminal_.erasesLine) {
    err_ << "\r\x1b[K";
  } else {
    err_ << '\r' << std::string(progressWidth_, ' ') << '\r';
  }
  err_.flush();
  progressWidth_ = 0;
}

}  // namespace wendax
