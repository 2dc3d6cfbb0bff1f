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
#include <vector>

#include "text/xml_check.h"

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

// The import's own check as CheckWellFormed is asked to run it, and what it
// found.
struct OwnXmlCheck {
  bool looksForUnassigned = false;
  std::vector<std::string> paths;
  bool settled = false;
  XmlCheck found;
};

// Checks the document, given in Windows-1250 (as the import reads it; its
// declaration is not looked at), without loading any DTD or anything from the
// network and without expanding entities. False with the first problem when
// it is not well-formed.
// own, where given, asks for the import's own check (CheckXml) with its
// options, which CheckWellFormed runs first in any case: when that check
// alone settles that the document is well-formed (it finds no fault and no
// namespaces), settled is set and found holds what it found, so that the
// import need not check the document again.
bool CheckWellFormed(const std::string& windows1250, XmlProblem& problem, OwnXmlCheck* own = nullptr);

}  // namespace wendax
