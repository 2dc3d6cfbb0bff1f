#include "well_formed.h"

#include <climits>

#include "text/cp1250.h"
#include "text/xml_check.h"

#ifdef WENDAX_HAVE_LIBXML2
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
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

void KeepFirstError(void* context, xmlErrorPtr error) {
  FirstError& first = *static_cast<FirstError*>(context);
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

// Whether line and column (from 1, the column in characters) are the end of
// the UTF-8 text.
bool IsEnd(const std::string& utf8, int line, int column) {
  int lines = 1, characters = 0;
  for (char c : utf8) {
    if (c == '\n') {
      ++lines;
      characters = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\r') {
      ++characters;
    }
  }
  return line == lines && column == characters + 1;
}

}  // namespace

bool CheckWellFormed(const std::string& windows1250, XmlProblem& problem) {
  problem = XmlProblem();
  // libxml2 reads the text as UTF-8 whatever the declaration says, so the
  // check sees the characters the import will read; the writer's byte
  // references (control bytes among them, which XML forbids) reach it as
  // characters it takes.
  const std::string utf8 = Cp1250ToUtf8(ByteReferencesAsPrivateUse(windows1250));
  if (utf8.size() > static_cast<size_t>(INT_MAX)) {
    problem.line = 1;
    problem.column = 1;
    problem.message = "too large to be checked (2 GiB or more)";
    return false;
  }
  xmlTextReaderPtr reader =
      xmlReaderForMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                         XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING);
  if (reader == nullptr) {
    problem.line = 1;
    problem.column = 1;
    problem.message = "cannot be read";
    return false;
  }
  FirstError first;
  xmlTextReaderSetStructuredErrorHandler(reader, KeepFirstError, &first);
  int result;
  while ((result = xmlTextReaderRead(reader)) == 1) {
  }
  xmlFreeTextReader(reader);
  if (result == 0 && first.problem.message.empty()) return true;
  problem = first.problem;
  if (problem.message.empty()) problem.message = "not well-formed";
  if (problem.line <= 0) problem.line = 1;
  if (problem.column <= 0) problem.column = 1;
  // The streaming reader reports a document that stops inside its elements
  // as extra content at its very end...
  if (first.code == XML_ERR_DOCUMENT_END && IsEnd(utf8, problem.line, problem.column)) {
    problem.message = "the document ends before its elements are closed (a file cut short?)";
  }
  // ... and text without any element as an empty document.
  if (first.code == XML_ERR_DOCUMENT_EMPTY && utf8.find_first_not_of(" \t\r\n") != std::string::npos) {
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
