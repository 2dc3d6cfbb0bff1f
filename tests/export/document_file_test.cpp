// The output file of a run is complete or absent.
#include "export/document_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tables/table_test_util.h"

namespace wendax {

namespace {

using tables_test::ReadFile;
using tables_test::ScratchDir;

TEST(DocumentFileTest, CommittedFileHoldsEveryByteUnchanged) {
  ScratchDir scratch;
  const std::string path = scratch.Path("doc.xml");
  const std::string big(600000, 'x');  // more than one buffer's worth
  {
    DocumentFile out(path);
    ASSERT_TRUE(out.IsOpen());
    out.Write("a\r\nb\n");
    out.Write(big);
    EXPECT_TRUE(out.Commit());
  }
  EXPECT_EQ(ReadFile(path), "a\r\nb\n" + big);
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

TEST(DocumentFileTest, FileThatDidNotOpenIsNeitherWrittenNorRemoved) {
  ScratchDir scratch;
  DocumentFile out(scratch.Path("no/such/dir/doc.xml"));
  EXPECT_FALSE(out.IsOpen());
  out.Write("x");
  EXPECT_FALSE(out.Commit());
}

}  // namespace

}  // namespace wendax
