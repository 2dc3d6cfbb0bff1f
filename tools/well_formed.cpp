#include "well_formed.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/cp1250.h"
#include "text/xml_check.h"

#ifdef WENDAX_HAVE_LIBXML2
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#endif

namespace wendax {

#ifdef WENDAX_HAVE_LIBXML2

const bool kWellFormedCheck = true;

namespace {

// The first error libxml2 reports (warnings are not problems).
struct FirstError {
  XmlProblem problem;
  int code = 0;
};

// context: the parser, whose _private holds the FirstError.
void KeepFirstError(void* context, xmlErrorPtr error) {
  if (context == nullptr || static_cast<xmlParserCtxtPtr>(context)->_private == nullptr) return;
  FirstError& first = *static_cast<FirstError*>(static_cast<xmlParserCtxtPtr>(context)->_private);
  if (error == nullptr || error->level < XML_ERR_ERROR || !first.problem.message.empty()) return;
  first.code = error->code;
  first.problem.line = error->line;
  first.problem.column = error->int2;
  std::string message = error->message != nullptr ? error->message : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  first.problem.message = message.empty() ? "not well-formed" : message;
}

// The text libxml2 checks, made a step at a time as it reads: the
// document's byte references as private-use characters
// (ByteReferencesAsPrivateUse), the whole in UTF-8, so that the check sees
// the characters the import will read without a copy of the document (two,
// in fact) beside it. It counts the lines and the characters of the last
// line it gave, so that the end of the text can be told.
class Utf8Feed {
 public:
  explicit Utf8Feed(const std::string& windows1250) : text_(windows1250) {}

  // libxml2's read callback: up to length bytes into buffer; 0 at the end,
  // -1 once the text reached 2 GiB (tooLarge).
  static int Read(void* context, char* buffer, int length) {
    Utf8Feed& feed = *static_cast<Utf8Feed*>(context);
    if (feed.at_ == feed.pending_.size()) {
      if (!feed.Refill()) return feed.tooLarge ? -1 : 0;
    }
    const size_t count = std::min(static_cast<size_t>(length), feed.pending_.size() - feed.at_);
    std::memcpy(buffer, feed.pending_.data() + feed.at_, count);
    feed.at_ += count;
    return static_cast<int>(count);
  }
  static int Close(void*) { return 0; }

  // Whether line and column (from 1, the column in characters) are the end
  // of the text (what libxml2 has not read yet is made and counted first).
  bool IsEnd(int line, int column) {
    while (!tooLarge && Refill()) {
    }
    return line == lines_ && column == characters_ + 1;
  }

  bool tooLarge = false;

 private:
  static constexpr size_t kStep = 1 << 16;

  bool Refill() {
    pending_.clear();
    at_ = 0;
    while (pending_.empty() && next_ < text_.size()) {
      step_.clear();
      next_ = ByteReferencesAsPrivateUse(text_, next_, step_, kStep);
      pending_ = Cp1250ToUtf8(step_);
    }
    given_ += pending_.size();
    if (given_ > static_cast<uint64_t>(INT_MAX)) {
      tooLarge = true;
      pending_.clear();
      return false;
    }
    for (char c : pending_) {
      if (c == '\n') {
        ++lines_;
        characters_ = 0;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\r') {
        ++characters_;
      }
    }
    return !pending_.empty();
  }

  const std::string& text_;
  size_t next_ = 0;       // where the next step begins in text_
  std::string step_;      // a step of text_ with its byte references rewritten
  std::string pending_;   // its UTF-8, handed out from at_
  size_t at_ = 0;
  uint64_t given_ = 0;
  int lines_ = 1, characters_ = 0;
};

}  // namespace

bool CheckWellFormed(const std::string& windows1250, XmlProblem& problem) {
  problem = XmlProblem();
  // libxml2 reads the text as UTF-8 whatever the declaration says, so the
  // check sees the characters the import will read; the writer's byte
  // references (control bytes among them, which XML forbids) reach it as
  // characters it takes. Its push parser is fed a step at a time, set up as
  // its streaming reader sets it up (the first four bytes for the parser's
  // start, then the options and the encoding), but it makes no nodes: the
  // element, text and comment events go nowhere. The document's own parts
  // (its type declaration and entities) are kept, so that references to
  // entities are judged as ever.
  Utf8Feed feed(windows1250);
  xmlSAXHandler events;
  xmlSAXVersion(&events, 2);
  events.startElementNs = nullptr;
  events.endElementNs = nullptr;
  events.startElement = nullptr;
  events.endElement = nullptr;
  events.characters = nullptr;
  events.ignorableWhitespace = nullptr;
  events.cdataBlock = nullptr;
  events.comment = nullptr;
  events.processingInstruction = nullptr;
  events.reference = nullptr;
  events.warning = nullptr;
  events.error = nullptr;
  events.fatalError = nullptr;
  FirstError first;
  events.serror = KeepFirstError;

  char start[4];
  int started = 0;
  while (started < 4) {
    const int count = Utf8Feed::Read(&feed, start + started, 4 - started);
    if (count <= 0) break;
    started += count;
  }
  xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&events, nullptr, started == 4 ? start : nullptr,
                                                     started == 4 ? 4 : 0, nullptr);
  if (context == nullptr) {
    problem.line = 1;
    problem.column = 1;
    problem.message = "cannot be read";
    return false;
  }
  // The structured error handler is called with the parser's user data, the
  // parser itself (the document's parts are kept by handlers that take it).
  context->_private = &first;
  context->linenumbers = 1;
  xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
  xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8");
  if (utf8 != nullptr) xmlSwitchToEncoding(context, utf8);
  bool stopped = false;
  if (started > 0 && started < 4) stopped = xmlParseChunk(context, start, started, 0) != 0;
  std::vector<char> step(1 << 16);
  while (!stopped && first.problem.message.empty() && !feed.tooLarge) {
    const int count = Utf8Feed::Read(&feed, step.data(), static_cast<int>(step.size()));
    if (count <= 0) break;
    stopped = xmlParseChunk(context, step.data(), count, 0) != 0;
  }
  if (!stopped && first.problem.message.empty() && !feed.tooLarge) xmlParseChunk(context, nullptr, 0, 1);
  const bool wellFormed = context->wellFormed != 0;
  if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
  context->myDoc = nullptr;
  xmlFreeParserCtxt(context);
  if (feed.tooLarge) {
    problem.line = 1;
    problem.column = 1;
    problem.message = "too large to be checked (2 GiB or more)";
    return false;
  }
  if (wellFormed && first.problem.message.empty()) return true;
  problem = first.problem;
  if (problem.message.empty()) problem.message = "not well-formed";
  if (problem.line <= 0) problem.line = 1;
  if (problem.column <= 0) problem.column = 1;
  // The parser reports a document that stops inside its elements
  // as extra content at its very end...
  if (first.code == XML_ERR_DOCUMENT_END && feed.IsEnd(problem.line, problem.column)) {
    problem.message = "the document ends before its elements are closed (a file cut short?)";
  }
  // ... and text without any element as an empty document.
  // (The rewritten text has a character other than a blank where the
  // document has one.)
  if (first.code == XML_ERR_DOCUMENT_EMPTY && windows1250.find_first_not_of(" \t\r\n") != std::string::npos) {
    problem.message = "no element: text where \"<\" is expected";
  }
  return false;
}

#else

const bool kWellFormedCheck = false;

bool CheckWellFormed(const std::string&, XmlProblem& problem) {
  problem = XmlProblem();
  return true;
}

#endif

}  // namespace wendax
