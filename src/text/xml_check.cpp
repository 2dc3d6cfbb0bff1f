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
  Checker(std::string_view text, bool looksForUnassigned)
      : t_(text), n_(text.size()), classes_(Classes().of), looks_(looksForUnassigned) {}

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
    if (target == "xml" && start != 0) return Bad(start, "an XML declaration that is not at the very start");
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

  // A start tag at i_ ("<" and a name); pushes its name unless it closes itself.
  bool StartTag() {
    const size_t start = i_++;
    std::string_view name;
    if (!Name(name)) return false;
    attributes_.clear();
    for (;;) {
      const size_t before = i_;
      SkipBlanks();
      if (i_ >= n_) return Bad(start, "a tag is not closed");
      if (t_[i_] == '>') {
        ++i_;
        open_.push_back(name);
        return true;
      }
      if (t_[i_] == '/') {
        if (i_ + 1 >= n_ || t_[i_ + 1] != '>') return Bad(i_, "\"/\" not followed by \">\" in a tag");
        i_ += 2;
        return true;
      }
      if (i_ == before) return Bad(i_, "a blank is expected between attributes");
      std::string_view attribute;
      if (!Name(attribute)) return false;
      for (std::string_view seen : attributes_) {
        if (seen == attribute) return Bad(i_ - attribute.size(), "an attribute is given twice");
      }
      attributes_.push_back(attribute);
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
    open_.pop_back();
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
  std::vector<std::string_view> attributes_;
};

}  // namespace

bool IsUnassignedCp1250(unsigned char byte) { return byte >= 0x80 && CodeOf(byte) == 0; }

int LineAt(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

size_t ByteReferencesAsPrivateUse(std::string_view text, size_t from, std::string& out, size_t wanted) {
  const size_t n = text.size();
  const size_t enough = out.size() + std::min(wanted, std::string::npos - out.size());
  size_t i = from;
  while (i < n && out.size() < enough) {
    const size_t next = text.find_first_of("<&", i);
    if (next == std::string_view::npos) break;
    out.append(text.substr(i, next - i));
    i = next;
    size_t end = std::string_view::npos;
    if (text.compare(i, 4, "<!--") == 0) {
      end = text.find("-->", i + 4);
      end = end == std::string_view::npos ? n : end + 3;
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      end = text.find("]]>", i + 9);
      end = end == std::string_view::npos ? n : end + 3;
    } else if (text.compare(i, 2, "&#") == 0) {
      size_t at = i + 2;
      const bool hex = at < n && text[at] == 'x';
      if (hex) ++at;
      const size_t digits = at;
      unsigned long number = 0;
      for (; at < n; ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        if (number < 0x1000000) number = number * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      }
      if (at > digits && at < n && text[at] == ';' && number < 256) {
        out += "&#";
        out += std::to_string(kByteReferenceBase + number);
        out += ';';
        i = at + 1;
        continue;
      }
      end = i + 2;
    } else {
      end = i + 1;
    }
    out.append(text.substr(i, end - i));
    i = end;
  }
  if (i < n && out.size() < enough) {
    // No markup or reference is left: the rest as it is.
    out.append(text.substr(i));
    i = n;
  }
  return std::min(i, n);
}

std::string ByteReferencesAsPrivateUse(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  ByteReferencesAsPrivateUse(text, 0, out, std::string::npos);
  return out;
}

XmlCheck CheckXml(std::string_view text, bool looksForUnassigned) {
  return Checker(text, looksForUnassigned).Run();
}

}  // namespace wendax
