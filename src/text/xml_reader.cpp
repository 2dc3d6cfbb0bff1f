#include "text/xml_reader.h"

#include <cstdio>
#include <cstring>

#include "text/entities.h"

namespace wendax {

const char* const XML_TAG_PATTERN = R"(#<(?!\?|\!)[ \t]*(/?)([^>/ \t\n\r]+)(?=\t| |\n|>|\r).*?(/?)>#is)";

namespace {

// The inside of a one-line CDATA section, behind optional blanks and line
// feeds.
const char* const kCdataPattern = R"(/[ \n]*<!\[CDATA\[(.*?)\]\]>/m)";
// Markup on one line: from its first "<" to its last ">".
const char* const kMarkupPattern = "/<.+>/m";

// The patterns are run anchored (flag A) at a start found by hand first:
// searching unanchored would retry every candidate start over the rest of
// the text and go quadratic on crafted input. The hand search finds exactly
// the start the unanchored search would, and the pattern, run from there,
// still decides the match and fills the captures.
std::string Anchored(const char* patternText) { return std::string(patternText) + "A"; }

const std::string& AnchoredTagPattern() {
  static const std::string pattern = Anchored(XML_TAG_PATTERN);
  return pattern;
}

const char kCdataOpen[] = "<![CDATA[";
constexpr size_t kCdataOpenSize = sizeof kCdataOpen - 1;

bool EndsTagName(char c) {
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The last name of a path: behind its last "/", or the whole path.
std::string LastName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool PathFits(const std::string& wanted, const std::string& path) {
  if (wanted.empty() || wanted[0] != '*') return wanted == path;
  const size_t rest = wanted.size() - 1;
  return path.size() >= rest && path.compare(path.size() - rest, rest, wanted, 1, rest) == 0;
}

// Position of the first CDATA section of `content` that closes on its own
// line, or npos. A line whose first opener finds no "]]>" before the line
// feed has no section at all, so the search goes on at the next line.
size_t FindCdata(const std::string& content) {
  size_t closeFrom = 0, closeAt = std::string::npos;  // no "]]>" in [closeFrom, closeAt)
  bool closeKnown = false;
  size_t from = 0;
  while (from < content.size()) {
    const size_t open = content.find(kCdataOpen, from);
    if (open == std::string::npos) return std::string::npos;
    const size_t inside = open + kCdataOpenSize;
    size_t lineEnd = content.find('\n', inside);
    if (lineEnd == std::string::npos) lineEnd = content.size();
    if (!closeKnown || inside < closeFrom || (closeAt != std::string::npos && inside > closeAt)) {
      closeFrom = inside;
      closeAt = content.find("]]>", inside);
      closeKnown = true;
    }
    if (closeAt != std::string::npos && closeAt + 3 <= lineEnd) return open;
    from = lineEnd;
  }
  return std::string::npos;
}

// The content with everything from the first "<" to the last ">" of each
// line removed (when the two are at least two bytes apart). `markup` runs
// the markup pattern; it is given the content only when a line needs it.
std::string RemoveMarkup(std::string&& content, Pattern& markup) {
  bool loaded = false;
  std::string out;
  size_t copied = 0;
  const size_t size = content.size();
  size_t lineStart = 0;
  while (lineStart < size) {
    size_t lineEnd = content.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = size;
    const void* lt = std::memchr(content.data() + lineStart, '<', lineEnd - lineStart);
    if (lt) {
      const size_t first = static_cast<const char*>(lt) - content.data();
      size_t last = lineEnd;
      while (last > first + 2 && content[last - 1] != '>') --last;
      if (last > first + 2) {
        if (!loaded) {
          markup.SetPattern(Anchored(kMarkupPattern));
          markup.SetSubject(content);
          loaded = true;
        }
        markup.startOffset = static_cast<int>(first);
        if (markup.Match() > 0) {
          out.append(content, copied, first - copied);
          copied = static_cast<size_t>(markup.offsets[1]);
        }
      }
    }
    lineStart = lineEnd + 1;
  }
  if (copied == 0) return std::move(content);
  out.append(content, copied, std::string::npos);
  return out;
}

}  // namespace

XmlReader::XmlReader() : scanner_(true), attribute_(false), section_(false), markup_(false) {}

XmlReader::~XmlReader() = default;

bool XmlReader::LoadFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  // Carriage return + line feed pairs arrive as line feeds (a lone carriage
  // return stays).
  size_t out = 0;
  for (size_t in = 0; in < text.size(); ++in) {
    if (text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n') continue;
    text[out++] = text[in];
  }
  text.resize(out);
  return LoadText(std::move(text));
}

bool XmlReader::LoadText(const std::string& text) { return LoadText(std::string(text)); }

bool XmlReader::LoadText(std::string&& text) {
  scanner_.SetSubject(std::move(text));
  span_ = ElementSpan();
  stopFrom_ = gtFrom_ = 0;
  stopAt_ = gtAt_ = -1;
  return !Document().empty();
}

int XmlReader::NextNameStop(int from) {
  if (stopAt_ >= 0 && from >= stopFrom_ && from <= stopAt_) return stopAt_;
  const std::string& text = Document();
  const int size = static_cast<int>(text.size());
  int at = from;
  while (at < size && !EndsTagName(text[at])) {
    if (at == stopFrom_ && stopAt_ >= 0) {
      at = stopAt_;
      break;
    }
    ++at;
  }
  stopFrom_ = from;
  stopAt_ = at;
  return at;
}

int XmlReader::NextTagEnd(int from) {
  if (gtAt_ >= 0 && from >= gtFrom_ && from <= gtAt_) return gtAt_;
  const std::string& text = Document();
  const int size = static_cast<int>(text.size());
  // Before the remembered range only the stretch up to it needs a look.
  const int limit = (gtAt_ >= 0 && from < gtFrom_) ? gtFrom_ : size;
  const void* gt = std::memchr(text.data() + from, '>', limit - from);
  const int at = gt ? static_cast<int>(static_cast<const char*>(gt) - text.data()) : (limit < size ? gtAt_ : size);
  gtFrom_ = from;
  gtAt_ = at;
  return at;
}

int XmlReader::FindTagStart(int from) {
  const std::string& text = Document();
  const int size = static_cast<int>(text.size());
  for (int at = from < 0 ? 0 : from; at < size; ++at) {
    const void* lt = std::memchr(text.data() + at, '<', size - at);
    if (!lt) return -1;
    at = static_cast<int>(static_cast<const char*>(lt) - text.data());
    // A "<" begins a tag exactly when: no "?" or "!" follows; behind blanks
    // and an optional "/" a name begins; the name ends at a blank, tab, line
    // feed, carriage return or ">" (not at "/" or the text end); and a ">"
    // follows at or behind that point.
    int next = at + 1;
    if (next < size && (text[next] == '?' || text[next] == '!')) continue;
    while (next < size && (text[next] == ' ' || text[next] == '\t')) ++next;
    if (next < size && text[next] == '/') ++next;
    if (next >= size || EndsTagName(text[next])) continue;
    const int nameEnd = NextNameStop(next);
    if (nameEnd >= size || text[nameEnd] == '/') continue;
    if (NextTagEnd(nameEnd) < size) return at;
  }
  return -1;
}

bool XmlReader::NextTag(TagCursor& cursor) {
  if (cursor.kind == TagKind::SelfClosing || cursor.kind == TagKind::Close) {
    const size_t slash = cursor.path.rfind('/');
    cursor.path.erase(slash == std::string::npos ? 0 : slash);
  }
  // Set before every tag; the scanner's cache keeps the compiled form.
  scanner_.SetPattern(AnchoredTagPattern());
  const int searchStart = scanner_.startOffset;
  for (int at = FindTagStart(searchStart); at >= 0; at = FindTagStart(at + 1)) {
    scanner_.startOffset = at;
    if (scanner_.Match() < 1) continue;
    cursor.start = scanner_.offsets[0];
    cursor.end = scanner_.offsets[1];
    scanner_.startOffset = cursor.end;
    const std::string name = scanner_.Capture(2);
    if (scanner_.Capture(1) == "/" && name == LastName(cursor.path)) {
      cursor.kind = TagKind::Close;
    } else {
      if (!cursor.path.empty()) cursor.path += '/';
      cursor.path += name;
      cursor.kind = scanner_.Capture(3) == "/" ? TagKind::SelfClosing : TagKind::Open;
    }
    return true;
  }
  scanner_.startOffset = searchStart;
  cursor.kind = TagKind::None;
  return false;
}

bool XmlReader::FindElement(const std::string& path, bool withContent) {
  if (path.empty()) return false;
  const int searchStart = scanner_.startOffset;
  TagCursor cursor;
  span_ = ElementSpan();
  bool found = false;
  while (NextTag(cursor)) {
    if (cursor.kind != TagKind::Close && PathFits(path, cursor.path)) {
      found = true;
      break;
    }
  }
  if (found) {
    span_.elementStart = cursor.start;
    span_.contentStart = cursor.end;
    if (cursor.kind == TagKind::SelfClosing || !withContent) {
      span_.contentEnd = cursor.kind == TagKind::SelfClosing ? cursor.end : cursor.start;
      span_.elementEnd = cursor.end;
    } else {
      // Its own closing tag: a nested element of the same name has a longer
      // path.
      const std::string elementPath = cursor.path;
      found = false;
      while (NextTag(cursor)) {
        if (cursor.kind == TagKind::Close && cursor.path == elementPath) {
          found = true;
          break;
        }
      }
      if (found) {
        span_.contentEnd = cursor.start;
        span_.elementEnd = cursor.end;
      } else {
        span_ = ElementSpan();
      }
    }
  }
  scanner_.startOffset = searchStart;
  return found;
}

void XmlReader::SkipElement() {
  if (span_.elementStart == -1) return;
  scanner_.startOffset = span_.elementEnd != -1 ? span_.elementEnd : span_.contentStart;
}

std::string XmlReader::Content(const char* path) {
  if (path) FindElement(path, true);
  // An opening tag found without its content has its end before its
  // content's start: nothing to give.
  if (span_.contentStart < 0 || span_.contentEnd < span_.contentStart) return std::string();
  return Document().substr(span_.contentStart, span_.contentEnd - span_.contentStart);
}

std::string XmlReader::Text(const char* path) {
  std::string content = Content(path);
  if (content.empty()) return content;
  const size_t cdata = FindCdata(content);
  if (cdata != std::string::npos) {
    section_.SetPattern(Anchored(kCdataPattern));
    section_.SetSubject(content);
    section_.startOffset = static_cast<int>(cdata);
    if (section_.Match() > 0) return DecodeEntities(section_.Capture(1));
  }
  return DecodeEntities(RemoveMarkup(std::move(content), markup_));
}

std::string XmlReader::Attribute(const std::string& name, const char* tagText) {
  if (!tagText && span_.elementStart < 0) return std::string();
  std::string searched;
  if (tagText) {
    searched = tagText;
  } else if (span_.contentStart >= span_.elementStart) {
    searched = Document().substr(span_.elementStart, span_.contentStart - span_.elementStart);
  }
  attribute_.SetPattern(R"(/[ \t])" + name + R"([ \t]*=[ \t]*["](.*?)["]/is)");
  attribute_.SetSubject(std::move(searched));
  attribute_.Match();
  return DecodeEntities(attribute_.Capture(1));
}

}  // namespace wendax
