#include "address_book/vcard.h"

#include <cstdint>
#include <cstring>

#include "address_book/book_writing.h"
#include "address_book/charsets.h"
#include "address_book/nul_bytes.h"
#include "text/cp1250.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// text in upper case into upper, its string used again.
void UpperInto(std::string_view text, std::string& upper) {
  upper.assign(text);
  for (char& c : upper) c = Upper(c);
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Where word (upper case) first stands in text, in any case; npos when
// nowhere.
size_t FindWord(std::string_view text, std::string_view word) {
  if (word.empty() || text.size() < word.size()) return std::string_view::npos;
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (Upper(text[i]) == word[0] && SameWord(text.substr(i, word.size()), word)) return i;
  }
  return std::string_view::npos;
}

// bytes in charset (empty: as they are) as UTF-8 into utf8. False, utf8
// empty, for a charset that is not read, or bytes the charset does not
// have.
bool CharsetToUtf8(const std::string& charset, std::string_view bytes, std::string& utf8) {
  utf8.assign(bytes);
  if (charset.empty()) return true;
  CharsetProblem problem;
  if (!CharsetName(charset).empty() && wendax::CharsetToUtf8(utf8, charset, problem)) return true;
  utf8.clear();
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A quoted-printable value decoded (soft line breaks are already joined).
// False for "=" not followed by two hexadecimal digits.
bool DecodeQuotedPrintable(std::string_view text, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      bytes += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

bool IsQuotedPrintable(std::string_view head) { return FindWord(head, "QUOTED-PRINTABLE") != std::string_view::npos; }

// Whether the part of a content line before its value says base64:
// ENCODING=BASE64, ENCODING=b or 2.1's bare BASE64.
bool IsBase64(std::string_view head) {
  if (FindWord(head, "BASE64") != std::string_view::npos) return true;
  const size_t b = FindWord(head, "ENCODING=B");
  return b != std::string_view::npos && (b + 10 == head.size() || head[b + 10] == ';');
}

bool ValidUtf8(std::string_view text) {
  size_t i = 0;
  // Most values are ASCII throughout.
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  uint32_t code = 0;
  while (i < text.size()) {
    if (!NextUtf8CodePoint(text, i, code)) return false;
  }
  return true;
}

// A logical line: its text and the line of the file it starts on. The text
// lies in the file's bytes, or (a line unfolded) in the reader of lines,
// and serves until the next line is asked for.
struct LogicalLine {
  std::string_view text;
  int line = 0;
  // Where its value begins: the first ':' not inside a quoted parameter
  // value; npos when there is none.
  size_t colon = std::string_view::npos;
};

// The file's lines with folded ones unfolded, one logical line after
// another: a line that begins with a blank or a tab continues the one before
// it; (vCard 2.1) a quoted-printable value that ends in '=' goes on in the
// next line unless that line is blank, and a base64 value goes on in the
// lines without ':' up to a blank line. CR LF, LF, CR and CR CR LF each end
// one line.
class LogicalLines {
 public:
  explicit LogicalLines(std::string_view bytes) : bytes_(bytes) {}

  // The next logical line into line; false when there is none left.
  bool Next(LogicalLine& line) {
    while (at_ < bytes_.size()) {
      const size_t start = at_;
      const std::string_view physical = PhysicalLine();
      ++number_;
      const bool folded = !physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && started_;
      bool done = false;
      if (softBreak_ && !physical.empty()) {
        Append(physical);
      } else if (!folded && !physical.empty() && physical.find(':') == std::string_view::npos && Base64()) {
        Append(physical);
        continue;
      } else if (folded) {
        Append(physical.substr(1));
      } else {
        // A line of its own: the one before it is whole.
        if (started_) {
          line = {current_, currentLine_, colon_};
          done = true;
        }
        current_ = physical;
        owned_ = false;
        currentLine_ = number_;
        currentStart_ = start;
        started_ = true;
        scanned_ = 0;
        quoted_ = false;
        colon_ = std::string_view::npos;
      }
      // "=" at the end of a quoted-printable value is a soft line break.
      const std::string_view text = current_;
      FindColon();
      softBreak_ = !text.empty() && text.back() == '=' && colon_ != std::string_view::npos &&
                   IsQuotedPrintable(text.substr(0, colon_));
      if (softBreak_) {
        if (owned_) {
          unfolded_.pop_back();
          current_ = unfolded_;
        } else {
          current_.remove_suffix(1);
        }
      }
      if (done) return true;
    }
    if (!started_) return false;
    line = {current_, currentLine_, colon_};
    started_ = false;
    return true;
  }

  // Where the bytes begin that a later line may still be made of.
  size_t Pending() const { return started_ ? currentStart_ : at_; }

 private:
  // The next physical line, without its line end, which at_ passes.
  std::string_view PhysicalLine() {
    const char* const data = bytes_.data();
    const size_t size = bytes_.size();
    const void* feed = std::memchr(data + at_, '\n', size - at_);
    size_t end = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - data) : size;
    if (const void* cr = std::memchr(data + at_, '\r', end - at_)) end = static_cast<size_t>(static_cast<const char*>(cr) - data);
    const std::string_view physical = bytes_.substr(at_, end - at_);
    at_ = end;
    if (at_ < size && bytes_[at_] == '\r') {
      ++at_;
      if (at_ + 1 < size && bytes_[at_] == '\r' && bytes_[at_ + 1] == '\n') ++at_;
    }
    if (at_ < size && bytes_[at_] == '\n') ++at_;
    return physical;
  }

  // The ':' before the current line's value, looked for in
  // what was added since the last look, and what the part before it says.
  // The line only grows, and once the ':' is found that part stays.
  void FindColon() {
    if (colon_ != std::string_view::npos) return;
    for (; scanned_ < current_.size(); ++scanned_) {
      const char c = current_[scanned_];
      if (c == '"') quoted_ = !quoted_;
      if (c == ':' && !quoted_) {
        colon_ = scanned_;
        return;
      }
    }
  }

  // Whether the current line's value is base64, whose lines without ':'
  // go on in the lines that follow.
  bool Base64() const { return colon_ != std::string_view::npos && IsBase64(current_.substr(0, colon_)); }

  // Continues the current line with part: from then on it is unfolded_.
  void Append(std::string_view part) {
    if (!owned_) {
      unfolded_.assign(current_);
      owned_ = true;
    }
    unfolded_.append(part);
    current_ = unfolded_;
  }

  std::string_view bytes_;
  size_t at_ = 0;
  int number_ = 0;
  bool softBreak_ = false;
  bool started_ = false;  // current_ holds a line
  std::string_view current_;
  int currentLine_ = 0;
  size_t currentStart_ = 0;  // where current_ begins in bytes_
  bool owned_ = false;       // current_ is unfolded_
  std::string unfolded_;
  // FindColon's look at current_: how far, whether in quotes there, and
  // where the ':' is (npos: not found yet).
  size_t scanned_ = 0;
  bool quoted_ = false;
  size_t colon_ = std::string_view::npos;
};

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Calls part for each piece of text split at the separators outside double
// quotes (the quotes stay in the pieces).
template <typename Part>
void SplitOutsideQuotes(std::string_view text, char separator, Part part) {
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (c == separator && !quoted) {
      part(text.substr(start, i - start));
      start = i + 1;
    }
  }
  part(text.substr(start));
}

