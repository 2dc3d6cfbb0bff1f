// The output file of a run is complete or absent.
#include "export/document_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace wendax {

namespace {

using test_support::ReadFile;
using test_support::ScratchDir;

// An earlier file at the target stays there until the new document is
// complete, and is then replaced by it in one step.
TEST(DocumentFileTest, CommittedFileHoldsEveryByteUnchanged) {
  ScratchDir scratch;
  const std::string path = scratch.Path("doc.xml");
  std::FILE* earlier = std::fopen(path.c_str(), "wb");
  ASSERT_NE(earlier, nullptr);
  std::fputs("earlier", earlier);
  std::fclose(earlier);
  const std::string big(600000, 'x');  // more than one buffer's worth
  {
    DocumentFile out(path);
    ASSERT_TRUE(out.IsOpen());
    out.Write("a\r\nb\n");
    out.Write(big);
    EXPECT_EQ(ReadFile(path), "earlier");
    EXPECT_TRUE(out.Commit());
  }
  EXPECT_EQ(ReadFile(path), "a\r\nb\n" + big);
  EXPECT_FALSE(std::filesystem::exists(path + "_.tmp"));
}

// A run that ends by a failure before Commit leaves no cut document behind.
TEST(DocumentFileTest, FileNotCommittedIsRemoved) {
  ScratchDir scratch;
  const std::string path = scratch.Path("doc.xml");
  {
    DocumentFile out(path);
    ASSERT_TRUE(out.IsOpen());
    out.Write(std::string(600000, 'x'));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DocumentFileTest, FileThatDidNotOpenIsNeitherWrittenNorRemovedAndSaysWhy) {
  ScratchDir scratch;
  DocumentFile out(scratch.Path("no/such/dir/doc.xml"));
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(out.Error(), std::errc::no_such_file_or_directory);
  out.Write("x");
  EXPECT_FALSE(out.Commit());

  DocumentFile directory(scratch.Dir().string());
  EXPECT_FALSE(directory.IsOpen());
  EXPECT_EQ(directory.Error(), std::errc::is_a_directory);
  EXPECT_TRUE(std::filesystem::is_directory(scratch.Dir()));
}

}  // namespace

}  // namespace wendax
