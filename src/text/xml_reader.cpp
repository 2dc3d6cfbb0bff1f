#include "text/xml_reader.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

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


// Attribute names whose pattern a reader keeps.
constexpr size_t kAttributePatterns = 16;

const char kCdataOpen[] = "<![CDATA[";
constexpr size_t kCdataOpenSize = sizeof kCdataOpen - 1;

bool EndsTagName(char c) {
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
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

XmlReader::XmlReader() : attribute_(false), section_(false), markup_(false) {}

XmlReader::~XmlReader() = default;

bool XmlReader::ReadFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // Room for the whole file at once where its size can be told, so that a
  // large document is not copied while it grows.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
    std::rewind(file);
  }
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) bytes.clear();
  return !failed;
}

bool XmlReader::LoadFile(const std::string& path) {
  std::string text;
  if (!ReadFileBytes(path, text)) return false;
  return LoadDocument(std::move(text));
}

bool XmlReader::LoadDocument(std::string text) {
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

bool XmlReader::LoadContent(const char* path) {
  if (!FindElement(path, true) || span_.contentEnd < span_.contentStart) return LoadText(std::string());
  const ElementSpan span = span_;
  text_.erase(static_cast<size_t>(span.contentEnd));
  text_.erase(0, static_cast<size_t>(span.contentStart));
  Restart();
  return !text_.empty();
}

void XmlReader::Restart() {
  searchStart_ = 0;
  span_ = ElementSpan();
  stopFrom_ = gtFrom_ = 0;
  stopAt_ = gtAt_ = -1;
}

bool XmlReader::LoadText(std::string&& text) {
  text_ = std::move(text);
  Restart();
  return !text_.empty();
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

bool XmlReader::FindTag(int from, TagAt& tag) {
  const std::string& text = Document();
  const int size = static_cast<int>(text.size());
  for (int at = from < 0 ? 0 : from; at < size; ++at) {
    const void* lt = std::memchr(text.data() + at, '<', size - at);
    if (!lt) return false;
    at = static_cast<int>(static_cast<const char*>(lt) - text.data());
    // A "<" begins a tag exactly when: no "?" or "!" follows; behind blanks
    // and an optional "/" a name begins; the name ends at a blank, tab, line
    // feed, carriage return or ">" (not at "/" or the text end); and a ">"
    // follows at or behind that point.
    int next = at + 1;
    if (next < size && (text[next] == '?' || text[next] == '!')) continue;
    while (next < size && (text[next] == ' ' || text[next] == '\t')) ++next;
    const bool closing = next < size && text[next] == '/';
    if (closing) ++next;
    if (next >= size || EndsTagName(text[next])) continue;
    const int nameEnd = NextNameStop(next);
    if (nameEnd >= size || text[nameEnd] == '/') continue;
    const int gt = NextTagEnd(nameEnd);
    if (gt >= size) continue;
    // The pattern's groups: the "/" before the name, the name (the longest
    // run that the name's class allows) and the "/" directly before the
    // first ">" behind it, which the lazy run leaves to the last group.
    tag.start = at;
    tag.end = gt + 1;
    tag.closing = closing;
    tag.nameStart = next;
    tag.nameEnd = nameEnd;
    tag.selfClosing = gt > nameEnd && text[gt - 1] == '/';
    return true;
  }
  return false;
}

bool XmlReader::NextTag(TagCursor& cursor) {
  if (cursor.kind == TagKind::SelfClosing || cursor.kind == TagKind::Close) {
    const size_t slash = cursor.path.rfind('/');
    cursor.path.erase(slash == std::string::npos ? 0 : slash);
  }
  TagAt tag;
  if (!FindTag(searchStart_, tag)) {
    cursor.kind = TagKind::None;
    return false;
  }
  cursor.start = tag.start;
  cursor.end = tag.end;
  searchStart_ = tag.end;
  const std::string_view name(Document().data() + tag.nameStart, static_cast<size_t>(tag.nameEnd - tag.nameStart));
  const size_t slash = cursor.path.rfind('/');
  const std::string_view lastName =
      slash == std::string::npos ? std::string_view(cursor.path) : std::string_view(cursor.path).substr(slash + 1);
  if (tag.closing && name == lastName) {
    cursor.kind = TagKind::Close;
  } else {
    if (!cursor.path.empty()) cursor.path += '/';
    cursor.path.append(name.data(), name.size());
    cursor.kind = tag.selfClosing ? TagKind::SelfClosing : TagKind::Open;
  }
  return true;
}

bool XmlReader::FindElement(const std::string& path, bool withContent) {
  if (path.empty()) return false;
  const int searchStart = searchStart_;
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
  searchStart_ = searchStart;
  return found;
}

void XmlReader::SkipElement() {
  if (span_.elementStart == -1) return;
  searchStart_ = span_.elementEnd != -1 ? span_.elementEnd : span_.contentStart;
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
  // The searched text: the given tag text, or the opening tag in the document.
  const char* searched = tagText;
  size_t searchedSize = tagText ? std::strlen(tagText) : 0;
  if (!tagText) {
    searched = Document().data() + span_.elementStart;
    searchedSize = span_.contentStart >= span_.elementStart
                       ? static_cast<size_t>(span_.contentStart - span_.elementStart)
                       : 0;
  }
  // One pattern per attribute name, kept for the reader's life (a few names
  // at most; any further name shares one pattern set anew each time).
  Pattern* attribute = &attribute_;
  const auto known = attributes_.find(name);
  if (known != attributes_.end()) {
    attribute = &known->second;
  } else {
    if (attributes_.size() < kAttributePatterns) {
      attribute = &attributes_.try_emplace(name, false).first->second;
    }
    attribute->SetPattern(R"(/[ \t])" + name + R"([ \t]*=[ \t]*["](.*?)["]/is)");
  }
  attribute->SetSubject(searched, searchedSize);
  attribute->Match();
  return DecodeEntities(attribute->Capture(1));
}

}  // namespace wendax
