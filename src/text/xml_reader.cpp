#include "text/xml_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/file_calls.h"
#include "text/entities.h"

namespace wendax {


namespace {

bool EndsTagName(char c) {
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool PathFits(const std::string& wanted, const std::string& path) {
  if (wanted.empty() || wanted[0] != '*') return wanted == path;
  const size_t rest = wanted.size() - 1;
  return path.size() >= rest && path.compare(path.size() - rest, rest, wanted, 1, rest) == 0;
}

bool At(std::string_view text, size_t at, std::string_view what) {
  return at <= text.size() && text.size() - at >= what.size() && text.compare(at, what.size(), what) == 0;
}

// Where the markup that is no element (a comment, CDATA section, processing
// instruction or declaration) beginning at text[at] ("<!" or "<?") ends:
// just behind it, or npos when it is never closed. A CDATA section's inside
// is given in [insideStart, insideEnd), else both stay npos.
size_t SkipOtherMarkup(std::string_view text, size_t at, size_t& insideStart, size_t& insideEnd) {
  insideStart = insideEnd = std::string_view::npos;
  if (At(text, at, "<!--")) {
    const size_t end = text.find("-->", at + 4);
    return end == std::string_view::npos ? end : end + 3;
  }
  if (At(text, at, "<![CDATA[")) {
    const size_t end = text.find("]]>", at + 9);
    if (end == std::string_view::npos) return end;
    insideStart = at + 9;
    insideEnd = end;
    return end + 3;
  }
  if (At(text, at, "<?")) {
    const size_t end = text.find("?>", at + 2);
    return end == std::string_view::npos ? end : end + 2;
  }
  // A declaration: up to its ">", its quoted texts and bracketed part
  // passed over.
  char quote = 0;
  int brackets = 0;
  for (size_t i = at + 2; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The ">" that ends the tag whose name ends at text[from]: the first one
// outside the quoted attribute values; npos when a "<" comes first (no tag
// holds one) or the text ends.
size_t TagEnd(std::string_view text, size_t from) {
  char quote = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') return std::string_view::npos;
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '>') {
      return i;
    } else if (c == '"' || c == '\'') {
      quote = c;
    }
  }
  return std::string_view::npos;
}

// The value of the attribute `name` in the attributes of a tag, which begin
// at text[at]: the first attribute of that name (names compare exactly, as
// XML compares them), its value in either quotes. Empty when there is none.
std::string FindAttribute(std::string_view text, size_t at, const std::string& name) {
  std::string_view found, raw;
  while ((at = NextAttribute(text, at, found, raw)) != std::string_view::npos) {
    if (found == name) {
      std::string value;
      AppendAttributeValue(value, raw);
      return value;
    }
  }
  return std::string();
}

}  // namespace

size_t NextAttribute(std::string_view text, size_t at, std::string_view& name, std::string_view& raw) {
  const size_t size = text.size();
  while (at < size && IsBlank(text[at])) ++at;
  if (at >= size || text[at] == '>' || text[at] == '/') return std::string_view::npos;
  const size_t nameStart = at;
  while (at < size && text[at] != '=' && !IsBlank(text[at]) && text[at] != '>' && text[at] != '/') ++at;
  name = text.substr(nameStart, at - nameStart);
  while (at < size && IsBlank(text[at])) ++at;
  if (at >= size || text[at] != '=') return std::string_view::npos;
  ++at;
  while (at < size && IsBlank(text[at])) ++at;
  if (at >= size || (text[at] != '"' && text[at] != '\'')) return std::string_view::npos;
  const size_t end = text.find(text[at], at + 1);
  if (end == std::string_view::npos) return std::string_view::npos;
  raw = text.substr(at + 1, end - at - 1);
  return end + 1;
}

void AppendAttributeValue(std::string& out, std::string_view raw) {
  // Every blank written as itself (tab, line feed) becomes a space, then the
  // references are decoded (so "&#10;" stays a line feed).
  if (raw.find_first_of("\t\n\r") == std::string_view::npos) {
    AppendDecodedEntities(out, raw);
    return;
  }
  std::string blanked(raw);
  for (char& c : blanked) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  AppendDecodedEntities(out, blanked);
}

XmlReader::XmlReader() = default;

XmlReader::~XmlReader() = default;

bool XmlReader::LoadFile(const std::string& path) {
  std::string text;
  std::error_code unread;
  if (!platform::ReadWholeFile(path, text, unread)) return false;
  return LoadDocument(std::move(text));
}

bool XmlReader::LoadDocument(std::string text) {
  std::vector<size_t> none;
  return LoadDocument(std::move(text), none);
}

bool XmlReader::LoadDocument(std::string text, std::vector<size_t>& offsets) {
  // Line ends arrive as line feeds, as XML reads them: a carriage return +
  // line feed pair, and a carriage return alone. The text between carriage
  // returns moves down whole.
  std::vector<size_t> order(offsets.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&offsets](size_t a, size_t b) { return offsets[a] < offsets[b]; });
  auto nextOffset = order.begin();
  char* const bytes = &text[0];
  const size_t size = text.size();
  size_t out = 0, in = 0, removed = 0;
  for (;;) {
    const void* found = std::memchr(bytes + in, '\r', size - in);
    const size_t cr = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - bytes) : size;
    // An offset up to the carriage return moves by the ones removed before it.
    for (; nextOffset != order.end() && offsets[*nextOffset] <= cr; ++nextOffset) {
      if (offsets[*nextOffset] != std::string::npos) offsets[*nextOffset] -= removed;
    }
    if (out != in) std::memmove(bytes + out, bytes + in, cr - in);
    out += cr - in;
    if (cr == size) break;
    in = cr + 1;
    if (in < size && bytes[in] == '\n') {
      ++removed;
    } else {
      bytes[out++] = '\n';
    }
  }
  for (; nextOffset != order.end(); ++nextOffset) {
    if (offsets[*nextOffset] != std::string::npos) offsets[*nextOffset] -= removed;
  }
  text.resize(out);
  return LoadText(std::move(text));
}

