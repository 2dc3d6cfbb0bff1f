// Pattern: the one door to regular expressions.
//
// A pattern is written Perl-style: a delimiter, the body, the same delimiter
// again and trailing flag letters, e.g. "/&#?x?([0-9a-z]+);/i" or
// "#a/b#is". The first character is the delimiter; its LAST occurrence closes
// the body, so the body may contain the delimiter itself. Every character
// after the closing delimiter that is a known flag letter ORs its bit into
// the options (table below); any other character there is skipped.
//
// Typical use:
//
//   Pattern p(false);                      // cache off: short-lived pattern
//   p.SetPattern("/([a-z]+)=([0-9]+)/i");
//   p.SetSubject(text);
//   if (p.Match() > 0) value = p.Capture(2);
//
//   Pattern scanner;                       // cache on: set again and again
//   scanner.SetPattern(tag);               // compiled once per object
//   scanner.startOffset = position;        // caller moves the scan
//   scanner.Match();
//
//   std::string out = p.Replace("/x+/", "[$&]", text, 0);   // every match
//
// Texts are byte strings (Windows-1250); positions and lengths are bytes.
// The engine is PCRE's classic 8-bit interface with its built-in character
// tables (caseless matching folds ASCII letters only). Nothing here throws:
// a body that does not compile is reported through ErrorText/ErrorOffset and
// a count of -10.
//
// Compiled forms: every compilation goes through one bounded cache of the
// process, keyed by the body and the compilation options, so that a pattern
// text seen before (by any object) is not compiled again. Where the engine
// has a just-in-time compiler the form is also compiled to machine code
// (pcre_study with PCRE_STUDY_JIT_COMPILE) and executed that way; an
// execution the machine code gives up on (its stack too small, say) is run
// again by the interpreter. With the cache on, an object also keeps every
// form it used (one entry per distinct key, nothing evicted);
// with it off the object keeps at most the form in use, given up by the next
// SetPattern of another text or by destruction. A form stays alive while an
// object uses it, also when the process's cache has let it go. An execution
// allocates nothing: the offsets vector lives inside the object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace wendax {

// One compiled form of a body and options, with the engine's study data
// (machine code where the engine has it); shared and never changed.
struct CompiledForm;

// Number of compiled forms the process keeps for reuse.
constexpr size_t PAT_SHARED_FORMS = 64;

// Option bits of the flag letters. Compilation gets the options without B, N
// and E (PAT_COMPILE_MASK); execution gets only A, B, N and E
// (PAT_EXEC_MASK).
enum : uint32_t {
  PAT_CASELESS = 0x0001,        // i
  PAT_MULTILINE = 0x0002,       // m: ^ and $ at line ends
  PAT_DOTALL = 0x0004,          // s: dot matches line feed
  PAT_EXTENDED = 0x0008,        // x: white space and comments ignored
  PAT_ANCHORED = 0x0010,        // A: match only at startOffset
  PAT_DOLLAR_ENDONLY = 0x0020,  // D: $ only at the very end
  PAT_EXTRA = 0x0040,           // X: unknown backslash-letter is an error
  PAT_NOTBOL = 0x0080,          // B: subject start is not a line start
  PAT_NOTEOL = 0x0100,          // N: subject end is not a line end
  PAT_UNGREEDY = 0x0200,        // U
  PAT_NOTEMPTY = 0x0400,        // E: an empty match is not a match
  PAT_UTF8 = 0x0800,            // 8: UTF-8 subject and pattern
  PAT_COMPILE_MASK = ~0x0580u,
  PAT_EXEC_MASK = 0x0590u,
  PAT_KEY_MASK = 0x007Fu,       // the seven bits that enter the CacheKey
};

// Size of the engine's output vector. The engine uses its last third as work
// space, so at most 333 (start, end) pairs come back: the whole match and
// 332 groups.
constexpr int PAT_OFFSETS_SIZE = 1000;

// Count of a pattern before any execution and after a failed compilation.
constexpr int PAT_COUNT_NONE = -10;

class Pattern;

// Fills `replacement` (handed in empty) with the text that replaces the
// current match of `pattern`; reads the match through Capture/MatchStart.
// `userValue` is passed through unchanged from ReplaceWith.
using ReplaceCallback = void (*)(std::string& replacement, Pattern& pattern, intptr_t userValue);

class Pattern {
 public:
  // An empty pattern with the cache on.
  Pattern();
  // An empty pattern with the cache on or off. Every field starts empty,
  // null or 0; the count starts at -10.
  explicit Pattern(bool useCache);
  // Releases every compiled form the object owns.
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // Splits a delimited pattern text into body and options (the B bit left
  // by an earlier replacement goes). With the cache off the compiled form in
  // use is given up unless the text compiles to the same form. Subject and
  // startOffset stay as they are.
  void SetPattern(const std::string& patternText);