std::string_view Unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// Parses one parameter of a property ("TYPE=CELL,VOICE", or vCard 2.1's bare
// "CELL") into parameter, whose strings are used again. False with the
// problem's message.
bool ParseParameter(std::string_view piece, VcardParameter& parameter, std::string& message) {
  const size_t equals = piece.find('=');
  std::string_view values;
  if (equals == std::string_view::npos) {
    // vCard 2.1: a bare type ("TEL;CELL;VOICE:") or encoding.
    const bool encoding =
        SameWord(piece, "QUOTED-PRINTABLE") || SameWord(piece, "BASE64") || SameWord(piece, "8BIT");
    parameter.name.assign(encoding ? "ENCODING" : "TYPE");
    values = piece;
  } else {
    UpperInto(piece.substr(0, equals), parameter.name);
    values = piece.substr(equals + 1);
  }
  bool valid = !parameter.name.empty();
  for (char c : parameter.name) valid = valid && IsNameCharacter(c);
  if (!valid) {
    message = Fill(Tr("has a parameter that cannot be read (\"{1}\")"), {std::string(piece)});
    return false;
  }
  size_t count = 0;
  SplitOutsideQuotes(values, ',', [&](std::string_view value) {
    if (count == parameter.values.size()) parameter.values.emplace_back();
    parameter.values[count++].assign(Unquoted(value));
  });
  parameter.values.resize(count);
  return true;
}

