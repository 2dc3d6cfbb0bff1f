// The names of the files Wendax makes beside a profile's tables: each one
// made, then read back; and the names that other programs (and people)
// give, which must never be taken for ours.
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tables/table_test_util.h"

namespace wendax {

namespace {

using platform::FileNameKind;
using platform::ParsedFileName;
using platform::ParseFileName;

// Noon of 15 December 2026, local time.
std::time_t December15() {
  // The braces zero the fields that are not set below. mktime ignores the weekday and the day of
  // the year on input and works them out itself.
  std::tm noon{};
  // A tm counts years from 1900 and months from 0, so December 2026 is year 126 and month 11.
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 11;
  noon.tm_mday = 15;
  noon.tm_hour = 12;
  // Three minutes and nine seconds have to come out padded, as 03 and 09, in the stamp
  // 20261215-120309 expected below.
  noon.tm_min = 3;
  noon.tm_sec = 9;
  // With -1 mktime finds out for itself whether summer time holds on that day. A wrong fixed value
  // could move the hour, and the 12 in the expected stamps with it.
  noon.tm_isdst = -1;
  return std::mktime(&noon);
}

// The names are compared with literal text, so a change of format fails here even when the making
// and the parsing change together, which the round trip further down would not notice.
TEST(FileNames, MadeAsTheUserSeesThem) {
  EXPECT_EQ(platform::TemporaryName("cnt.dtb"), "cnt.dtb_.tmp");
  EXPECT_EQ(platform::TemporaryName("cnt.dtb", "QhQAGRHY"), "cnt.dtb_.QhQAGRHY.tmp");
  EXPECT_EQ(platform::TemporaryName("/home/łucja/Profil Żanety/cfg.dtb"), "/home/łucja/Profil Żanety/cfg.dtb_.tmp");
  // Without a sequence the name ends with the stamp. The first backup is number 1 and its number
  // is never written; from 2 on it follows the stamp after a hyphen.
  EXPECT_EQ(platform::BackupName("cnt.dtb", December15()), "cnt.dtb.20261215-120309.bak");
  EXPECT_EQ(platform::BackupName("cnt.dtb", December15(), 2), "cnt.dtb.20261215-120309-2.bak");
  // This overload takes a finished stamp, so its result depends on neither the clock nor the time
  // zone.
  EXPECT_EQ(platform::BackupName("cfg.dtb", "20261215-031500", 17), "cfg.dtb.20261215-031500-17.bak");
  // Read as a wildcard, the star also covers names such as cnt.dtb.2026-12-15.bak, which
  // ParseFileName calls Other. A match is therefore only a candidate and still has to be parsed.
  EXPECT_EQ(platform::BackupPattern("cnt.dtb"), "cnt.dtb.*.bak");
  EXPECT_STREQ(platform::kLockFileName, "wendax.lock");
  EXPECT_STREQ(platform::kJournalFileName, "wendax.journal");
}

// One name and what ParseFileName must answer for it. The sequence is 1 for every name that
// carries no number, whatever its kind.
struct NameCase {
  const char* name;
  FileNameKind kind;
  // Lock and Journal leave it empty too, since their names are fixed and belong to no table.
  const char* target;  // "" for Other
  bool randomLetters;
  const char* stamp;
  int sequence;
};

// The refused names mark the limits of the format: exactly eight letters or digits in a temporary
// name, a stamp of eight and six digits after a dot, and a sequence from 2 up, without a leading
// zero and of at most six digits. A temporary file of a backup has the whole backup name as its
// target, not the table's.
TEST(FileNames, ReadBackAsWhatTheyAre) {
  const NameCase cases[] = {
      // Ours.
      {"cnt.dtb_.tmp", FileNameKind::Temporary, "cnt.dtb", false, "", 1},
      {"cnt.dtb_.QhQAGRHY.tmp", FileNameKind::Temporary, "cnt.dtb", true, "", 1},
      {"cfg.dtb_.a1b2c3d4.tmp", FileNameKind::Temporary, "cfg.dtb", true, "", 1},
      {"kontakty_Żanety.xml_.tmp", FileNameKind::Temporary, "kontakty_Żanety.xml", false, "", 1},
      {"/home/łucja/Profil Żanety/cnt.dtb_.tmp", FileNameKind::Temporary, "/home/łucja/Profil Żanety/cnt.dtb", false,
       "", 1},
      {"cfg.dtb.20261215-031500.bak_.tmp", FileNameKind::Temporary, "cfg.dtb.20261215-031500.bak", false, "", 1},
      {"cfg.dtb.20261215-031500.bak_.ZZZZZZZZ.tmp", FileNameKind::Temporary, "cfg.dtb.20261215-031500.bak", true, "",
       1},
      {"cnt.dtb.20261215-031500.bak", FileNameKind::Backup, "cnt.dtb", false, "20261215-031500", 1},
      {"cnt.dtb.20261215-031500-2.bak", FileNameKind::Backup, "cnt.dtb", false, "20261215-031500", 2},
      {"cfg.dtb.19991231-235959-123456.bak", FileNameKind::Backup, "cfg.dtb", false, "19991231-235959", 123456},
      {"wendax.lock", FileNameKind::Lock, "", false, "", 1},
      {"wendax.journal", FileNameKind::Journal, "", false, "", 1},
      {"wendax.journal_.tmp", FileNameKind::Temporary, "wendax.journal", false, "", 1},
      // Other programs' names, and people's.
      {"cnt.dtb", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb.bak", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb_.tmp.txt", FileNameKind::Other, "", false, "", 1},
      {"xcnt.dtb_.AB.tmp", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb_.QhQAGRH.tmp", FileNameKind::Other, "", false, "", 1},     // seven letters
      {"cnt.dtb_.QhQAGRHYZ.tmp", FileNameKind::Other, "", false, "", 1},   // nine
      {"cnt.dtb_.QhQ-GRHY.tmp", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb.tmp", FileNameKind::Other, "", false, "", 1},
      {"_.tmp", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb~", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb.2026-12-15.bak", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb.20261215-0315.bak", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb20261215-031500.bak", FileNameKind::Other, "", false, "", 1},
      {".20261215-031500.bak", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb.20261215-031500-1.bak", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb.20261215-031500-02.bak", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb.20261215-031500-1234567.bak", FileNameKind::Other, "", false, "", 1},
      {"cnt.dtb.20261215-031500.bak.old", FileNameKind::Other, "", false, "", 1},
      {"Wendax.lock", FileNameKind::Other, "", false, "", 1},
      {"wendax.lock.1", FileNameKind::Other, "", false, "", 1},
      {"wendax.journal.bak", FileNameKind::Other, "", false, "", 1},
  };
  for (const NameCase& c : cases) {
    const ParsedFileName parsed = ParseFileName(c.name);
    EXPECT_EQ(parsed.kind, c.kind) << c.name;
    EXPECT_EQ(parsed.target, c.target) << c.name;
    EXPECT_EQ(parsed.randomLetters, c.randomLetters) << c.name;
    EXPECT_EQ(parsed.stamp, c.stamp) << c.name;
    EXPECT_EQ(parsed.sequence, c.sequence) << c.name;
  }
}

TEST(FileNames, MadeNamesReadBackToWhatTheyWereMadeOf) {
  // The last target has the form of a temporary name itself. It becomes a_.tmp_.tmp, and only the
  // last ending may be cut off to get a_.tmp back.
  for (const std::string target : {"cnt.dtb", "cfg.dtb", "C:\\Profile\\Łucja\\cnt.dtb", "a_.tmp"}) {
    EXPECT_TRUE(platform::IsTemporaryOf(platform::TemporaryName(target), target)) << target;
    EXPECT_TRUE(platform::IsTemporaryOf(platform::TemporaryName(target, "AbCd0123"), target)) << target;
    // Sequence 1 gives the form without a number, 2 and 99 the form with one.
    for (int sequence : {1, 2, 99}) {
      EXPECT_TRUE(platform::IsBackupOf(platform::BackupName(target, December15(), sequence), target)) << target;
    }
  }
  EXPECT_FALSE(platform::IsTemporaryOf("cfg.dtb_.tmp", "cnt.dtb"));
  // The name begins with the table's, but it is the leftover of writing a backup, so its target is
  // cnt.dtb.20261215-031500.bak.
  EXPECT_FALSE(platform::IsTemporaryOf("cnt.dtb.20261215-031500.bak_.tmp", "cnt.dtb"));
  EXPECT_FALSE(platform::IsBackupOf("cfg.dtb.20261215-031500.bak", "cnt.dtb"));
  EXPECT_FALSE(platform::IsBackupOf("cnt.dtb_.tmp", "cnt.dtb"));
}

// What the next save of a table clears: the leftovers of its own killed
// saves, in either form, and nothing else.
TEST(FileNames, StaleTemporariesOfATableAreRemovedAndNothingElse) {
  tables_test::ScratchDir dir;
  const std::string profile = dir.Path("Profil Żanety");
  // The names are UTF-8 and go through u8path, because a path made from a plain string takes the
  // system's own encoding, which on Windows need not be UTF-8.
  std::filesystem::create_directory(std::filesystem::u8path(profile));
  const auto file = [&profile](const std::string& name) { return profile + "/" + name; };
  // Of these nine only the second and the third are leftovers of cnt.dtb. With the directory made
  // below there are ten entries, and eight must remain.
  for (const char* name : {"cnt.dtb", "cnt.dtb_.tmp", "cnt.dtb_.QhQAGRHY.tmp", "cfg.dtb_.tmp", "cfg.dtb_.a1b2c3d4.tmp",
                           "xcnt.dtb_.AB.tmp", "cnt.dtb_.tmp.txt", "cnt.dtb.bak", "cnt.dtb.20261215-031500.bak_.tmp"}) {
    test_support::WriteFile(file(name), "część tabeli");
  }
  // Not a file: not ours to remove.
  std::filesystem::create_directory(std::filesystem::u8path(file("cnt.dtb_.ABCDEFGH.tmp")));
  std::string failedName;
  std::error_code error;
  // The call gets the path of the table itself and has to find the leftovers beside it. The
  // directory with a matching name must not turn the result into a failure.
  EXPECT_TRUE(platform::RemoveStaleTemporaries(file("cnt.dtb"), failedName, error)) << error.message();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(profile))) {
    left.push_back(entry.path().filename().u8string());
  }
  // A directory is listed in no particular order. Sorting goes by bytes, so the dot comes before
  // the underscore and cnt.dtb.bak stands before cnt.dtb_.tmp.txt in the expected list.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"cfg.dtb_.a1b2c3d4.tmp", "cfg.dtb_.tmp", "cnt.dtb", "cnt.dtb.20261215-031500.bak_.tmp",
                                            "cnt.dtb.bak", "cnt.dtb_.ABCDEFGH.tmp", "cnt.dtb_.tmp.txt", "xcnt.dtb_.AB.tmp"}));
}

}  // namespace

}  // namespace wendax
