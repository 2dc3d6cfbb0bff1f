// Helpers of the export tests: the date line masked out of a document and
// the well-formedness check by xmllint.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace wendax {

namespace export_test {

// The document with the text of its date element replaced by
// "DD-MM-YY HH:MM:SS"; the real date must have that shape.
inline std::string MaskDate(const std::string& document) {
  const std::string open = "<date>", close = "</date>";
  const size_t start = document.find(open);
  if (start == std::string::npos) return document;
  const size_t from = start + open.size();
  const size_t end = document.find(close, from);
  if (end == std::string::npos) return document;
  const std::string date = document.substr(from, end - from);
  const std::string shape = "00-00-00 00:00:00";
  bool matches = date.size() == shape.size();
  for (size_t i = 0; matches && i < date.size(); ++i) {
    matches = shape[i] == '0' ? (date[i] >= '0' && date[i] <= '9') : date[i] == shape[i];
  }
  EXPECT_TRUE(matches) << "date text: " << date;
  return document.substr(0, from) + "DD-MM-YY HH:MM:SS" + document.substr(end);
}

// Runs xmllint --noout on the file; skips the test where xmllint cannot run
// (not on PATH, or a Windows build).
inline void ExpectWellFormed(const std::string& path) {
#ifdef _WIN32
  GTEST_SKIP() << "xmllint is not run under Windows";
#else
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint is not on PATH";
  }
  const std::string command = "xmllint --noout '" + path + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "xmllint refused " << path;
#endif
}

}  // namespace export_test

}  // namespace wendax
