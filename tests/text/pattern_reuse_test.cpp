// The reader's patterns as they run (compiled forms reused, machine code
// where the engine has it, tags and references found by hand) against the
// plain way: each pattern compiled afresh and executed by the engine's
// interpreter, over many generated documents.
#include <pcre.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/cp1250.h"
#include "text/entity_patterns.h"
#include "text/entities.h"
#include "text/pattern.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

// ---- The plain way ----------------------------------------------------------------

// One delimited pattern text compiled afresh, nothing studied: the first
// character is the delimiter, its last occurrence closes the body, the
// letters behind it are the flags.
class PlainPattern {
 public:
  explicit PlainPattern(const std::string& text) {
    const size_t close = text.find_last_of(text[0]);
    int options = 0;
    for (size_t i = close + 1; i < text.size(); ++i) {
      switch (text[i]) {
        case 'i': options |= PCRE_CASELESS; break;
        case 'm': options |= PCRE_MULTILINE; break;
        case 's': options |= PCRE_DOTALL; break;
        case 'A': options |= PCRE_ANCHORED; break;
        default: ADD_FAILURE() << "flag " << text[i] << " not expected here";
      }
    }
    const char* error = nullptr;
    int at = 0;
    code_ = pcre_compile(text.substr(1, close - 1).c_str(), options, &error, &at, nullptr);
    EXPECT_NE(code_, nullptr) << text;
  }
  ~PlainPattern() { pcre_free(code_); }
  PlainPattern(const PlainPattern&) = delete;
  PlainPattern& operator=(const PlainPattern&) = delete;

  // The engine's answer and offsets for subject from start.
  int Exec(const std::string& subject, int start, int options, std::vector<int>& offsets) const {
    offsets.assign(PAT_OFFSETS_SIZE, -1);
    return pcre_exec(code_, nullptr, subject.data(), static_cast<int>(subject.size()), start, options,
                     offsets.data(), PAT_OFFSETS_SIZE);
  }

 private:
  pcre* code_ = nullptr;
};

std::string Group(const std::string& subject, const std::vector<int>& offsets, int count, int index) {
  if (index >= count || offsets[2 * index] < 0) return std::string();
  return subject.substr(offsets[2 * index], offsets[2 * index + 1] - offsets[2 * index]);
}

// What one reference stands for: the five names, else the leading digits of
// the name as a number (hexadecimal when the third character of the
// reference is a lower-case x): below 256 that byte (none for 0), above it
// the character's Windows-1250 byte, and the reference itself when it has
// none.
std::string Referenced(const std::string& reference, const std::string& name) {
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  const unsigned base = reference[2] == 'x' ? 16 : 10;
  uint32_t number = 0;
  for (char c : name) {
    unsigned digit = 99;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z') digit = static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') digit = static_cast<unsigned>(c - 'A' + 10);
    if (digit >= base) break;
    if (number <= 0x10FFFF) number = number * base + digit;
  }
  if (number == 0) return std::string();
  if (number < 256) return std::string(1, static_cast<char>(number));
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (kCp1250HighHalf[byte - 0x80] == number) return std::string(1, static_cast<char>(byte));
  }
  return reference;
}

// A replacement run: every match (none is empty here) replaced by what
// `replace` makes of the subject and offsets; after the first, the subject
// start no longer counts as a line start.
template <typename Replace>
std::string PlainReplace(const PlainPattern& pattern, const std::string& subject, Replace replace) {
  std::string out;
  std::vector<int> offsets;
  int from = 0, options = 0;
  while (true) {
    const int count = pattern.Exec(subject, from, options, offsets);
    if (count < 1) break;
    out.append(subject, from, offsets[0] - from);
    out += replace(count, offsets);
    from = offsets[1];
    options |= PCRE_NOTBOL;
  }
  out.append(subject, from, std::string::npos);
  return out;
}

std::string PlainDecode(const std::string& text) {
  static const PlainPattern reference(ENTITY_DECODE_PATTERN);
  return PlainReplace(reference, text, [&text](int count, const std::vector<int>& offsets) {
    return Referenced(Group(text, offsets, count, 0), Group(text, offsets, count, 1));
  });
}

