// A scratch directory for a test, and whole-file and whole-tree reads and
// writes.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace wendax {

namespace test_support {

// A fresh, empty directory in the system's temporary directory, named after
// the running test (and a random part, so that test programs running at once
// never share one). It is removed with everything in it at the end, even
// when a test took away its own permissions.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  // The path of name (UTF-8, as every path of the tool) in the directory.
  std::string Path(const std::string& name) const {
    return (dir_ / std::filesystem::u8path(name)).u8string();
  }
  // Writes bytes to the file name in the directory and answers its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path dir_;
};

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file with bytes; false when it cannot be written.
bool WriteFile(const std::string& path, const std::string& bytes);
// Every regular file below directory (a link to a file counts as the file;
// links to directories are not entered): its name relative to directory ->
// its bytes.
std::map<std::string, std::string> ReadTree(const std::filesystem::path& directory);

}  // namespace test_support

}  // namespace wendax
