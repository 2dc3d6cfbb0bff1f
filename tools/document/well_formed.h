// Whether an exchange document is well-formed XML, checked with libxml2's
// push parser, a step at a time and making no nodes, before the import reads
// anything of it.
//
// libxml2 is a dependency of the native tool only: a build without it (the
// Windows cross build) has no such check (kWellFormedCheck is false and
// CheckWellFormed answers true); the import's own checks (a document with a
// closed <data> holding <info><table>) still refuse cut and foreign
// documents there. Nothing here throws.
#pragma once

#include <string>

namespace wendax {

// Whether this build checks documents with libxml2.
extern const bool kWellFormedCheck;

// Where a document stops being well-formed XML: the first error libxml2
// reports, with its line and column (from 1; the column in characters).
struct XmlProblem {
  int line = 0;
  int column = 0;
  std::string message;  // libxml2's own text, one line, UTF-8
};

// Checks the document, given in Windows-1250 (as the import reads it; its
// declaration is not looked at), without loading any DTD or anything from the
// network and without expanding entities. False with the first problem when
// it is not well-formed.
bool CheckWellFormed(const std::string& windows1250, XmlProblem& problem);

}  // namespace wendax
