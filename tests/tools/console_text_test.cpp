// The console that takes characters rather than bytes (the Windows console,
// written and read in UTF-16): what the tool writes reaches it in whole
// UTF-8 sequences however the writes cut them, a question reads one line and
// waits for no second one, and a redirected stream gets no console at all.
#include <gtest/gtest.h>

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console.h"
#include "terminal/terminal.h"
#include "support/readable_text.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

// The first count bytes of a UTF-8 text: a letter cut where a write may cut it.
std::string FirstBytes(std::string_view text, size_t count) { return std::string(text.substr(0, count)); }

// Whether the bytes are valid UTF-8 through and through.
bool WholeUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    uint32_t code = 0;
    if (!NextUtf8CodePoint(bytes, i, code)) return false;
  }
  return true;
}

TEST(WholeUtf8Prefix, HoldsBackOnlyASequenceTheNextBytesMayComplete) {
  const struct {
    const char* what;
    std::string bytes;
    size_t whole;
  } cases[] = {
      {"nothing", "", 0},
      {"plain letters", "abc", 3},
      {"a Polish letter whole", "ż", 2},
      {"a Polish letter cut", "a" + FirstBytes("ł", 1), 1},
      {"a Japanese letter whole", "日", 3},
      {"a Japanese letter, one byte of three", "x" + FirstBytes("日", 1), 1},
      {"a Japanese letter, two bytes of three", "x" + FirstBytes("日", 2), 1},
      {"a letter beyond the first plane whole", "😀", 4},
      {"a letter beyond the first plane, three bytes of four", FirstBytes("😀", 3), 0},
      {"a continuation byte with no start", "ab" + Bytes({0x80}), 3},
      {"a byte that starts nothing", "ab" + Bytes({0xFF}), 3},
      {"a start followed by a plain letter", FirstBytes("ł", 1) + "a", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WholeUtf8Prefix(c.bytes), c.whole);
  }
}

TEST(ConsoleTextBuffer, GivesTheConsoleWholeLettersHoweverTheWritesCutThem) {
  const std::string text = "Zażółć gęślą jaźń, Иван, 日本語 😀\n";
  std::vector<std::string> pieces;
  {
    ConsoleTextBuffer buffer([&pieces](std::string_view piece) {
      pieces.emplace_back(piece);
      return true;
    });
    std::ostream console(&buffer);
    // One byte at a time, each flushed: the worst a stream can do.
    for (char c : text) console << c << std::flush;
  }
  std::string shown;
  for (const std::string& piece : pieces) {
    EXPECT_TRUE(WholeUtf8(piece)) << piece;
    shown += piece;
  }
  EXPECT_EQ(shown, text);
}

TEST(ConsoleTextBuffer, AConsoleThatCannotBeWrittenFailsTheStream) {
  int writes = 0;
  ConsoleTextBuffer buffer([&writes](std::string_view) {
    ++writes;
    return false;
  });
  std::ostream console(&buffer);
  console << "Zapisano kontakty.\n" << std::flush;
  EXPECT_TRUE(console.bad());
  console << "dalej" << std::flush;
  EXPECT_EQ(writes, 1);
}

// A console that hands out typed lines and notes every time it is asked.
struct TypedLines {
  std::vector<std::string> lines;
  size_t asked = 0;
  ConsoleLineBuffer::LineReader Reader() {
    return [this](std::string& line) {
      if (++asked > lines.size()) return false;
      line = lines[asked - 1];
      return true;
    };
  }
};

TEST(ConsoleLineBuffer, AQuestionIsAnsweredWithOneLineAndNoSecondIsAwaited) {
  TerminalInfo terminal;
  terminal.inputIsTerminal = true;
  terminal.errorIsTerminal = true;
  const struct {
    const char* what;
    std::vector<std::string> typed;
    std::vector<bool> answers;
  } cases[] = {
      {"yes in Polish", {"tak\n"}, {true}},
      {"yes, typed with blanks", {"  T \n"}, {true}},
      {"no, in Polish letters", {"żadną miarą\n"}, {false}},
      {"two questions, a line each", {"t\n", "nie\n"}, {true, false}},
      {"the input ended (Ctrl+Z)", {}, {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TypedLines console{c.typed};
    ConsoleLineBuffer buffer(console.Reader());
    std::istream in(&buffer);
    std::ostringstream out, err;
    Console asking(in, out, err, terminal);
    for (size_t i = 0; i < c.answers.size(); ++i) {
      EXPECT_EQ(asking.AskUtf8("Zaimportować?", AnswerPolicy::Ask), c.answers[i]);
      // Each answer took one line of the console: none was asked for ahead.
      EXPECT_EQ(console.asked, i + 1);
    }
    EXPECT_NE(err.str().find("Zaimportować?"), std::string::npos) << err.str();
  }
}

// Under a test runner the streams are pipes or files: no console takes them,
// and their bytes go as they are.
TEST(ConsoleStreamBuffer, ARedirectedStreamHasNone) {
  EXPECT_EQ(ConsoleStreamBuffer(StandardStream::Output), nullptr);
}

}  // namespace

}  // namespace wendax
