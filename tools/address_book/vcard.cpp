#include "address_book/vcard.h"

#include <cstdint>

#include "address_book/book_writing.h"
#include "address_book/charsets.h"
#include "address_book/nul_bytes.h"
#include "text/cp1250.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  return upper;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// bytes in charset (empty: as they are) as UTF-8. False for a charset that
// is not read, or bytes the charset does not have.
bool CharsetToUtf8(const std::string& charset, const std::string& bytes, std::string& utf8) {
  utf8 = bytes;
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

bool IsQuotedPrintable(std::string_view head) {
  return UpperText(head).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Whether the part of a content line before its value says base64:
// ENCODING=BASE64, ENCODING=b or 2.1's bare BASE64.
bool IsBase64(std::string_view head) {
  const std::string upper = UpperText(head);
  if (upper.find("BASE64") != std::string::npos) return true;
  const size_t b = upper.find("ENCODING=B");
  return b != std::string::npos && (b + 10 == upper.size() || upper[b + 10] == ';');
}

bool ValidUtf8(std::string_view text) {
  size_t i = 0;
  uint32_t code = 0;
  while (i < text.size()) {
    if (!NextUtf8CodePoint(text, i, code)) return false;
  }
  return true;
}

// The part of a content line before its value: up to the first ':' that is
// not inside a quoted parameter value; npos when there is none.
size_t ValueColon(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

// A logical line: its text and the line of the file it starts on.
struct LogicalLine {
  std::string text;
  int line;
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
      size_t end = bytes_.find_first_of("\r\n", at_);
      if (end == std::string_view::npos) end = bytes_.size();
      const std::string_view physical = bytes_.substr(at_, end - at_);
      at_ = end;
      if (at_ < bytes_.size() && bytes_[at_] == '\r') {
        ++at_;
        if (at_ + 1 < bytes_.size() && bytes_[at_] == '\r' && bytes_[at_ + 1] == '\n') ++at_;
      }
      if (at_ < bytes_.size() && bytes_[at_] == '\n') ++at_;
      ++number_;
      const bool folded = !physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && started_;
      bool done = false;
      if (softBreak_ && !physical.empty()) {
        current_.text += physical;
      } else if (base64_ && !folded && !physical.empty() && physical.find(':') == std::string_view::npos) {
        current_.text += physical;
        continue;
      } else if (folded) {
        current_.text += physical.substr(1);
      } else {
        // A line of its own: the one before it is whole.
        if (started_) {
          line = std::move(current_);
          done = true;
        }
        current_ = {std::string(physical), number_};
        started_ = true;
      }
      // "=" at the end of a quoted-printable value is a soft line break.
      std::string& text = current_.text;
      const size_t colon = ValueColon(text);
      const std::string_view head = std::string_view(text).substr(0, colon == std::string::npos ? 0 : colon);
      softBreak_ = !text.empty() && text.back() == '=' && colon != std::string::npos && IsQuotedPrintable(head);
      base64_ = colon != std::string::npos && IsBase64(head);
      if (softBreak_) text.pop_back();
      if (done) return true;
    }
    if (!started_) return false;
    line = std::move(current_);
    started_ = false;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  int number_ = 0;
  bool softBreak_ = false;
  bool base64_ = false;
  bool started_ = false;  // current_ holds a line
  LogicalLine current_;
};

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Splits text at the separators outside double quotes.
std::vector<std::string> SplitOutsideQuotes(std::string_view text, char separator) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == separator && !quoted) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// Parses one parameter of a property ("TYPE=CELL,VOICE", or vCard 2.1's bare
// "CELL"). False with the problem's message.
bool ParseParameter(const std::string& piece, VcardParameter& parameter, std::string& message) {
  const size_t equals = piece.find('=');
  std::string values;
  if (equals == std::string::npos) {
    // vCard 2.1: a bare type ("TEL;CELL;VOICE:") or encoding.
    const std::string upper = UpperText(piece);
    parameter.name = upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "8BIT" ? "ENCODING" : "TYPE";
    values = piece;
  } else {
    parameter.name = UpperText(piece.substr(0, equals));
    values = piece.substr(equals + 1);
  }
  bool valid = !parameter.name.empty();
  for (char c : parameter.name) valid = valid && IsNameCharacter(c);
  if (!valid) {
    message = Fill(Tr("has a parameter that cannot be read (\"{1}\")"), {piece});
    return false;
  }
  for (const std::string& value : SplitOutsideQuotes(values, ',')) parameter.values.push_back(Unquoted(value));
  return true;
}

// The property's value as written (value), in UTF-8 into property.value,
// decoded and converted as its parameters say; what cannot be read into
// property.problem.
void DecodeValue(const std::string& value, VcardProperty& property, VcardReading& reading) {
  std::string bytes = value;
  bool quotedPrintable = false;
  for (const std::string& encoding : property.Values("ENCODING")) {
    quotedPrintable = quotedPrintable || SameWord(encoding, "QUOTED-PRINTABLE");
  }
  if (quotedPrintable && !DecodeQuotedPrintable(value, bytes)) {
    property.problem = Tr("has a quoted-printable value with '=' not followed by two hexadecimal digits");
    return;
  }
  const std::vector<std::string> charsets = property.Values("CHARSET");
  std::string charset = charsets.empty() ? "" : charsets.front();
  if (charset.empty() && !ValidUtf8(bytes)) {
    charset = reading.fallbackCharset;
    if (reading.fallbackLine == 0) reading.fallbackLine = property.line;
  }
  if (!CharsetToUtf8(charset, bytes, property.value)) {
    property.value.clear();
    property.problem = charsets.empty()
                           ? Fill(Tr("has a value that is neither UTF-8 nor {1}"), {charset})
                           : Fill(Tr("has a value in the charset \"{1}\", which is unknown"),
                                  {charset});
    if (!charsets.empty() && CharsetToUtf8(charset, std::string(), property.value)) {
      property.problem = Fill(Tr("has a value that is not {1}"), {charset});
    }
    return;
  }
  if (property.value.find('\0') != std::string::npos) {  // written as =00
    property.value.clear();
    property.problem = Fill(Tr("has a value that {1}"), {Tr(kHoldsNulByte)});
  }
}

// Parses one content line into property. False with the problem's message
// when the line is no property at all; a parameter or value that cannot be
// read is the property's problem.
bool ParseProperty(const LogicalLine& line, VcardProperty& property, std::string& message, VcardReading& reading) {
  const size_t colon = ValueColon(line.text);
  if (colon == std::string::npos) {
    message = Tr("has no ':' between the property and its value");
    return false;
  }
  const std::string head = line.text.substr(0, colon);
  std::vector<std::string> pieces = SplitOutsideQuotes(head, ';');
  std::string name = pieces[0];
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    property.group = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  bool nameValid = !name.empty();
  for (char c : name) nameValid = nameValid && IsNameCharacter(c);
  for (char c : property.group) nameValid = nameValid && IsNameCharacter(c);
  if (!nameValid) {
    message = Fill(Tr("has no property name that can be read (\"{1}\")"), {pieces[0]});
    return false;
  }
  property.name = UpperText(name);
  property.line = line.line;
  for (size_t i = 1; i < pieces.size(); ++i) {
    VcardParameter parameter;
    if (!ParseParameter(pieces[i], parameter, property.problem)) return true;
    property.parameters.push_back(std::move(parameter));
  }
  DecodeValue(line.text.substr(colon + 1), property, reading);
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
  for (const VcardParameter& parameter : parameters) {
    if (parameter.name != parameterName) continue;
    for (const std::string& value : parameter.values) {
      for (const std::string& part : SplitOutsideQuotes(value, ',')) values.push_back(part);
    }
  }
  return values;
}

bool VcardProperty::HasType(const std::string& type) const {
  for (const std::string& value : Values("TYPE")) {
    if (SameWord(value, type)) return true;
  }
  return false;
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
  Vcard card;  // the card being read
  // The card's first problem; the card is read on to its END.
  const auto cardProblem = [&card](int line, const std::string& message) {
    if (card.problem.line == 0) card.problem = {line, message};
  };
  // The card is whole: a card without VERSION is 2.1 when it names an
  // encoding or a charset, which 3.0 and 4.0 do not.
  const auto close = [&card, &take]() {
    if (!card.versionGiven) {
      for (const VcardProperty& property : card.properties) {
        if (!property.Values("ENCODING").empty() || !property.Values("CHARSET").empty()) {
          card.version = VcardVersion::V21;
        }
      }
    }
    take(card);
    card = Vcard();
  };
  LogicalLines lines(bytes);
  LogicalLine line;
  while (lines.Next(line)) {
    if (line.text.find_first_not_of(" \t") == std::string::npos) continue;
    VcardProperty property;
    std::string message;
    if (!ParseProperty(line, property, message, reading)) {
      if (!inCard) return Fail(problem, line.line, message);
      cardProblem(line.line, message);
      continue;
    }
    const std::string value = VcardText(property.value);
    if (property.name == "BEGIN") {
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
    if (property.name == "END") {
      if (!SameWord(value, "VCARD")) {
        cardProblem(line.line, Fill(Tr("ends a {1}, not a VCARD"), {value}));
        continue;
      }
      close();
      inCard = false;
    } else if (property.name == "VERSION") {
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
      card.properties.push_back(std::move(property));
    }
  }
  if (inCard) {
    cardProblem(card.line, Tr("begins a card that is never closed (END:VCARD)"));
    close();
  }
  return true;
}

std::string VcardText(std::string_view raw) {
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '\\' || i + 1 == raw.size()) {
      text += c;
      continue;
    }
    const char next = raw[i + 1];
    const bool alphanumeric = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9');
    if (next == 'n' || next == 'N') {
      text += '\n';
    } else if (!alphanumeric && static_cast<unsigned char>(next) > 0x20 && static_cast<unsigned char>(next) < 0x7F) {
      text += next;
    } else {
      text += c;
      continue;
    }
    ++i;
  }
  return text;
}

std::vector<std::string> VcardParts(std::string_view raw, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= raw.size(); ++i) {
    if (i < raw.size() && raw[i] == '\\') {
      ++i;
      continue;
    }
    if (i == raw.size() || raw[i] == separator) {
      parts.push_back(VcardText(raw.substr(start, i - start)));
      start = i + 1;
    }
  }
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
