// The file services of the platform layer: file identity, files given their
// name only when complete, and the exclusive file lock.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tables/table_test_util.h"

namespace wendax {

namespace {

namespace fs = std::filesystem;
using tables_test::ReadFile;
using tables_test::ScratchDir;

void WriteText(const std::string& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

struct IdentityCase {
  const char* what;
  // Answers another path for the file at `file` (making links as needed).
  std::function<std::string(const fs::path& dir, const std::string& file)> other;
  bool same;
};

TEST(FileIdentity, NamesTheFileNotThePath) {
  const IdentityCase cases[] = {
      {"the same path", [](const fs::path&, const std::string& f) { return f; }, true},
      {"another spelling", [](const fs::path& d, const std::string&) { return (d / "." / "sub" / ".." / "a.dtb").string(); },
       true},
      {"a hard link", [](const fs::path& d, const std::string& f) {
         fs::create_hard_link(f, d / "hard.dtb");
         return (d / "hard.dtb").string();
       },
       true},
      {"a copy with the same bytes", [](const fs::path& d, const std::string& f) {
         fs::copy_file(f, d / "copy.dtb");
         return (d / "copy.dtb").string();
       },
       false},
      {"nothing there", [](const fs::path& d, const std::string&) { return (d / "none.dtb").string(); }, false},
#ifndef _WIN32
      {"a symbolic link", [](const fs::path& d, const std::string& f) {
         fs::create_symlink(f, d / "soft.dtb");
         return (d / "soft.dtb").string();
       },
       true},
#endif
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::create_directory(dir.Dir() / "sub");
    const std::string file = dir.Path("a.dtb");
    WriteText(file, "DTBIN3");
    const std::string other = c.other(dir.Dir(), file);
    EXPECT_EQ(platform::SameFile(platform::IdentifyFile(file), platform::IdentifyFile(other)), c.same) << other;
  }
  ScratchDir dir;
  EXPECT_TRUE(platform::IdentifyFile(dir.Dir().string()).isDirectory);
}

TEST(StagedFile, FinalNameHoldsTheEarlierFileUntilTheNewOneIsComplete) {
  ScratchDir dir;
  const std::string target = dir.Path("doc.xml");
  WriteText(target, "earlier");
  std::error_code error;
  {
    platform::StagedFile file;
    ASSERT_TRUE(file.Open(target, target, error)) << error.message();
    std::fputs("new", file.Stream());
    std::fflush(file.Stream());
    EXPECT_EQ(ReadFile(target), "earlier");
  }  // abandoned
  EXPECT_EQ(ReadFile(target), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 1);

  platform::StagedFile file;
  ASSERT_TRUE(file.Open(target, target, error));
  std::fputs("new", file.Stream());
  ASSERT_TRUE(file.Commit(platform::StagedFile::Naming::Replace, error)) << error.message();
  EXPECT_EQ(ReadFile(target), "new");
}

TEST(StagedFile, FreeNameNeverReplacesAnExistingFile) {
  ScratchDir dir;
  const std::string target = dir.Path("cnt.dtb.bak");
  WriteText(target, "first backup");
  platform::StagedFile file;
  std::error_code error;
  ASSERT_TRUE(file.Open(target, "", error));
  std::fputs("second backup", file.Stream());
  EXPECT_FALSE(file.Commit(platform::StagedFile::Naming::FreeName, error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_EQ(ReadFile(target), "first backup");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 1);
}

TEST(FileLock, SecondHolderWaitsItsTimeAndIsRefusedUntilTheFirstLetsGo) {
  ScratchDir dir;
  const std::string path = dir.Path("wendax.lock");
  std::error_code error;
  platform::FileLock first;
  ASSERT_TRUE(first.Acquire(path, std::chrono::milliseconds(0), error)) << error.message();

  platform::FileLock second;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.Acquire(path, std::chrono::milliseconds(200), error));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(error, std::errc::resource_unavailable_try_again);
  EXPECT_FALSE(second.Held());

  first.Release();
  EXPECT_TRUE(second.Acquire(path, std::chrono::milliseconds(0), error)) << error.message();
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace

}  // namespace wendax
