// Literal exchange documents for the import tests.
#pragma once

#include <string>
#include <vector>

#include "support/readable_text.h"

namespace wendax {

// Joins the lines with CR LF (the last one included), as the writer ends its
// lines.
inline std::string Document(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The information block and head of a document for table `table`.
inline std::vector<std::string> DocumentHead(const std::string& table) {
  return {"<?xml version=\"1.0\" encoding=\"Windows-1250\"?>",
          W("<!-- Plik wygenerowany automagicznie przez Wendax. Najlepiej za dużo w nim nie mieszać... -->"),
          "<data>",
          "\t<info>",
          "\t\t<date>15-12-26 10:00:00</date>",
          "\t\t<file>C:\\Profile\\jan\\cfg.dtb</file>",
          "\t\t<table>" + table + "</table>",
          "\t\t<owner>jan</owner>",
          "\t\t<version Wendax=\"1.0.0\" quelvin=\"1.0.0\" />",
          "\t</info>"};
}

inline std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace wendax