// Calls take for each value of the parameters named name (upper case) of
// property, each comma-separated part on its own, until take answers true;
// answers whether it did.
template <typename Take>
bool AnyValue(const VcardProperty& property, std::string_view name, Take take) {
  for (const VcardParameter& parameter : property.parameters) {
    if (parameter.name != name) continue;
    for (const std::string& value : parameter.values) {
      bool taken = false;
      SplitOutsideQuotes(value, ',', [&](std::string_view part) { taken = taken || take(part); });
      if (taken) return true;
    }
  }
  return false;
}

// What the reading of values uses again from one value to the next.
struct ValueScratch {
  std::string decoded;
  std::string charset;
};

// The property's value as written (value), in UTF-8 into property.value,
// decoded and converted as its parameters say; what cannot be read into
// property.problem.
void DecodeValue(std::string_view value, VcardProperty& property, VcardReading& reading, ValueScratch& scratch) {
  std::string_view bytes = value;
  const bool quotedPrintable =
      AnyValue(property, "ENCODING", [](std::string_view encoding) { return SameWord(encoding, "QUOTED-PRINTABLE"); });
  if (quotedPrintable) {
    if (!DecodeQuotedPrintable(value, scratch.decoded)) {
      property.problem = Tr("has a quoted-printable value with '=' not followed by two hexadecimal digits");
      return;
    }
    bytes = scratch.decoded;
  }
  std::string& charset = scratch.charset;
  charset.clear();
  const bool named = AnyValue(property, "CHARSET", [&charset](std::string_view name) {
    charset.assign(name);
    return true;
  });
  if (charset.empty() && !ValidUtf8(bytes)) {
    charset = reading.fallbackCharset;
    if (reading.fallbackLine == 0) reading.fallbackLine = property.line;
  }
  if (!CharsetToUtf8(charset, bytes, property.value)) {
    property.problem = !named ? Fill(Tr("has a value that is neither UTF-8 nor {1}"), {charset})
                              : Fill(Tr("has a value in the charset \"{1}\", which is unknown"), {charset});
    std::string none;
    if (named && CharsetToUtf8(charset, std::string_view(), none)) {
      property.problem = Fill(Tr("has a value that is not {1}"), {charset});
    }
    return;
  }
  if (property.value.find('\0') != std::string::npos) {  // written as =00
    property.value.clear();
    property.problem = Fill(Tr("has a value that {1}"), {Tr(kHoldsNulByte)});
  }
}

// Parses one content line into property (its strings used again). False
// with the problem's message when the line is no property at all; a
// parameter or value that cannot be read is the property's problem.
bool ParseProperty(const LogicalLine& line, VcardProperty& property, std::string& message, VcardReading& reading,
                   ValueScratch& scratch) {
  property.group.clear();
  property.value.clear();
  property.problem.clear();
  const std::string_view text = line.text;
  const size_t colon = line.colon;
  if (colon == std::string_view::npos) {
    message = Tr("has no ':' between the property and its value");
    return false;
  }
  const std::string_view head = text.substr(0, colon);
  // The name, then the parameters, each up to a ';' outside quotes.
  size_t pieces = 0;
  size_t parameters = 0;
  bool failed = false;
  bool valid = true;
  std::string_view first;
  SplitOutsideQuotes(head, ';', [&](std::string_view piece) {
    if (pieces++ == 0) {
      first = piece;
      std::string_view name = piece;
      const size_t dot = name.find('.');
      if (dot != std::string_view::npos) {
        property.group.assign(name.substr(0, dot));
        name = name.substr(dot + 1);
      }
      valid = !name.empty();
      for (char c : name) valid = valid && IsNameCharacter(c);
      for (char c : property.group) valid = valid && IsNameCharacter(c);
      if (valid) UpperInto(name, property.name);
      return;
    }
    if (!valid || failed) return;
    if (parameters == property.parameters.size()) property.parameters.emplace_back();
    VcardParameter& parameter = property.parameters[parameters];
    if (!ParseParameter(piece, parameter, property.problem)) {
      failed = true;
      return;
    }
    ++parameters;
  });
  property.parameters.resize(parameters);
  if (!valid) {
    message = Fill(Tr("has no property name that can be read (\"{1}\")"), {std::string(first)});
    return false;
  }
  property.line = line.line;
  if (failed) return true;
  DecodeValue(text.substr(colon + 1), property, reading, scratch);
  return true;
}

bool Fail(VcardProblem& problem, int line, const std::string& message) {
  problem.line = line;
  problem.message = message;
  return false;
}

}  // namespace

