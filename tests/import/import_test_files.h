// Literal exchange documents for the import tests, written to files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/readable_text.h"

namespace wendax {

// Joins the lines with CR LF (the last one included), as the writer ends its
// lines.
inline std::string Document(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Writes the bytes to a file of this name in the test's temporary directory
// and answers its path.
inline std::string WriteTestFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + "wendax_import_" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  if (file != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  return path;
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
