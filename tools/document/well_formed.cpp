#include "document/well_formed.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/xml_check.h"
#include "terminal/translation.h"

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

constexpr size_t kChunk = 1 << 16;  // the most handed to the parser at once

// The longest text the own check settles alone: a Windows-1250 byte is at
// most three bytes of UTF-8, and the byte references grow no more than
// that, so the text libxml2 would read stays below its 2 GiB.
constexpr size_t kOwnCheckLimit = static_cast<size_t>(INT_MAX) / 3;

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
  first.problem.message = message.empty() ? Tr("not well-formed") : message;
}

// The text libxml2 checks, made a step at a time as it reads: the
// document's byte references as private-use characters, the whole in UTF-8
// (ByteReferencesAsPrivateUseInUtf8), so that the check sees the characters
// the import will read without a copy of the document beside it: one buffer
// of a step, kept from step to step.
class Utf8Feed {
 public:
  explicit Utf8Feed(const std::string& windows1250) : text_(windows1250) {}

  // Makes the next step (step()); false at the end of the text, or once the
  // text reached 2 GiB (tooLarge).
  bool Next() {
    step_.clear();
    if (tooLarge || next_ >= text_.size()) return false;
    next_ = ByteReferencesAsPrivateUseInUtf8(text_, next_, step_, kStep);
    given_ += step_.size();
    if (given_ > static_cast<uint64_t>(INT_MAX)) {
      tooLarge = true;
      step_.clear();
      return false;
    }
    return true;
  }
  const std::string& step() const { return step_; }

  // Whether line and column (from 1, the column in characters) are the end
  // of the whole text. Asked only of a document the parser refuses, so the
  // text is made once more, counted rather than kept.
  bool IsEnd(int line, int column) const {
    int lines = 1, characters = 0;
    std::string step;
    for (size_t next = 0; next < text_.size();) {
      step.clear();
      next = ByteReferencesAsPrivateUseInUtf8(text_, next, step, kStep);
      for (char c : step) {
        if (c == '\n') {
          ++lines;
          characters = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\r') {
          ++characters;
        }
      }
    }
    return line == lines && column == characters + 1;
  }

  bool tooLarge = false;

 private:
  static constexpr size_t kStep = 1 << 16;

  const std::string& text_;
  size_t next_ = 0;    // where the next step begins in text_
  std::string step_;   // the UTF-8 of the last step
  uint64_t given_ = 0;
};

// The events of a parser that makes no nodes: the element, text and comment
// events go nowhere, the document's own parts (its type declaration and
// entities) are kept, so that references to entities are judged as ever, and
// the first error is kept in the FirstError the parser's _private holds.
xmlSAXHandler EventsWithoutNodes() {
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
  events.serror = KeepFirstError;
  return events;
}

// The push parser, set up as libxml2's streaming reader sets it up: started
// with the first four bytes of the first step (started: 4, or 0 when the text
// is shorter or empty), then the options and, unless those bytes tell it, the
// encoding. Null when it cannot be made.
xmlParserCtxtPtr StartParser(xmlSAXHandler& events, const std::string& step, int started, FirstError& first) {
  xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&events, nullptr, started == 4 ? step.data() : nullptr,
                                                     started, nullptr);
  if (context == nullptr) return nullptr;
  // The structured error handler is called with the parser's user data, the
  // parser itself (the document's parts are kept by handlers that take it).
  context->_private = &first;
  context->linenumbers = 1;
  xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
  // The text is UTF-8, and libxml2 takes it for UTF-8 from its first four
  // bytes unless one of them is a zero byte (it then guesses UTF-16 or
  // UCS-4) or there are fewer: only then is it told, as telling it always
  // would have it copy every step once more, through a converter that
  // changes nothing.
  if (started < 4 || std::memchr(step.data(), 0, 4) != nullptr) {
    xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8");
    if (utf8 != nullptr) xmlSwitchToEncoding(context, utf8);
  }
  return context;
}

