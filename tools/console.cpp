/*
 * Everything but the results stream goes to the error stream here, and progressWidth_ is the state
 * the methods share: while it is not zero, an unfinished line stands on the terminal. Error, Ask
 * and a verbose Log call EndProgress before writing, so their text starts on a cleared line. A Log
 * that is not verbose becomes a forced progress line instead.
 */
#include "console.h"

#include <cctype>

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
      // The LF of a CR LF pair is skipped, so "a\r\nb" gives one line break, not two.
      if (i + 1 < cp1250.size() && cp1250[i + 1] == '\n') ++i;
    } else {
      text += cp1250[i];
    }
  }
  return Cp1250ToUtf8(text);
}

// Blanks at both ends go before the comparison, so " Tak\r" still counts as yes.
bool IsYes(std::string answer) {
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
  size_t start = 0;
  while (start < answer.size() && std::isspace(static_cast<unsigned char>(answer[start]))) ++start;
  answer.erase(0, start);
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "y" || answer == "yes" || answer == "t" || answer == "tak";
}

}  // namespace

void Console::Error(const std::string& message) {
  EndProgress();
  err_ << "wendax: " << message << '\n';
  err_.flush();
}

bool Console::Ask(const std::string& text, const std::string& yesBy) {
  EndProgress();
  err_ << TerminalText(text);
  if (!yesBy.empty()) {
    err_ << " yes (" << yesBy << ")\n";
    return true;
  }
  if (!terminal_.inputIsTerminal) {
    err_ << " no\nwendax: no terminal to answer on, so the answer is no (--yes answers yes)\n";
    return false;
  }
  err_ << " [t/y = yes, N = no] ";
  err_.flush();
  std::string answer;
  if (!std::getline(in_, answer)) {
    // No Enter was echoed at the end of input, so the question's line is ended here.
    err_ << '\n';
    return false;
  }
  return IsYes(answer);
}

void Console::Log(const std::string& line) {
  if (!verbose_) {
    Progress(TerminalText(line), true);
    return;
  }
  EndProgress();
  err_ << TerminalText(line) << '\n';
}

void Console::Progress(const std::string& text, bool force) {
  if (!terminal_.errorIsTerminal) return;
  const auto now = std::chrono::steady_clock::now();
  // A width of zero lets the first line through at once, whatever the clock says.
  if (!force && progressWidth_ != 0 && now - lastProgress_ < std::chrono::milliseconds(100)) return;
  lastProgress_ = now;
  std::string line = "\r" + text;
  // Blanks cover the tail of a longer line: 9 bytes after 12 get 3 blanks.
  if (text.size() < progressWidth_) line.append(progressWidth_ - text.size(), ' ');
  err_ << line;
  err_.flush();
  // An empty text counts as width 1, as zero would mean that no line is shown.
  progressWidth_ = text.size() > 0 ? text.size() : 1;
}

void Console::EndProgress() {
  if (progressWidth_ == 0) return;
  err_ << '\r' << std::string(progressWidth_, ' ') << '\r';
  err_.flush();
  progressWidth_ = 0;
}

}  // namespace wendax
