// XmlReader: the small reader with which the import reads an exchange
// document.
//
// It builds no tree: it keeps the whole document in memory as one text and
// answers questions about it by scanning its tags, found by hand. It reads
// what XML reads: comments, CDATA sections, processing instructions and the
// document type are no elements and hide no tags; an attribute's value
// stands in either quotes and may hold ">"; a text is the content without
// its markup, with CDATA taken as written and references decoded. Elements
// are addressed by slash paths built from the
// tags met since the current search start ("data/info/table"), so a part of a
// document cut out and loaded into a reader of its own is addressed from
// there ("col", "row", "cell"). A path beginning with "*" fits every element
// path that ends with the rest of it ("*cell").
//
//   XmlReader rows;
//   rows.LoadText(document.Content("data/rows"));
//   while (rows.FindElement("row", true)) {
//     std::string id = rows.Attribute("id");
//     std::string cells = rows.Content();
//     rows.SkipElement();
//   }
//
// The reader checks nothing (CheckXml does, in text/xml_check.h): a document
// that is not well-formed gives wrong or empty answers, never an error, and
// never makes the reader hang, crash or read out of bounds. Every scan stays
// linear in the document size. Nothing here throws.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>


namespace wendax {

enum class TagKind { None = 0, Open = 1, SelfClosing = 2, Close = 3 };

// The scanning state of one search.
struct TagCursor {
  std::string path;  // names of the open elements joined by "/"; "" at the search start
  int start = -1;    // position of the tag's "<"
  int end = -1;      // position just behind the tag's ">"
  TagKind kind = TagKind::None;
};

// Where the element found last lies; every field is -1 when not located.
// For a self-closing element contentEnd and elementEnd equal contentStart.
struct ElementSpan {
  int elementStart = -1;  // the opening tag's "<"
  int contentStart = -1;  // just behind the opening tag's ">"
  int contentEnd = -1;    // the closing tag's "<"
  int elementEnd = -1;    // just behind the closing tag's ">"
};

// One attribute of a tag's attributes, which begin at text[at] (behind the
// tag's name, or behind the attribute before): its name and its value as
// written (between its quotes, which may be either). Answers where the next
// attribute begins, or npos when none is left (the tag ends, or what
// follows is no attribute).
size_t NextAttribute(std::string_view text, size_t at, std::string_view& name, std::string_view& raw);

// An attribute's value as written (raw) as XML reads it, appended to out:
// its blanks written as themselves read as spaces, its references decoded.
void AppendAttributeValue(std::string& out, std::string_view raw);

class XmlReader {
 public:
  // An empty reader; the span is all -1.
  XmlReader();
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // Reads the whole file and hands it to LoadDocument. False when the file
  // cannot be opened or read, or holds no text.
  bool LoadFile(const std::string& path);

  // A document as its file holds it: its line ends become line feeds, as
  // XML reads them (carriage return + line feed, and a carriage return
  // alone; on every platform), then LoadText. False for an
  // empty document.
  bool LoadDocument(std::string bytes);
  // The same, and offsets (into bytes as given; npos for none) are moved to
  // where the same bytes lie in the document as loaded (a carriage return
  // that goes from before a line feed moves what follows it).
  bool LoadDocument(std::string bytes, std::vector<size_t>& offsets);

  // The text becomes the document (the old one's memory is given back); the
  // search start goes to 0 and the span to -1. True when the text is not
  // empty.
  bool LoadText(const std::string& text);
  bool LoadText(std::string&& text);

  // LoadText(Content(path)), made in place: the element's content becomes
  // the whole document, without a copy of it beside the old one (with a
  // null path, the content of the element found last). ContentOffset() then
  // tells where the content began in the old text.
  bool LoadContent(const char* path);
  int ContentOffset() const { return contentOffset_; }

  // Finds the first element at or after the search start whose path fits and
  // fills the span. With `withContent` an opening tag counts only together
  // with its own closing tag; without it the span's contentEnd and elementEnd
  // of an opening tag hold the tag's own start and end. False (span all -1)
  // when none fits or when path is empty. The search start does not move.
  bool FindElement(const std::string& path, bool withContent);

  // Several FindElement(path, true) in one scan from the search start:
  // spans[i] becomes the span FindElement(paths[i], true) would leave, each
  // path settled as if it were looked for alone (all -1 when not found).
  // The scan stops once every path is settled; the search start and the
  // span do not move.
  void FindElements(const std::vector<std::string>& paths, std::vector<ElementSpan>& spans);

  // Makes span (one that FindElements answered) the element found last, for
  // Content, Text, Attribute, SkipElement and LoadContent(nullptr).
  void UseSpan(const ElementSpan& span) { span_ = span; }

  // Moves the search start behind the element found last (nothing happens
  // when there is none), so repeated FindElement(name, true) + SkipElement()
  // visit the siblings of one name in document order.
  void SkipElement();

  // The raw content of the element: with a path, FindElement(path, true)
  // first; without one (null) the span left by the last FindElement. Empty
  // when the element was not found (or its content is not located).
  std::string Content(const char* path = nullptr);
  std::string Content(const std::string& path) { return Content(path.c_str()); }

  // The content's text as XML reads it: tags, comments and processing
  // instructions removed, CDATA sections as written, the references of the
  // rest decoded (DecodeEntities).
  std::string Text(const char* path = nullptr);
  std::string Text(const std::string& path) { return Text(path.c_str()); }

  // The value of attribute `name` as XML reads it (the name compared
  // exactly; the value in double or single quotes, its blanks written as
  // themselves read as spaces, its references decoded) in `tagText` (a tag,
  // or attributes alone), or without one (null) in the opening tag of the
  // element found last. Empty when there is no such attribute or no element.
  std::string Attribute(const std::string& name, const char* tagText = nullptr);
  std::string Attribute(const std::string& name, const std::string& tagText) {
    return Attribute(name, tagText.c_str());
  }

  // Moves the cursor to the next tag from the search start and moves the
  // search start behind it. A closing tag that closes the innermost element
  // of the cursor's path is Close (the path is cut at the next call); any
  // other tag adds its name to the path and is Open or SelfClosing. False
  // (kind None, search start unchanged) when no tag is left.
  bool NextTag(TagCursor& cursor);

  const ElementSpan& Span() const { return span_; }
  int SearchStart() const { return searchStart_; }
  const std::string& Document() const { return text_; }
  // The document's bytes, for a caller that gives back the memory of a part
  // that no search reaches any more (before the search start; see
  // platform::GiveBackPages): that part then reads as zero bytes.
  char* DocumentBytes() { return &text_[0]; }

 private:
  // Search start and span back to the document's beginning.
  void Restart();
  // Where a tag lies and what the tag pattern's groups hold there.
  struct TagAt {
    int start = -1;          // its "<"
    int end = -1;            // just behind its ">"
    bool closing = false;    // group 1 is "/"
    int nameStart = -1;      // group 2
    int nameEnd = -1;
    bool selfClosing = false;  // group 3 is "/"
  };
  // The first tag at or after `from`; false when none is left. Comments,
  // CDATA sections, processing instructions and declarations are passed
  // over whole.
  bool FindTag(int from, TagAt& tag);

  std::string text_;     // the document
  int searchStart_ = 0;  // where the next search begins
  ElementSpan span_;
  int contentOffset_ = 0;  // see LoadContent
};

}  // namespace wendax