// Gives the parser the rest of the feed's first step (from started; any: the
// feed made one) and every step after it, until the text ends, the parser
// stops or an error is kept; then, unless it stopped early, tells the parser
// the document ended. Whether the parser found the document well-formed.
bool ParseSteps(xmlParserCtxtPtr context, Utf8Feed& feed, bool any, int started, const FirstError& first) {
  // The parser is given each step in chunks of 64 KiB (and the step's rest):
  // where a document stops making sense only at its end (a construct left
  // open), libxml2 names the place where its last chunk stopped, so the
  // chunks stay where they have always been.
  const std::string& step = feed.step();
  bool stopped = false;
  for (size_t at = static_cast<size_t>(started); any;) {
    while (!stopped && first.problem.message.empty() && at < step.size()) {
      const size_t count = std::min(kChunk, step.size() - at);
      stopped = xmlParseChunk(context, step.data() + at, static_cast<int>(count), 0) != 0;
      at += count;
    }
    if (stopped || !first.problem.message.empty() || !feed.Next()) break;
    at = 0;
  }
  if (!stopped && first.problem.message.empty() && !feed.tooLarge) xmlParseChunk(context, nullptr, 0, 1);
  return context->wellFormed != 0;
}

void ProblemAtStart(const std::string& message, XmlProblem& problem) {
  problem.line = 1;
  problem.column = 1;
  problem.message = message;
}

// The problem to report for the first error the parser kept, with the
// parser's words for two ways a document goes wrong put plainly.
XmlProblem ProblemOf(const FirstError& first, const Utf8Feed& feed, const std::string& windows1250) {
  XmlProblem problem = first.problem;
  if (problem.message.empty()) problem.message = Tr("not well-formed");
  if (problem.line <= 0) problem.line = 1;
  if (problem.column <= 0) problem.column = 1;
  // The parser reports a document that stops inside its elements
  // as extra content at its very end...
  if (first.code == XML_ERR_DOCUMENT_END && feed.IsEnd(problem.line, problem.column)) {
    problem.message = Tr("the document ends before its elements are closed (a file cut short?)");
  }
  // ... and text without any element as an empty document.
  // (The rewritten text has a character other than a blank where the
  // document has one.)
  if (first.code == XML_ERR_DOCUMENT_EMPTY && windows1250.find_first_not_of(" \t\r\n") != std::string::npos) {
    problem.message = Tr("no element: text where \"<\" is expected");
  }
  return problem;
}

}  // namespace

bool CheckWellFormed(const std::string& windows1250, XmlProblem& problem, OwnXmlCheck* own) {
  problem = XmlProblem();
  // The import's own check reads XML as libxml2 does, and never lets through
  // a document libxml2 refuses (the tests hold both to that), in one pass
  // and with no copy: a document it takes is well-formed. Only one it
  // refuses goes to libxml2, for libxml2's verdict and words, and so does
  // one that uses namespaces, whose rules libxml2 judges too. (Its line
  // ends are blanks to the own check as they stand.) A text that could
  // reach 2 GiB in UTF-8, libxml2's limit, goes to libxml2 whole.
  if (windows1250.size() <= kOwnCheckLimit) {
    XmlCheck found = own != nullptr ? CheckXml(windows1250, own->looksForUnassigned, own->paths)
                                    : CheckXml(windows1250, false);
    if (!found.fault && !found.namespaces) {
      if (own != nullptr) {
        own->settled = true;
        own->found = std::move(found);
      }
      return true;
    }
  }
  // libxml2 reads the text as UTF-8 whatever the declaration says, so the
  // check sees the characters the import will read; the writer's byte
  // references (control bytes among them, which XML forbids) reach it as
  // characters it takes. Its push parser is fed a step at a time, but it
  // makes no nodes.
  Utf8Feed feed(windows1250);
  xmlSAXHandler events = EventsWithoutNodes();
  FirstError first;
  // The parser starts with the first four bytes (or none, of a shorter
  // text), then takes the steps whole.
  const bool any = feed.Next();
  const int started = any && feed.step().size() >= 4 ? 4 : 0;
  xmlParserCtxtPtr context = StartParser(events, feed.step(), started, first);
  if (context == nullptr) {
    ProblemAtStart(Tr("cannot be read"), problem);
    return false;
  }
  const bool wellFormed = ParseSteps(context, feed, any, started, first);
  if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
  context->myDoc = nullptr;
  xmlFreeParserCtxt(context);
  if (feed.tooLarge) {
    ProblemAtStart(Tr("too large to be checked (2 GiB or more)"), problem);
    return false;
  }
  if (wellFormed && first.problem.message.empty()) return true;
  problem = ProblemOf(first, feed, windows1250);
  return false;
}

#else

const bool kWellFormedCheck = false;

bool CheckWellFormed(const std::string&, XmlProblem& problem, OwnXmlCheck*) {
  problem = XmlProblem();
  return true;
}

#endif

}  // namespace wendax
