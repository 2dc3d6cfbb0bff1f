// The file services of the platform layer: file identity, files given their
// name only when complete, and the exclusive file lock.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tables/table_test_util.h"

namespace wendax {

namespace {

namespace fs = std::filesystem;
using tables_test::ReadFile;
using tables_test::ScratchDir;

// ASSERT_NE returns from the function it stands in, so this helper has to be void, and a file that
// cannot be opened ends the helper but not the test that called it.
void WriteText(const std::string& path, const std::string& text) {
  // Binary mode keeps Windows from translating line ends, so the file holds exactly the given
  // bytes.
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

// A way to come to a second path from a first one, and whether both must then count as one file.
struct IdentityCase {
  const char* what;
  // Answers another path for the file at `file` (making links as needed).
  std::function<std::string(const fs::path& dir, const std::string& file)> other;
  bool same;
};

// Identity has to come from the file system, not from comparing paths or contents: the other
// spelling and the links differ as text yet are the same file, while the copy has equal bytes and
// is not. A path where nothing exists matches no file.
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
    // Each case gets a directory of its own, so the links and copies of one case cannot meet those
    // of another.
    ScratchDir dir;
    // The spelling ./sub/../a.dtb needs this directory to exist, because POSIX systems walk
    // through sub before going back up.
    fs::create_directory(dir.Dir() / "sub");
    const std::string file = dir.Path("a.dtb");
    WriteText(file, "DTBIN3");
    const std::string other = c.other(dir.Dir(), file);
    EXPECT_EQ(platform::SameFile(platform::IdentifyFile(file), platform::IdentifyFile(other)), c.same) << other;
  }
  ScratchDir dir;
  EXPECT_TRUE(platform::IdentifyFile(dir.Dir().string()).isDirectory);
}

TEST(FileIdentity, CountsTheNamesOfTheFile) {
  ScratchDir dir;
  const std::string file = dir.Path("kontakty.dtb");
  WriteText(file, "DTBIN3");
  EXPECT_EQ(platform::IdentifyFile(file).names, 1u);
  fs::create_hard_link(file, dir.Dir() / "drugi profil.dtb");
  EXPECT_EQ(platform::IdentifyFile(file).names, 2u);
  fs::create_hard_link(file, dir.Dir() / "trzeci.dtb");
  // The count belongs to the file, so asking through the second name gives the same three as
  // asking through the first would.
  EXPECT_EQ(platform::IdentifyFile((dir.Dir() / "drugi profil.dtb").string()).names, 3u);
#ifndef _WIN32
  // A symbolic link is no name of the file: the file it leads to is counted.
  fs::create_symlink(file, dir.Dir() / "łącze.dtb");
  EXPECT_EQ(platform::IdentifyFile((dir.Dir() / "łącze.dtb").string()).names, 3u);
#endif
}

TEST(StagedFile, FinalNameHoldsTheEarlierFileUntilTheNewOneIsComplete) {
  ScratchDir dir;
  const std::string target = dir.Path("doc.xml");
  WriteText(target, "earlier");
  std::error_code error;
  {
    // The inner scope ends without a Commit, so the destructor has to remove the temporary file.
    // The entry count after the block would be 2 if it stayed.
    platform::StagedFile file;
    ASSERT_TRUE(file.Open(target, target, error)) << error.message();
    std::fputs("new", file.Stream());
    // The flush brings the text out of the stream's buffer. Without it the next check would pass
    // even if the stream wrote straight into the target.
    std::fflush(file.Stream());
    EXPECT_EQ(ReadFile(target), "earlier");
  }  // abandoned
  EXPECT_EQ(ReadFile(target), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 1);

  platform::StagedFile file;
  ASSERT_TRUE(file.Open(target, target, error));
  // Nothing flushes the stream here and it is still open when the target is read, so Commit itself
  // has to bring the buffered text into the file.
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
  // With FreeName a taken name is a failure reported as file_exists, where Replace would have put
  // the new file in its place.
  EXPECT_FALSE(file.Commit(platform::StagedFile::Naming::FreeName, error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_EQ(ReadFile(target), "first backup");
  // The StagedFile is still alive here, so the refused Commit must already have cleared its
  // temporary file without waiting for the destructor.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 1);
}

// What the decision of a save makes of a final name that cannot be given
// (it is a directory, so the rename fails until the test removes it).
struct NamingCase {
  const char* what;
  std::vector<platform::SaveFailureAnswer> answers;  // in turn; the directory goes with the last but one
  bool committed;
  bool temporaryStays;
  const char* contents = "new";  // of the new file
};

// Each case commits onto a directory, which a rename cannot replace with a file, so Commit has to
// ask the callback. Abort and Ignore leave the new data in the temporary file, Discard gives it
// up, and Retry tries the rename again.
TEST(StagedFile, DecisionWhenTheFinalNameCannotBeGiven) {
  using Answer = platform::SaveFailureAnswer;
  const NamingCase cases[] = {
      {"abort keeps the temporary file", {Answer::Abort}, false, true},
      {"discard removes it", {Answer::Discard}, false, false},
      {"ignore keeps it when the final name holds other contents", {Answer::Ignore}, false, true},
      // A directory cannot be read: nothing counts as the same as what it
      // holds, not even an empty file.
      {"ignore keeps an empty file when the final name cannot be read", {Answer::Ignore}, false, true, ""},
      {"retry gives the name once it can be given", {Answer::Retry, Answer::Retry}, true, false},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string target = dir.Path("cnt.dtb");
    fs::create_directory(target);
    platform::StagedFile file;
    std::error_code error;
    ASSERT_TRUE(file.Open(target, "", error)) << error.message();
    // The path is noted before Commit, so the file can be looked for afterwards whatever became of
    // it.
    const std::string temporary = file.TempPath();
    std::fputs(c.contents, file.Stream());
    size_t asked = 0;
    std::vector<std::string> shown;
    const bool committed = file.Commit(
        platform::StagedFile::Naming::Replace, error,
        [&](const std::string& path) {
          shown.push_back(path);
          const Answer answer = c.answers[asked++];
          // With two answers the first call makes asked 1, and 1 + 1 equals 2, so the directory
          // goes and the retry succeeds. With one answer the sum is 2 against 1 and the directory
          // stays.
          if (asked + 1 == c.answers.size()) fs::remove(target);
          return answer;
        },
        "shown path");
    EXPECT_EQ(committed, c.committed) << error.message();
    // A committed case leaves its last answer unused: of two Retry answers only one is asked for.
    EXPECT_EQ(asked, c.committed ? c.answers.size() - 1 : c.answers.size());
    EXPECT_EQ(shown.front(), "shown path");
    // This is checked before the StagedFile goes out of scope, so it shows what the decision did,
    // not what the destructor does.
    EXPECT_EQ(fs::exists(temporary), c.temporaryStays);
    // A retry that succeeds must also clear the error of the failed attempt before it.
    EXPECT_EQ(static_cast<bool>(error), !c.committed);
    if (c.committed) {
      EXPECT_EQ(ReadFile(target), c.contents);
    }
  }
}

// Both locks belong to one process and must still exclude each other. Classic fcntl record locks
// would not do that, since they never conflict within a process.
TEST(FileLock, SecondHolderWaitsItsTimeAndIsRefusedUntilTheFirstLetsGo) {
  ScratchDir dir;
  const std::string path = dir.Path("wendax.lock");
  std::error_code error;
  platform::FileLock first;
  ASSERT_TRUE(first.Acquire(path, std::chrono::milliseconds(0), error)) << error.message();

  platform::FileLock second;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.Acquire(path, std::chrono::milliseconds(200), error));
  // Only the lower bound is checked, so a slow machine cannot fail the test. The steady clock does
  // not jump when the system time is set.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(error, std::errc::resource_unavailable_try_again);
  EXPECT_FALSE(second.Held());

  first.Release();
  EXPECT_TRUE(second.Acquire(path, std::chrono::milliseconds(0), error)) << error.message();
  // The lock file stays after a release, so its presence does not mean that the lock is held.
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace

}  // namespace wendax