const char* VcardVersionText(VcardVersion version) {
  switch (version) {
    case VcardVersion::V21: return "2.1";
    case VcardVersion::V40: return "4.0";
    default: return "3.0";
  }
}

std::vector<std::string> VcardProperty::Values(const std::string& parameterName) const {
  std::vector<std::string> values;
  AnyValue(*this, parameterName, [&values](std::string_view part) {
    values.emplace_back(part);
    return false;
  });
  return values;
}

bool VcardProperty::FirstValue(std::string_view parameterName, std::string_view& value) const {
  return AnyValue(*this, parameterName, [&value](std::string_view part) {
    value = part;
    return true;
  });
}

bool VcardProperty::HasType(std::string_view type) const {
  return AnyValue(*this, "TYPE", [type](std::string_view value) { return SameWord(value, type); });
}

bool LooksLikeVcard(std::string_view bytes) {
  SkipUtf8ByteOrderMark(bytes);
  const size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  return SameWord(bytes.substr(start, 11), "BEGIN:VCARD");
}

bool ReadVcards(std::string_view bytes, std::vector<Vcard>& cards, VcardProblem& problem) {
  VcardReading reading;
  return ReadVcards(bytes, cards, problem, reading);
}

bool ReadVcards(std::string_view bytes, std::vector<Vcard>& cards, VcardProblem& problem, VcardReading& reading) {
  cards.clear();
  return ReadVcards(bytes, [&cards](Vcard& card) { cards.push_back(std::move(card)); }, problem, reading);
}

bool ReadVcards(std::string_view bytes, const std::function<void(Vcard&)>& take, VcardProblem& problem,
                VcardReading& reading) {
  reading.fallbackLine = 0;
  SkipUtf8ByteOrderMark(bytes);
  if (const int nul = FirstNulLine(bytes)) return Fail(problem, nul, Tr(kHoldsNulByte));
  bool inCard = false;
  // The card being read. Its properties, and their strings, serve the next
  // card again (unless take moved them away): count says how many are the
  // card's.
  Vcard card;
  size_t count = 0;
  // The card's first problem; the card is read on to its END.
  const auto cardProblem = [&card](int line, const std::string& message) {
    if (card.problem.line == 0) card.problem = {line, message};
  };
  LogicalLines lines(bytes);
  // The card is whole: a card without VERSION is 2.1 when it names an
  // encoding or a charset, which 3.0 and 4.0 do not.
  const auto close = [&]() {
    card.properties.resize(count);
    if (!card.versionGiven) {
      for (const VcardProperty& property : card.properties) {
        std::string_view any;
        if (property.FirstValue("ENCODING", any) || property.FirstValue("CHARSET", any)) {
          card.version = VcardVersion::V21;
        }
      }
    }
    take(card);
    card.version = VcardVersion::V30;
    card.versionGiven = false;
    card.line = 0;
    card.problem.line = 0;
    card.problem.message.clear();
    count = 0;
    if (reading.passed) reading.passed(bytes.data() + lines.Pending());
  };
  LogicalLine line;
  std::string message;
  std::string value;
  ValueScratch scratch;
  while (lines.Next(line)) {
    if (line.text.find_first_not_of(" \t") == std::string_view::npos) continue;
    // Each line is read into the card's next property, which it stays
    // unless it is BEGIN, END or VERSION.
    if (count == card.properties.size()) card.properties.emplace_back();
    VcardProperty& property = card.properties[count];
    if (!ParseProperty(line, property, message, reading, scratch)) {
      if (!inCard) return Fail(problem, line.line, message);
      cardProblem(line.line, message);
      continue;
    }
    const std::string_view name = property.name;
    const bool structural = name == "BEGIN" || name == "END" || name == "VERSION";
    if (structural) {
      value.clear();
      AppendUnescapedVcardText(property.value, value);
    }
    if (name == "BEGIN") {
      if (!SameWord(value, "VCARD")) {
        if (!inCard) return Fail(problem, line.line, Fill(Tr("begins a {1}, not a VCARD"), {value}));
        cardProblem(line.line, Fill(Tr("begins a {1}, not a VCARD"), {value}));
        continue;
      }
      if (inCard) {
        cardProblem(line.line, Fill(Tr("begins a card inside the card of line {1}"), {std::to_string(card.line)}));
        close();
      }
      card.line = line.line;
      inCard = true;
      continue;
    }
    if (!inCard) return Fail(problem, line.line, Tr("is outside every card (BEGIN:VCARD ... END:VCARD)"));
    if (name == "END") {
      if (!SameWord(value, "VCARD")) {
        cardProblem(line.line, Fill(Tr("ends a {1}, not a VCARD"), {value}));
        continue;
      }
      close();
      inCard = false;
    } else if (name == "VERSION") {
      if (value == "2.1") {
        card.version = VcardVersion::V21;
      } else if (value == "3.0") {
        card.version = VcardVersion::V30;
      } else if (value == "4.0") {
        card.version = VcardVersion::V40;
      } else {
        cardProblem(line.line, Fill(Tr("gives the version \"{1}\" (2.1, 3.0 and 4.0 are read)"), {value}));
      }
      card.versionGiven = true;
    } else {
      ++count;
    }
  }
  if (inCard) {
    cardProblem(card.line, Tr("begins a card that is never closed (END:VCARD)"));
    close();
  }
  return true;
}