  // Takes the subject text and sets startOffset to 0.
  void SetSubject(const std::string& subject);
  void SetSubject(std::string&& subject);
  // The subject from `size` bytes at `data` (into the room the last subject
  // had, so that a run of short subjects allocates nothing).
  void SetSubject(const char* data, size_t size);

  // Compiles when needed (reusing the form in use when its key is unchanged,
  // else this object's cache entry, else the process's) and executes once
  // from startOffset, which does
  // not move. Returns the count: the number of (start, end) pairs filled
  // when a match was found, -1 for no match, 0 when the vector was too small,
  // another negative engine code on an engine error. Returns 0 when the body
  // does not compile: the count then reads -10, the matched flag is cleared
  // and ErrorText/ErrorOffset tell why.
  int Match();

  // SetPattern, SetSubject, Match(). Returns the count when positive, else 0.
  int Match(const std::string& patternText, const std::string& subject);

  // The text of group `index` (0 is the whole match) of the last execution;
  // empty when index is negative or not below the count, or when the group
  // did not take part.
  std::string Capture(int index) const;

  // Pointer into the subject at the first byte of the last match; null when
  // the last execution found none. Valid until the subject changes. Serves
  // replacement callbacks, which run while their match is current.
  const char* MatchStart() const;

  // The template with group references filled in from the current match,
  // left to right: "$d" or "\d" (one digit d) is Capture(d), so "$12" is
  // group 1 followed by "2"; "$&" is the whole match; "\&" is a literal
  // ampersand; every other byte, a trailing "$" or "\" included, is copied.
  std::string ExpandTemplate(const std::string& templateText) const;

  // Replaces matches in the subject from startOffset on, the template
  // expanded per match: the result is the subject before startOffset, then
  // the stretches between matches with each match replaced. `limit` 0
  // replaces every match, a positive limit at most that many. startOffset is
  // left behind the last match, and the B bit (subject start is not a line
  // start) is set once a match was replaced; it stays until the next
  // SetPattern. A match of the empty text is replaced and the byte behind it
  // copied unchanged, so the scan always advances (an empty match at the end
  // of the subject ends it). A body that does not compile gives the subject
  // unchanged.
  std::string Replace(const std::string& templateText, int limit);

  // As Replace, the replacement of each match made by `callback`.
  std::string ReplaceWith(ReplaceCallback callback, int limit, intptr_t userValue);

  // SetPattern, SetSubject, then Replace / ReplaceWith as above.
  std::string Replace(const std::string& patternText, const std::string& templateText,
                      const std::string& subject, int limit);
  std::string ReplaceWith(const std::string& patternText, ReplaceCallback callback,
                          const std::string& subject, int limit, intptr_t userValue);

  // The engine's own message from the last failed compilation (static text),
  // or null when the last compilation succeeded or none was needed.
  const char* ErrorText() const { return errorText_; }
  // Byte position in the body at which that compilation failed; 0 otherwise.
  int ErrorOffset() const { return errorOffset_; }

  // The cache key of a body and options: the body, "/", then one byte whose
  // code is 65 plus the options AND 0x7F ("abc" with i and s: "abc/F").
  static std::string CacheKey(const std::string& body, uint32_t options);

  bool Matched() const { return matched_; }
  int Count() const { return count_; }
  uint32_t Options() const { return options_; }
  const std::string& Body() const { return body_; }
  const std::string& Subject() const { return subject_; }
  // Number of compiled forms held in the cache (always 0 with the cache off).
  size_t CacheSize() const { return cache_.size(); }

  // Whether the form in use runs as machine code (the engine's just-in-time
  // compiler); false before the first compilation and where the engine has
  // none.
  bool UsesMachineCode() const;
  // Whether the engine this program is linked with has the just-in-time
  // compiler.
  static bool EngineHasMachineCode();

  // Whether compiled forms stay in this object's cache; fixed at birth.
  const bool useCache;
  // Subject position where the next execution starts. The XML reader moves
  // its scan through the subject with it.
  int startOffset = 0;
  // The engine's output vector: (start, end) pairs for group 0, 1, 2 ...;
  // -1 pairs for groups that did not take part.
  int offsets[PAT_OFFSETS_SIZE];

 private:
  // The key of the body and options in effect: CacheKey, followed by the
  // compile bits it leaves out (U, 8) when any is set.
  std::string FormKey() const;
  // One replacement run; `expand` makes the text of the current match.
  template <typename Expand>
  std::string ReplaceLoop(int limit, Expand expand);

  const char* errorText_ = nullptr;
  int errorOffset_ = 0;
  bool matched_ = false;
  int count_ = PAT_COUNT_NONE;
  uint32_t options_ = 0;
  std::map<std::string, std::shared_ptr<const CompiledForm>> cache_;
  std::shared_ptr<const CompiledForm> form_;  // the form in use
  std::string lastKey_;                       // FormKey of the form in use
  std::string key_;                           // FormKey of body_ and options_
  std::string patternText_;                   // the text of the last SetPattern
  std::string body_;
  std::string subject_;
};

}  // namespace wendax