bool XmlReader::LoadText(const std::string& text) { return LoadText(std::string(text)); }

bool XmlReader::LoadContent(const char* path) {
  contentOffset_ = 0;
  if ((path != nullptr && !FindElement(path, true)) || span_.contentStart < 0 ||
      span_.contentEnd < span_.contentStart) {
    return LoadText(std::string());
  }
  const ElementSpan span = span_;
  contentOffset_ = span.contentStart;
  text_.erase(static_cast<size_t>(span.contentEnd));
  text_.erase(0, static_cast<size_t>(span.contentStart));
  Restart();
  return !text_.empty();
}

void XmlReader::Restart() {
  searchStart_ = 0;
  span_ = ElementSpan();
}

bool XmlReader::LoadText(std::string&& text) {
  // Moving a short text in would keep the old document's block: it is given
  // back first.
  std::string().swap(text_);
  text_ = std::move(text);
  Restart();
  return !text_.empty();
}

bool XmlReader::FindTag(int from, TagAt& tag) {
  const std::string_view text = Document();
  const size_t size = text.size();
  size_t at = from < 0 ? 0 : static_cast<size_t>(from);
  while (at < size) {
    const void* lt = std::memchr(text.data() + at, '<', size - at);
    if (!lt) return false;
    at = static_cast<size_t>(static_cast<const char*>(lt) - text.data());
    size_t next = at + 1;
    // Comments, CDATA sections, processing instructions and declarations are
    // no elements, and nothing inside them is a tag.
    if (next < size && (text[next] == '!' || text[next] == '?')) {
      size_t insideStart, insideEnd;
      at = SkipOtherMarkup(text, at, insideStart, insideEnd);
      if (at == std::string_view::npos) return false;
      continue;
    }
    // A tag: "<", blanks, an optional "/", the name (not beginning with a
    // quote or "="; up to a blank, "/" or ">"), then attributes up to the
    // first ">" outside quotes.
    while (next < size && (text[next] == ' ' || text[next] == '\t')) ++next;
    const bool closing = next < size && text[next] == '/';
    if (closing) ++next;
    if (next >= size || EndsTagName(text[next]) || text[next] == '<' || text[next] == '"' || text[next] == '\'' ||
        text[next] == '=') {
      at = next;
      continue;
    }
    size_t nameEnd = next;
    while (nameEnd < size && !EndsTagName(text[nameEnd]) && text[nameEnd] != '<') ++nameEnd;
    if (nameEnd >= size) return false;
    if (text[nameEnd] == '<') {
      at = nameEnd;
      continue;
    }
    const size_t gt = TagEnd(text, nameEnd);
    if (gt == std::string_view::npos) {
      at = nameEnd;
      continue;
    }
    tag.start = static_cast<int>(at);
    tag.end = static_cast<int>(gt + 1);
    tag.closing = closing;
    tag.nameStart = static_cast<int>(next);
    tag.nameEnd = static_cast<int>(nameEnd);
    tag.selfClosing = !closing && text[gt - 1] == '/';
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

void XmlReader::FindElements(const std::vector<std::string>& paths, std::vector<ElementSpan>& spans) {
  spans.assign(paths.size(), ElementSpan());
  // Per path: not met yet, open (its element's path kept), or settled.
  enum class State { Looking, Open, Settled };
  std::vector<State> states(paths.size(), State::Looking);
  std::vector<std::string> elementPaths(paths.size());
  size_t unsettled = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].empty()) {
      states[i] = State::Settled;
    } else {
      ++unsettled;
    }
  }
  const int searchStart = searchStart_;
  TagCursor cursor;
  while (unsettled > 0 && NextTag(cursor)) {
    for (size_t i = 0; i < paths.size(); ++i) {
      ElementSpan& span = spans[i];
      if (states[i] == State::Open) {
        if (cursor.kind == TagKind::Close && cursor.path == elementPaths[i]) {
          span.contentEnd = cursor.start;
          span.elementEnd = cursor.end;
          states[i] = State::Settled;
          --unsettled;
        }
      } else if (states[i] == State::Looking && cursor.kind != TagKind::Close && PathFits(paths[i], cursor.path)) {
        span.elementStart = cursor.start;
        span.contentStart = cursor.end;
        if (cursor.kind == TagKind::SelfClosing) {
          span.contentEnd = span.elementEnd = cursor.end;
          states[i] = State::Settled;
          --unsettled;
        } else {
          elementPaths[i] = cursor.path;
          states[i] = State::Open;
        }
      }
    }
  }
  // An element whose closing tag never came is not found.
  for (size_t i = 0; i < paths.size(); ++i) {
    if (states[i] == State::Open) spans[i] = ElementSpan();
  }
  searchStart_ = searchStart;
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
  if (content.find('<') == std::string::npos) return DecodeEntities(std::move(content));
  // The text of the content as XML reads it: tags, comments and processing
  // instructions go, a CDATA section's inside stays as it is written, and
  // the references of the text around them are decoded.
  const std::string_view text = content;
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t lt = text.find('<', at);
    out += DecodeEntities(std::string(text.substr(at, lt == std::string_view::npos ? lt : lt - at)));
    if (lt == std::string_view::npos) break;
    size_t end;
    if (lt + 1 < text.size() && (text[lt + 1] == '!' || text[lt + 1] == '?')) {
      size_t insideStart, insideEnd;
      end = SkipOtherMarkup(text, lt, insideStart, insideEnd);
      if (insideStart != std::string_view::npos) out.append(text.substr(insideStart, insideEnd - insideStart));
    } else {
      end = TagEnd(text, lt + 1);
      if (end != std::string_view::npos) ++end;
    }
    if (end == std::string_view::npos) {
      out += DecodeEntities(std::string(text.substr(lt)));
      break;
    }
    at = end;
  }
  return out;
}

std::string XmlReader::Attribute(const std::string& name, const char* tagText) {
  if (!tagText && span_.elementStart < 0) return std::string();
  // The searched text: the given tag text, or the opening tag in the document.
  std::string_view searched;
  if (tagText) {
    searched = tagText;
  } else {
    const size_t size = span_.contentStart >= span_.elementStart
                            ? static_cast<size_t>(span_.contentStart - span_.elementStart)
                            : 0;
    searched = std::string_view(Document()).substr(static_cast<size_t>(span_.elementStart), size);
  }
  // The attributes begin behind the tag's name (a given text without "<"
  // is taken as attributes alone).
  size_t at = 0;
  if (!searched.empty() && searched[0] == '<') {
    at = 1;
    while (at < searched.size() && (searched[at] == ' ' || searched[at] == '\t')) ++at;
    while (at < searched.size() && !EndsTagName(searched[at])) ++at;
  }
  return FindAttribute(searched, at, name);
}

}  // namespace wendax