// ---- Generated documents ---------------------------------------------------------------

// A Polish letter, and the highest byte, among the pieces.
constexpr auto kPolishLetter = Cp1250("ą");
constexpr char kHighestByte[] = {static_cast<char>(0xFF), '\0'};

// Pieces that make tags, near-tags, attributes, references and sections.
const char* const kPieces[] = {
    "<",  ">",   "/",   " ",    "\t",   "\n",  "\r",   "?",       "!",      "a",     "cell",  "row",
    "=",  "\"",  "&",   "#",    "x",    "X",   ";",    "<![CDATA[", "]]>",  "name",  "ID",    "encoded",
    "1",  "42",  "z",   "&#60;", "&amp;", "&lt", "&#x4a;", "&#X4a;", "&x;",  "&#;",   "&quot;", "&AMP;",
    "<cell name=\"", "\">", "</cell>", "<row id=\"7\">", "</row>", " />", kPolishLetter.c_str(), kHighestByte, "-->", "<!--",
};

std::string Generate(std::mt19937& random, size_t pieces) {
  std::string text;
  for (size_t i = 0; i < pieces; ++i) text += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
  return text;
}

constexpr uint32_t kDocuments = 1500;

// ---- The comparisons ---------------------------------------------------------------------

// A pattern of the kind the reader once ran for every tag: lazy runs,
// look-ahead, caseless and dot-all.
const char* const kTagPattern = R"(#<(?!\?|\!)[ \t]*(/?)([^>/ \t\n\r]+)(?=\t| |\n|>|\r).*?(/?)>#is)";

TEST(PatternReuse, ReusedFormsAnswerAsAFreshCompilation) {
  const std::vector<std::string> patterns = {
      kTagPattern,
      std::string(kTagPattern) + "A",
      R"(/[ \t]name[ \t]*=[ \t]*["](.*?)["]/is)",
      R"(/[ \t]encoded[ \t]*=[ \t]*["](.*?)["]/is)",
      R"(/[ \n]*<!\[CDATA\[(.*?)\]\]>/mA)",
      "/<.+>/mA",
      ENTITY_DECODE_PATTERN,
      ENTITY_ENCODE_PATTERN,
  };
  std::vector<std::unique_ptr<PlainPattern>> plain;
  for (const std::string& text : patterns) plain.push_back(std::make_unique<PlainPattern>(text));
  Pattern kept;           // cache on: one object for all patterns
  Pattern shortLived(false);
  std::vector<int> offsets;
  for (uint32_t seed = 1; seed <= kDocuments / 10; ++seed) {
    std::mt19937 random(seed);
    const std::string subject = Generate(random, 40);
    for (size_t p = 0; p < patterns.size(); ++p) {
      for (Pattern* pattern : {&kept, &shortLived}) {
        pattern->SetPattern(patterns[p]);
        pattern->SetSubject(subject);
        for (int start = 0; start <= static_cast<int>(subject.size()); ++start) {
          pattern->startOffset = start;
          const int count = pattern->Match();
          const int expected = plain[p]->Exec(subject, start, 0, offsets);
          ASSERT_EQ(count, expected) << patterns[p] << " seed " << seed << " start " << start;
          for (int i = 0; i < 2 * count; ++i) {
            ASSERT_EQ(pattern->offsets[i], offsets[i]) << patterns[p] << " seed " << seed << " start " << start;
          }
        }
      }
    }
  }
}

TEST(PatternReuse, ReferencesDecodedByHandAsThePatternReplacesThem) {
  for (uint32_t seed = 1; seed <= kDocuments; ++seed) {
    std::mt19937 random(seed);
    const std::string text = Generate(random, 30);
    ASSERT_EQ(DecodeEntities(text), PlainDecode(text)) << "seed " << seed;
  }
}

TEST(PatternReuse, MachineCodeWhereTheEngineHasIt) {
  Pattern pattern;
  ASSERT_GT(pattern.Match("/b+/", "abbc"), 0);
  EXPECT_EQ(pattern.UsesMachineCode(), Pattern::EngineHasMachineCode());
}

}  // namespace

}  // namespace wendax