void AppendUnescapedVcardText(std::string_view raw, std::string& text) {
  size_t i = 0;
  while (i < raw.size()) {
    // The text up to the next backslash as it is.
    const void* found = std::memchr(raw.data() + i, '\\', raw.size() - i);
    const size_t slash = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - raw.data()) : raw.size();
    text.append(raw.data() + i, slash - i);
    i = slash;
    if (i == raw.size()) break;
    if (i + 1 == raw.size()) {
      text += '\\';
      break;
    }
    const char next = raw[i + 1];
    const bool alphanumeric = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9');
    if (next == 'n' || next == 'N') {
      text += '\n';
    } else if (!alphanumeric && static_cast<unsigned char>(next) > 0x20 && static_cast<unsigned char>(next) < 0x7F) {
      text += next;
    } else {
      text += '\\';
      ++i;
      continue;
    }
    i += 2;
  }
}

std::string VcardText(std::string_view raw) {
  std::string text;
  AppendUnescapedVcardText(raw, text);
  return text;
}

void VcardParts(std::string_view raw, char separator, std::vector<std::string>& parts) {
  size_t count = 0;
  size_t start = 0;
  for (size_t i = 0; i <= raw.size(); ++i) {
    if (i < raw.size() && raw[i] == '\\') {
      ++i;
      continue;
    }
    if (i == raw.size() || raw[i] == separator) {
      if (count == parts.size()) parts.emplace_back();
      std::string& part = parts[count++];
      part.clear();
      AppendUnescapedVcardText(raw.substr(start, i - start), part);
      start = i + 1;
    }
  }
  parts.resize(count);
}

std::vector<std::string> VcardParts(std::string_view raw, char separator) {
  std::vector<std::string> parts;
  VcardParts(raw, separator, parts);
  return parts;
}

std::string EscapeVcardText(std::string_view text) {
  std::string escaped;
  AppendVcardText(escaped, text);
  return escaped;
}

std::string VcardParameterValue(std::string_view value) {
  bool quote = false;
  for (char c : value) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || (byte < 0x20 && c != '\t') || byte == 0x7F) return std::string();
    quote = quote || c == ':' || c == ';' || c == ',';
  }
  return quote ? "\"" + std::string(value) + "\"" : std::string(value);
}

namespace {

// Appends line folded as FoldVcardLine writes it.
void AppendFolded(std::string& out, std::string_view line) {
  constexpr size_t kOctets = 75;
  size_t at = 0;
  bool first = true;
  while (true) {
    const size_t room = first ? kOctets : kOctets - 1;
    if (line.size() - at <= room) {
      if (!first) out += ' ';
      out.append(line.substr(at));
      out += "\r\n";
      return;
    }
    size_t end = at + room;
    // Never inside a UTF-8 sequence: back to the byte that starts one.
    while (end > at && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    if (!first) out += ' ';
    out.append(line.substr(at, end - at));
    out += "\r\n";
    at = end;
    first = false;
  }
}

}  // namespace

std::string FoldVcardLine(std::string_view line) {
  std::string folded;
  AppendFolded(folded, line);
  return folded;
}

void EndVcardLine(std::string& out, size_t start) {
  if (out.size() - start <= 75) {
    out += "\r\n";
    return;
  }
  // A long line is folded from a copy, kept for the next one.
  thread_local std::string line;
  line.assign(out, start, std::string::npos);
  out.resize(start);
  AppendFolded(out, line);
}

}  // namespace wendax
