/*
 * Gives a test a directory of its own and handles whole files as raw bytes. The constructor
 * creates the directory, Write fills it, and the destructor removes it. An error on creation
 * throws, a failed Write fails the test, and errors on removal are ignored.
 */
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace wendax {

namespace test_support {

namespace {

// The running test's suite and name, as one file name ("" outside a test).
std::string TestLeaf() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return "";
  std::string leaf = std::string(test->test_suite_name()) + "_" + test->name();
  // Parameterized tests have slashes in their names: suite "Sizes/Host" with test "Reads/0" gives
  // "Sizes_Host_Reads_0_".
  for (char& c : leaf) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) c = '_';
  }
  return leaf + "_";
}

}  // namespace

ScratchDir::ScratchDir() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  const std::string leaf = "wendax_" + TestLeaf();
  // An existing directory makes create_directory answer false, so a taken name leads to a new draw
  // and not to a shared directory.
  do {
    dir_ = base / (leaf + std::to_string(random()));
  } while (!std::filesystem::create_directory(dir_));
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Without the owner's rights the entries could not be listed or removed. The error-code
  // overloads keep the destructor from throwing.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::string ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = Path(name);
  EXPECT_TRUE(WriteFile(path, bytes)) << path;
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing comes before the check, because buffered bytes may fail only then.
  return static_cast<bool>(out.flush());
}

std::map<std::string, std::string> ReadTree(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) files[entry.path().lexically_relative(directory).u8string()] = ReadFile(entry.path().u8string());
  }
  return files;
}

}  // namespace test_support

}  // namespace wendax
