// Helpers of the tool's tests: a scratch directory, running the tool
// in-process, whole-file reads and writes, and loading a table file for a
// cell-by-cell comparison.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commands/wendax_cli.h"
#include "profile/table_snapshot.h"
#include "support/scratch_dir.h"
#include "tables/binary_table_file.h"
#include "tables/data_table.h"

namespace wendax {

namespace tool_test {

// The shared scratch directory, under the names these tests use: File(name)
// for a path in it, Path() for the directory itself.
class ScratchDir : public test_support::ScratchDir {
 public:
  std::string File(const std::string& name) const { return test_support::ScratchDir::Path(name); }
  std::string Path() const { return Dir().u8string(); }
};

using test_support::ReadFile;
using test_support::ReadTree;
using test_support::WriteFile;

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Runs the tool with args; input answers its questions when terminal says
// there is a person at the input.
inline RunResult RunTool(const std::vector<std::string>& args, const std::string& input = "",
                     TerminalInfo terminal = TerminalInfo()) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = RunWendax(args, in, out, err, terminal);
  return {status, out.str(), err.str()};
}

// The table in the file at path, read with key; fails the test when the file
// cannot be loaded.
inline TableSnapshot LoadTable(const std::string& path, const std::string& key = "") {
  DataTable table;
  table.SetScrambleKey(key.c_str());
  BinaryTableFile file;
  file.SetTable(&table);
  EXPECT_EQ(file.LoadMerged(path.c_str()), 0) << path;
  file.Close();
  return TakeSnapshot(table);
}

// A document with its date line taken out, so that two exports compare.
inline std::string WithoutDate(const std::string& document) {
  const size_t start = document.find("\t\t<date>");
  if (start == std::string::npos) return document;
  const size_t end = document.find('\n', start);
  return document.substr(0, start) + document.substr(end + 1);
}

// Replaces the one occurrence of from in text; fails the test when there is
// not exactly one.
inline std::string ReplaceOnce(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

// Loads the table file at path with key, lets edit change it, and saves it.
inline void EditTable(const std::string& path, const std::string& key, const std::function<void(DataTable&)>& edit) {
  DataTable table;
  table.SetScrambleKey(key.c_str());
  BinaryTableFile file;
  file.SetTable(&table);
  ASSERT_EQ(file.LoadMerged(path.c_str()), 0);
  file.Close();
  edit(table);
  BinaryTableFile out;
  out.SetTable(&table);
  ASSERT_EQ(out.Save(path.c_str()), 0);
  ASSERT_EQ(out.Close(), 0);
}

// The names of the backups (".bak") in directory, sorted.
inline std::vector<std::string> Backups(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline bool HaveXmllint() {
#ifdef _WIN32
  return false;
#else
  return std::system("xmllint --version >/dev/null 2>&1") == 0;
#endif
}

}  // namespace tool_test

}  // namespace wendax
