#include "text/xml_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/cp1250.h"
#include "text/entities.h"

namespace wendax {

namespace {

// The character a Windows-1250 byte stands for; 0 for an unassigned one.
uint32_t CodeOf(unsigned char byte) { return byte < 0x80 ? byte : kCp1250HighHalf[byte - 0x80]; }

// XML's name characters (fifth edition), for the characters Windows-1250 has.
bool IsNameStartCode(uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool IsNameCode(uint32_t c) {
  return IsNameStartCode(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Byte classes of text: plain, one that needs a look, one XML forbids.
enum : uint8_t { kPlain = 0, kSpecial = 1, kForbidden = 2, kUnassigned = 3 };

struct ByteClasses {
  uint8_t of[256] = {};
  ByteClasses() {
    for (int b = 0; b < 0x20; ++b) of[b] = kForbidden;
    of[static_cast<unsigned char>('\t')] = of[static_cast<unsigned char>('\n')] = kPlain;
    of[static_cast<unsigned char>('\r')] = kPlain;
    of[static_cast<unsigned char>('<')] = of[static_cast<unsigned char>('&')] = kSpecial;
    of[static_cast<unsigned char>(']')] = kSpecial;
    for (int b = 0x80; b < 0x100; ++b) {
      if (CodeOf(static_cast<unsigned char>(b)) == 0) of[b] = kUnassigned;
    }
  }
};

const ByteClasses& Classes() {
  static const ByteClasses classes;
  return classes;
}

class Checker {
 public:
  Checker(std::string_view text, bool looksForUnassigned, const std::vector<std::string>& paths)
      : t_(text), n_(text.size()), classes_(Classes().of), looks_(looksForUnassigned) {
    check_.spans.assign(paths.size(), ElementSpan());
    for (size_t i = 0; i < paths.size() && i < 64; ++i) {
      std::vector<std::string_view> names;
      const std::string_view path = paths[i];
      for (size_t from = 0; from <= path.size();) {
        const size_t slash = std::min(path.find('/', from), path.size());
        names.push_back(path.substr(from, slash - from));
        from = slash + 1;
      }
      if (!path.empty()) {
        wanted_ |= uint64_t{1} << i;
        paths_.push_back(std::move(names));
      } else {
        paths_.emplace_back();
      }
    }
  }

  XmlCheck Run() {
    Document();
    if (check_.fault) check_.fault.line = LineAt(t_, check_.fault.offset);
    return check_;
  }

 private:
  bool Failed() const { return static_cast<bool>(check_.fault); }

  bool Fail(XmlFault::Kind kind, size_t at, std::string what) {
    if (!Failed()) {
      check_.fault.kind = kind;
      check_.fault.offset = std::min(at, n_);
      check_.fault.what = std::move(what);
    }
    return false;
  }
  // Not well-formed; when the fault is the end of the text, the document
  // was cut.
  bool Bad(size_t at, const char* what) {
    const bool cut = at >= n_ || i_ >= n_;
    return Fail(cut ? XmlFault::Kind::Cut : XmlFault::Kind::NotWellFormed, at,
                cut ? "the document ends before its elements are closed (a file cut short?)" : what);
  }

  bool StartsWith(size_t at, const char* s) const {
    const size_t size = std::strlen(s);
    return at <= n_ && n_ - at >= size && t_.compare(at, size, s) == 0;
  }

  void SkipBlanks() {
    while (i_ < n_ && IsBlank(t_[i_])) ++i_;
  }

  // A character of a comment, processing instruction or CDATA section.
  bool CheckByte(size_t at) {
    const uint8_t kind = classes_[static_cast<unsigned char>(t_[at])];
    if (kind == kForbidden) return Bad(at, "a control character that XML does not allow");
    if (kind == kUnassigned) NoteUnassigned(at);
    return true;
  }

  // Checks the bytes of [from, to) as characters.
  bool CheckBytes(size_t from, size_t to) {
    for (size_t at = from; at < to; ++at) {
      const uint8_t kind = classes_[static_cast<unsigned char>(t_[at])];
      if (kind >= kForbidden && !CheckByte(at)) return false;
    }
    return true;
  }

  void NoteUnassigned(size_t at) {
    if (looks_ && check_.unassignedByte == std::string::npos) check_.unassignedByte = at;
  }

  // A name of an element, attribute or processing instruction: one with a
  // colon takes part in namespaces (which forbid one in the last).
  void NoteNamespaces(std::string_view name) {
    if (!check_.namespaces && name.find(':') != std::string_view::npos) check_.namespaces = true;
  }

  // A name at i_; its bytes in name.
  bool Name(std::string_view& name) {
    const size_t start = i_;
    if (i_ >= n_ || !IsNameStartCode(CodeOf(static_cast<unsigned char>(t_[i_])))) {
      return Bad(i_, "a name is expected here");
    }
    ++i_;
    while (i_ < n_ && IsNameCode(CodeOf(static_cast<unsigned char>(t_[i_])))) ++i_;
    name = t_.substr(start, i_ - start);
    return true;
  }

  // A reference at i_ (an "&"), moved past.
  bool Reference() {
    const size_t start = i_++;
    if (i_ < n_ && t_[i_] == '#') {
      ++i_;
      int base = 10;
      if (i_ < n_ && t_[i_] == 'x') {
        base = 16;
        ++i_;
      }
      const size_t digits = i_;
      uint32_t number = 0;
      for (; i_ < n_; ++i_) {
        const char c = t_[i_];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        number = number > 0x10FFFF ? number : number * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
      }
      if (i_ == digits || i_ >= n_ || t_[i_] != ';') return Bad(start, "a character reference is not complete");
      ++i_;
      if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF) || number == 0xFFFE ||
          number == 0xFFFF) {
        return Bad(start, "a character reference names no character");
      }
      if (ReferencedByte(number) < 0) {
        check_.fault.character = number;
        return Fail(XmlFault::Kind::NotInWindows1250, start, "");
      }
      return true;
    }
    std::string_view name;
    if (!Name(name)) return Bad(start, "a \"&\" that begins no reference (write &amp;)");
    if (i_ >= n_ || t_[i_] != ';') return Bad(start, "a \"&\" that begins no reference (write &amp;)");
    ++i_;
    if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos") return true;
    return Fail(XmlFault::Kind::UnknownEntity, start, std::string(name));
  }

  // "<!--" at i_.
  bool Comment() {
    const size_t start = i_;
    const size_t dashes = t_.find("--", start + 4);
    if (dashes == std::string_view::npos) return Bad(start, "a comment is not closed");
    if (dashes + 2 >= n_ || t_[dashes + 2] != '>') return Bad(dashes, "\"--\" inside a comment");
    if (!CheckBytes(start + 4, dashes)) return false;
    i_ = dashes + 3;
    return true;
  }

  // A pseudo-attribute of the XML declaration at i_ (behind a blank):
  // name, "=", a quoted value; value receives it.
  bool DeclarationValue(const char* name, std::string_view& value) {
    if (!StartsWith(i_, name)) return false;
    size_t at = i_ + std::strlen(name);
    while (at < n_ && IsBlank(t_[at])) ++at;
    if (at >= n_ || t_[at] != '=') return false;
    ++at;
    while (at < n_ && IsBlank(t_[at])) ++at;
    if (at >= n_ || (t_[at] != '"' && t_[at] != '\'')) return false;
    const size_t end = t_.find(t_[at], at + 1);
    if (end == std::string_view::npos) return false;
    value = t_.substr(at + 1, end - at - 1);
    i_ = end + 1;
    return true;
  }

  // The XML declaration at the start: version, then optionally encoding and
  // standalone, in this order.
  bool XmlDeclaration() {
    const size_t start = i_;
    i_ += 5;
    std::string_view value;
    SkipBlanks();
    if (i_ == start + 5 || !DeclarationValue("version", value) || value.size() < 3 || value.substr(0, 2) != "1." ||
        value.find_first_not_of("0123456789", 2) != std::string_view::npos) {
      return Bad(start, "the XML declaration has no version 1.x");
    }
    size_t before = i_;
    SkipBlanks();
    if (i_ > before && DeclarationValue("encoding", value)) {
      if (value.empty() || !((value[0] | 0x20) >= 'a' && (value[0] | 0x20) <= 'z') ||
          value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-", 1) !=
              std::string_view::npos) {
        return Bad(start, "the XML declaration names no encoding");
      }
      before = i_;
      SkipBlanks();
    }
    if (i_ > before && DeclarationValue("standalone", value)) {
      if (value != "yes" && value != "no") return Bad(start, "the XML declaration's standalone is neither yes nor no");
      SkipBlanks();
    }
    if (!StartsWith(i_, "?>")) return Bad(i_, "the XML declaration is not closed");
    i_ += 2;
    return true;
  }

  // "<?" at i_.
  bool ProcessingInstruction() {
    if (i_ == 0 && StartsWith(0, "<?xml") && n_ > 5 && IsBlank(t_[5])) return XmlDeclaration();
    const size_t start = i_;
    i_ += 2;
    std::string_view target;
    if (!Name(target)) return false;
    NoteNamespaces(target);
    if (target == "xml" && start != 0) return Bad(start, "an XML declaration that is not at the very start");
    // XML keeps the name "xml" in any letter case to itself.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l') {
      return Bad(start, "a processing instruction named xml, which XML reserves");
    }
    const size_t end = t_.find("?>", i_);
    if (end == std::string_view::npos) return Bad(start, "a processing instruction is not closed");
    if (end > i_ && !IsBlank(t_[i_])) return Bad(i_, "a blank is expected behind the name");
    if (!CheckBytes(i_, end)) return false;
    i_ = end + 2;
    return true;
  }

  // A quoted literal at i_ (of a document type), moved past.
  bool Literal() {
    if (i_ >= n_ || (t_[i_] != '"' && t_[i_] != '\'')) return Bad(i_, "a quoted text is expected");
    const size_t end = t_.find(t_[i_], i_ + 1);
    if (end == std::string_view::npos) return Bad(i_, "a quoted text is not closed");
    i_ = end + 1;
    return true;
  }

  // "<!DOCTYPE" at i_.
  bool DocumentType() {
    const size_t start = i_;
    i_ += 9;
    if (i_ >= n_ || !IsBlank(t_[i_])) return Bad(i_, "a blank is expected behind <!DOCTYPE");
    SkipBlanks();
    std::string_view name;
    if (!Name(name)) return false;
    SkipBlanks();
    if (StartsWith(i_, "SYSTEM") || StartsWith(i_, "PUBLIC")) {
      return Fail(XmlFault::Kind::ExternalDocumentType, start, "");
    }
    if (i_ < n_ && t_[i_] == '[') {
      ++i_;
      for (;;) {
        SkipBlanks();
        if (i_ >= n_) return Bad(start, "the document type is not closed");
        if (t_[i_] == ']') {
          ++i_;
          break;
        }
        if (StartsWith(i_, "<!--")) {
          if (!Comment()) return false;
        } else if (StartsWith(i_, "<?")) {
          if (!ProcessingInstruction()) return false;
        } else if (StartsWith(i_, "<!") || t_[i_] == '%') {
          return Fail(XmlFault::Kind::DeclaresEntities, i_, "");
        } else {
          return Bad(i_, "the document type holds something that is no declaration");
        }
      }
      SkipBlanks();
    }
    if (i_ >= n_ || t_[i_] != '>') return Bad(i_, "the document type is not closed");
    ++i_;
    return true;
  }

  // The paths asked for that the element of name, opened inside the open
  // elements, is on the way to (in reach) or at the end of, and not met
  // before (ends).
  void Reach(std::string_view name, uint64_t& reach, uint64_t& ends) const {
    reach = ends = 0;
    uint64_t candidates = open_.empty() ? wanted_ : reach_.back();
    const size_t depth = open_.size();
    while (candidates != 0) {
      const int i = __builtin_ctzll(candidates);
      candidates &= candidates - 1;
      const std::vector<std::string_view>& names = paths_[static_cast<size_t>(i)];
      if (names.size() <= depth || names[depth] != name) continue;
      if (names.size() > depth + 1) {
        reach |= uint64_t{1} << i;
      } else if (check_.spans[static_cast<size_t>(i)].elementStart < 0) {
        ends |= uint64_t{1} << i;
      }
    }
  }

  // Notes the start of an element at the end of paths (ends): its tag from
  // start to i_, closed by itself or not.
  void NoteStart(uint64_t ends, size_t start, bool closed) {
    for (; ends != 0; ends &= ends - 1) {
      ElementSpan& span = check_.spans[static_cast<size_t>(__builtin_ctzll(ends))];
      span.elementStart = static_cast<int>(start);
      span.contentStart = static_cast<int>(i_);
      if (closed) span.contentEnd = span.elementEnd = static_cast<int>(i_);
    }
  }

  // A start tag at i_ ("<" and a name); pushes its name unless it closes itself.
  bool StartTag() {
    const size_t start = i_++;
    std::string_view name;
    if (!Name(name)) return false;
    NoteNamespaces(name);
    uint64_t reach = 0, ends = 0;
    if (wanted_ != 0 && (open_.empty() || reach_.back() != 0)) Reach(name, reach, ends);
    attributes_.clear();
    for (;;) {
      const size_t before = i_;
      SkipBlanks();
      if (i_ >= n_) return Bad(start, "a tag is not closed");
      if (t_[i_] == '>') {
        ++i_;
        open_.push_back(name);
        reach_.push_back(reach);
        ends_.push_back(ends);
        NoteStart(ends, start, false);
        return true;
      }
      if (t_[i_] == '/') {
        if (i_ + 1 >= n_ || t_[i_ + 1] != '>') return Bad(i_, "\"/\" not followed by \">\" in a tag");
        i_ += 2;
        NoteStart(ends, start, true);
        return true;
      }
      if (i_ == before) return Bad(i_, "a blank is expected between attributes");
      std::string_view attribute;
      if (!Name(attribute)) return false;
      for (std::string_view seen : attributes_) {
        if (seen == attribute) return Bad(i_ - attribute.size(), "an attribute is given twice");
      }
      attributes_.push_back(attribute);
      NoteNamespaces(attribute);
      if (attribute == "xmlns") check_.namespaces = true;
      SkipBlanks();
      if (i_ >= n_ || t_[i_] != '=') return Bad(i_, "\"=\" is expected behind an attribute's name");
      ++i_;
      SkipBlanks();
      if (i_ >= n_ || (t_[i_] != '"' && t_[i_] != '\'')) return Bad(i_, "an attribute's value must be quoted");
      const char quote = t_[i_++];
      for (;;) {
        if (i_ >= n_) return Bad(start, "an attribute's value is not closed");
        const char c = t_[i_];
        if (c == quote) {
          ++i_;
          break;
        }
        if (c == '<') return Bad(i_, "\"<\" inside an attribute's value");
        if (c == '&') {
          if (!Reference()) return false;
          continue;
        }
        if (!CheckByte(i_)) return false;
        ++i_;
      }
    }
  }

  // "</" at i_.
  bool EndTag() {
    const size_t start = i_;
    i_ += 2;
    std::string_view name;
    if (!Name(name)) return false;
    SkipBlanks();
    if (i_ >= n_ || t_[i_] != '>') return Bad(i_, "a closing tag is not closed");
    ++i_;
    if (open_.empty() || open_.back() != name) {
      i_ = start;
      return Bad(start, open_.empty() ? "a closing tag without its opening tag"
                                      : "a closing tag that does not close the element open here");
    }
    for (uint64_t ends = ends_.back(); ends != 0; ends &= ends - 1) {
      ElementSpan& span = check_.spans[static_cast<size_t>(__builtin_ctzll(ends))];
      span.contentEnd = static_cast<int>(start);
      span.elementEnd = static_cast<int>(i_);
    }
    open_.pop_back();
    reach_.pop_back();
    ends_.pop_back();
    return true;
  }

  // The content of the elements, from the first start tag until it closes.
  bool Elements() {
    if (!StartTag()) return false;
    while (!open_.empty()) {
      // Plain text runs first.
      while (i_ < n_ && classes_[static_cast<unsigned char>(t_[i_])] == kPlain) ++i_;
      if (i_ >= n_) return Bad(n_, "the document ends before its elements are closed (a file cut short?)");
      const char c = t_[i_];
      const uint8_t kind = classes_[static_cast<unsigned char>(c)];
      if (kind != kSpecial) {
        if (!CheckByte(i_)) return false;
        ++i_;
      } else if (c == ']') {
        if (StartsWith(i_, "]]>")) return Bad(i_, "\"]]>\" in text");
        ++i_;
      } else if (c == '&') {
        if (!Reference()) return false;
      } else if (StartsWith(i_, "</")) {
        if (!EndTag()) return false;
      } else if (StartsWith(i_, "<!--")) {
        if (!Comment()) return false;
      } else if (StartsWith(i_, "<![CDATA[")) {
        const size_t end = t_.find("]]>", i_ + 9);
        if (end == std::string_view::npos) return Bad(i_, "a CDATA section is not closed");
        if (!CheckBytes(i_ + 9, end)) return false;
        i_ = end + 3;
      } else if (StartsWith(i_, "<?")) {
        if (!ProcessingInstruction()) return false;
      } else if (StartsWith(i_, "<!")) {
        return Bad(i_, "a declaration inside an element");
      } else {
        if (!StartTag()) return false;
      }
    }
    return true;
  }

  // What may stand outside the document element: blanks, comments,
  // processing instructions (and before it, one document type).
  bool Misc(bool beforeElement, bool& documentTypeSeen) {
    for (;;) {
      SkipBlanks();
      if (i_ >= n_) return true;
      if (StartsWith(i_, "<!--")) {
        if (!Comment()) return false;
      } else if (StartsWith(i_, "<?")) {
        if (!ProcessingInstruction()) return false;
      } else if (beforeElement && !documentTypeSeen && StartsWith(i_, "<!DOCTYPE")) {
        documentTypeSeen = true;
        if (!DocumentType()) return false;
      } else if (beforeElement && t_[i_] == '<' && i_ + 1 < n_ && t_[i_ + 1] != '!' && t_[i_ + 1] != '/') {
        return true;
      } else {
        if (beforeElement) return Fail(XmlFault::Kind::NoElement, i_, "text where the document element is expected");
        return Bad(i_, "text or markup behind the document element");
      }
    }
  }

  void Document() {
    bool documentTypeSeen = false;
    if (!Misc(true, documentTypeSeen)) return;
    if (i_ >= n_) {
      Fail(XmlFault::Kind::NoElement, n_, "no document element");
      return;
    }
    if (!Elements()) return;
    Misc(false, documentTypeSeen);
  }

  std::string_view t_;
  size_t n_;
  size_t i_ = 0;
  const uint8_t* classes_;
  bool looks_;
  XmlCheck check_;
  std::vector<std::string_view> open_;
  // For each open element: the paths asked for that it is on the way to,
  // and those it ends.
  std::vector<uint64_t> reach_;
  std::vector<uint64_t> ends_;
  std::vector<std::string_view> attributes_;
  std::vector<std::vector<std::string_view>> paths_;  // the names of each path asked for
  uint64_t wanted_ = 0;                               // the paths asked for (not empty)
};

}  // namespace

bool IsUnassignedCp1250(unsigned char byte) { return byte >= 0x80 && CodeOf(byte) == 0; }

int LineAt(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

namespace {

// Whether a byte of the eight in word is zero.
constexpr bool HasZeroByte(uint64_t word) {
  return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
}

// Whether a byte of the eight in word is c.
constexpr bool HasByte(uint64_t word, unsigned char c) { return HasZeroByte(word ^ (0x0101010101010101ull * c)); }

// Writes the text at out through a pointer, ahead of which it keeps room;
// out ends where the writing ended once Done().
class Writer {
 public:
  Writer(std::string& out, size_t expected) : out_(out), at_(out.size()) { out_.resize(at_ + expected); }

  // Room for bytes more at Put(); the pointer moves with the text.
  char* Room(size_t bytes) {
    if (out_.size() - at_ < bytes) out_.resize(at_ + std::max(bytes, out_.size() - at_ + out_.size() / 2));
    return &out_[at_];
  }
  void Moved(const char* to) { at_ = static_cast<size_t>(to - out_.data()); }
  size_t size() const { return at_; }
  void Done() { out_.resize(at_); }

 private:
  std::string& out_;
  size_t at_;
};

// Copies text from p until "<" or "&" or `end` to o, in UTF-8 when kUtf8;
// answers where it stopped, o where the copy ends (room for three bytes a
// byte, or one, is the caller's). Eight bytes at a time while no byte of
// them needs a look of its own.
template <bool kUtf8>
const char* CopyRun(const char* p, const char* end, char*& o) {
  while (p < end) {
    if (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (!HasByte(word, '<') && !HasByte(word, '&') && (!kUtf8 || (word & 0x8080808080808080ull) == 0)) {
        std::memcpy(o, &word, 8);
        o += 8;
        p += 8;
        continue;
      }
    }
    for (const char* stop = std::min(end, p + 8); p < stop; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c == '<' || c == '&') return p;
      if (kUtf8 && c >= 0x80) {
        o = PutUtf8OfHighByte(c, o);
      } else {
        *o++ = static_cast<char>(c);
      }
    }
  }
  return p;
}

// Copies [p, end) to o whole, in UTF-8 when kUtf8.
template <bool kUtf8>
char* CopyAll(const char* p, const char* end, char* o) {
  if (!kUtf8) {
    std::memcpy(o, p, static_cast<size_t>(end - p));
    return o + (end - p);
  }
  for (;;) {
    p = CopyRun<true>(p, end, o);
    if (p == end) return o;
    *o++ = *p++;
  }
}

// ByteReferencesAsPrivateUse, into out as it stands or in UTF-8 (kUtf8): one
// pass that copies text, converting it on the way, and rewrites the byte
// references. wanted counts the bytes of the rewritten text as it stands, so
// that the steps of both forms end at the same places: after a run of plain
// text and the reference, comment, CDATA section or other markup character
// behind it.
template <bool kUtf8>
size_t RewriteByteReferences(std::string_view text, size_t from, std::string& out, size_t wanted) {
  constexpr size_t kGrowth = kUtf8 ? 3 : 1;  // at most, bytes written a byte read
  constexpr size_t kPiece = 4096;            // plain text converted between looks at the room left
  const char* const base = text.data();
  const char* const end = base + text.size();
  const char* p = base + std::min(from, text.size());
  const size_t left = static_cast<size_t>(end - p);
  Writer writer(out, std::min(left, wanted) + std::min(left, wanted) / 4 + 16);
  size_t rewritten = 0;  // bytes of the step as the rewritten text has them
  while (p < end && rewritten < wanted) {
    const char* const runStart = p;
    for (;;) {
      const char* const pieceEnd = end - p > static_cast<std::ptrdiff_t>(kPiece) ? p + kPiece : end;
      char* o = writer.Room(kGrowth * static_cast<size_t>(pieceEnd - p));
      p = CopyRun<kUtf8>(p, pieceEnd, o);
      writer.Moved(o);
      if (p != pieceEnd || p == end) break;
    }
    rewritten += static_cast<size_t>(p - runStart);
    if (p == end) break;
    const std::string_view rest(p, static_cast<size_t>(end - p));
    const char* tokenEnd = p + 1;
    if (rest.size() < 2 || rest[1] != (rest[0] == '<' ? '!' : '#')) {
      // Markup or an entity reference: the character alone.
      char* w = writer.Room(1);
      *w = *p;
      writer.Moved(w + 1);
      ++rewritten;
      p = tokenEnd;
      continue;
    }
    if (rest.compare(0, 4, "<!--") == 0 || rest.compare(0, 9, "<![CDATA[") == 0) {
      // A comment or CDATA section is copied whole: its references are text.
      const bool comment = rest[2] == '-';
      const size_t close = rest.find(comment ? "-->" : "]]>", comment ? 4 : 9);
      tokenEnd = close == std::string_view::npos ? end : p + close + 3;
    } else if (rest.compare(0, 2, "&#") == 0) {
      size_t at = 2;
      const bool hex = at < rest.size() && rest[at] == 'x';
      if (hex) ++at;
      const size_t digits = at;
      unsigned long number = 0;
      for (; at < rest.size(); ++at) {
        const char c = rest[at];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        if (number < 0x1000000) number = number * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      }
      if (at > digits && at < rest.size() && rest[at] == ';' && number < 256) {
        // kByteReferenceBase + N has five decimal digits.
        static_assert(kByteReferenceBase >= 10000 && kByteReferenceBase + 255 <= 99999, "five digits");
        unsigned long code = kByteReferenceBase + number;
        char* w = writer.Room(8);
        w[0] = '&';
        w[1] = '#';
        for (int digit = 6; digit >= 2; --digit, code /= 10) w[digit] = static_cast<char>('0' + code % 10);
        w[7] = ';';
        writer.Moved(w + 8);
        rewritten += 8;
        p += at + 1;
        continue;
      }
      tokenEnd = p + 2;
    }
    writer.Moved(CopyAll<kUtf8>(p, tokenEnd, writer.Room(kGrowth * static_cast<size_t>(tokenEnd - p))));
    rewritten += static_cast<size_t>(tokenEnd - p);
    p = tokenEnd;
  }
  writer.Done();
  return static_cast<size_t>(p - base);
}

}  // namespace

size_t ByteReferencesAsPrivateUse(std::string_view text, size_t from, std::string& out, size_t wanted) {
  return RewriteByteReferences<false>(text, from, out, wanted);
}

std::string ByteReferencesAsPrivateUse(std::string_view text) {
  std::string out;
  RewriteByteReferences<false>(text, 0, out, std::string::npos);
  return out;
}

size_t ByteReferencesAsPrivateUseInUtf8(std::string_view text, size_t from, std::string& out, size_t wanted) {
  return RewriteByteReferences<true>(text, from, out, wanted);
}

XmlCheck CheckXml(std::string_view text, bool looksForUnassigned, const std::vector<std::string>& paths) {
  return Checker(text, looksForUnassigned, paths).Run();
}

}  // namespace wendax
