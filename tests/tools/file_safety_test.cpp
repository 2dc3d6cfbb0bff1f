// What the tool promises about the files it writes: no document ever takes a
// table's place, a failed or killed run leaves every earlier file whole, one
// writer changes a profile at a time, a replaced table keeps its permissions,
// owner, group and links, a backup is always whole, and a failure says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include "platform/file_faults.h"
#include "platform/platform.h"
#include "profile/profile_files.h"
#include "tool_test_support.h"

namespace wendax {

namespace {

namespace fs = std::filesystem;

using tool_test::Backups;
using tool_test::EditTable;
using tool_test::LoadTable;
using tool_test::ReadFile;
using tool_test::ReadTree;
using tool_test::RunResult;
using tool_test::RunTool;
using tool_test::WriteFile;

// The names of the files in directory (and below) that end in ".tmp".
std::vector<std::string> TemporaryFiles(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.path().extension() == ".tmp") names.push_back(entry.path().string());
  }
  return names;
}

// The last line of text (warnings and questions may come before a failure).
std::string LastLine(const std::string& text) {
  const size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
  const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos || start >= end ? 0 : start + 1);
}

class ToolFileSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    const RunResult sample = RunTool({"sample", profile_});
    ASSERT_EQ(sample.status, 0) << sample.err;
    const RunResult exported = RunTool({"export", "contacts", "--profile", profile_, "-o", contacts_});
    ASSERT_EQ(exported.status, 0) << exported.err;
  }

  // A copy of the sample profile without its first contact: importing the
  // contacts document into it adds the contact and so saves cnt.dtb.
  std::string ChangedCopy(const std::string& name) {
    const std::string copy = dir_.File(name);
    fs::copy(profile_, copy, fs::copy_options::recursive);
    EditTable(JoinPath(copy, "cnt.dtb"), "", [](DataTable& table) { table.DeleteRow(0); });
    return copy;
  }

  std::vector<std::string> Import(const std::string& profile) {
    return {"import", contacts_, "--profile", profile, "--yes"};
  }

  tool_test::ScratchDir dir_;
  const std::string profile_ = dir_.File("jan");
  const std::string contacts_ = dir_.File("contacts.xml");
};

// ---- A document never takes the place of a table -------------------------------------

struct RefusedTarget {
  const char* what;
  const char* table;
  // Makes the target (links and all) in the scratch directory.
  std::function<std::string(const std::string& dir, const std::string& profile)> make;
  const char* reason;
};

TEST_F(ToolFileSafety, ExportOntoATableIsRefusedAndChangesNothing) {
  const char* const kSource = "it is the table file being exported";
  const char* const kTable = "it is a table file, which an export never replaces";
  const std::vector<RefusedTarget> cases = {
      {"the table itself", "contacts", [](const std::string&, const std::string& p) { return JoinPath(p, "cnt.dtb"); },
       kSource},
      {"the other table of the profile", "settings",
       [](const std::string&, const std::string& p) { return JoinPath(p, "cnt.dtb"); }, kTable},
      {"the settings table under contacts", "contacts",
       [](const std::string&, const std::string& p) { return JoinPath(p, "cfg.dtb"); }, kTable},
      {"a hard link to the table", "contacts",
       [](const std::string& d, const std::string& p) {
         const std::string link = JoinPath(d, "hard.dtb");
         fs::create_hard_link(JoinPath(p, "cnt.dtb"), link);
         return link;
       },
       kSource},
      {"a table of another profile", "contacts",
       [](const std::string& d, const std::string& p) {
         const std::string other = JoinPath(d, "other.dtb");
         fs::copy_file(JoinPath(p, "cfg.dtb"), other);
         return other;
       },
       kTable},
#ifndef _WIN32
      {"a symbolic link to the table", "contacts",
       [](const std::string& d, const std::string& p) {
         const std::string link = JoinPath(d, "soft.xml");
         fs::create_symlink(JoinPath(p, "cnt.dtb"), link);
         return link;
       },
       kSource},
      {"the table through a link to the profile", "contacts",
       [](const std::string& d, const std::string& p) {
         const std::string link = JoinPath(d, "profile-link");
         fs::create_directory_symlink(p, link);
         return JoinPath(link, "cnt.dtb");
       },
       kSource},
      {"the table under another spelling of its path", "contacts",
       [](const std::string&, const std::string& p) { return "/proc/self/root" + JoinPath(p, "cnt.dtb"); },
       kSource},
#endif
  };
  for (const RefusedTarget& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = c.make(dir_.Path(), profile_);
    const auto before = ReadTree(dir_.Path());

    const RunResult result = RunTool({"export", c.table, "--profile", profile_, "-o", target});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(LastLine(result.err), "wendax: refusing to write " + target + ": " + c.reason +
                              (std::string(c.reason) == kSource ? " (" + JoinPath(profile_, "cnt.dtb") + ")" : "") +
                              "; nothing changed\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadTree(dir_.Path()), before);
    EXPECT_TRUE(TemporaryFiles(dir_.Path()).empty());
  }
}

// ---- A failure says why and leaves every earlier file --------------------------------

struct FailureCase {
  const char* what;
  // Prepares the files and answers the command line.
  std::function<std::vector<std::string>()> args;
  size_t fileSizeLimit;  // 0: none; else writes past it fail as on a full disk
  std::string start;     // the error line begins with "wendax: " and this
  std::string end;       // and ends with this and the line end
};

TEST_F(ToolFileSafety, FailuresNameTheirCauseInOneLineAndChangeNothing) {
  const std::string earlier = dir_.File("earlier.xml");
  const std::string missing = dir_.File("no/such/dir/c.xml");
  const std::string copy = ChangedCopy("copy");
  const std::string table = JoinPath(copy, "cnt.dtb");
  const std::string tableKey = fs::relative(table, dir_.Path()).string();
  auto exportTo = [this](const std::string& target) {
    return std::vector<std::string>{"export", "contacts", "--profile", profile_, "-o", target};
  };
  std::vector<FailureCase> cases = {
      {"a missing directory", [&] { return exportTo(missing); }, 0,
       "cannot write " + missing + ": No such file or directory; nothing changed", ""},
      {"a directory given as the file", [&] { return exportTo(dir_.Path()); }, 0,
       "cannot write " + dir_.Path() + ": Is a directory; nothing changed", ""},
#ifndef _WIN32
      {"a full disk under the document",
       [&] {
         WriteFile(earlier, "an earlier document");
         return exportTo(earlier);
       },
       4096, "cannot write " + earlier + ": File too large; nothing changed", ""},
      {"a full disk under the backup", [&] { return Import(copy); }, ReadFile(table).size() / 2,
       "cannot write the backup " + table + ".", ".bak: File too large; nothing saved"},
      {"a full disk under the table", [&] { return Import(copy); }, ReadFile(table).size(),
       "cannot save " + table + ": File too large; it is left as it was (backup: " + table + ".", ".bak)"},
#endif
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> args = c.args();
    const auto before = ReadTree(dir_.Path());
    RunResult result;
    {
#ifndef _WIN32
      std::unique_ptr<file_faults::FileSizeLimit> limit;
      if (c.fileSizeLimit > 0) {
        limit = std::make_unique<file_faults::FileSizeLimit>(c.fileSizeLimit);
        ASSERT_TRUE(limit->Active());
      }
#endif
      result = RunTool(args);
    }
    EXPECT_EQ(result.status, 1);
    const std::string line = LastLine(result.err);
    const std::string tail = c.end + "\n";
    EXPECT_EQ(line.rfind("wendax: " + c.start, 0), 0u) << result.err;
    EXPECT_TRUE(line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        << result.err;
    // A failed save leaves the whole backup it made; nothing else changes.
    auto after = ReadTree(dir_.Path());
    for (const std::string& backup : Backups(copy)) {
      const std::string name = fs::relative(JoinPath(copy, backup), dir_.Path()).string();
      EXPECT_EQ(after[name], before.at(tableKey));
      after.erase(name);
      fs::remove(JoinPath(copy, backup));
    }
    EXPECT_EQ(after, before);
    EXPECT_TRUE(TemporaryFiles(dir_.Path()).empty());
  }
}

#ifndef _WIN32

// ---- A killed run leaves old or new files, never a part of one -------------------------

struct KilledCase {
  const char* what;
  bool import;               // else an export of the contacts
  bool earlierDocument;      // the export's target holds a document already
  double limitOfTableSize;   // the process is killed at this share of the old table's size
  size_t limitBytes;         // ... or at this byte, when the share is 0
};

TEST_F(ToolFileSafety, KilledRunLeavesEveryFileOldOrNewAndEveryBackupWhole) {
  const KilledCase cases[] = {
      {"an export over an earlier document", false, true, 0, 2000},
      {"an export to a new name", false, false, 0, 2000},
      {"an import while it copies the backup", true, false, 0.5, 0},
      {"an import while it saves the table", true, false, 1.0, 0},
  };
  int n = 0;
  for (const KilledCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string copy = ChangedCopy("copy" + std::to_string(++n));
    const std::string table = JoinPath(copy, "cnt.dtb");
    const std::string oldTable = ReadFile(table);
    const std::string target = dir_.File("out" + std::to_string(n) + ".xml");
    if (c.earlierDocument) WriteFile(target, "an earlier document");
    const std::vector<std::string> args =
        c.import ? Import(copy) : std::vector<std::string>{"export", "contacts", "--profile", copy, "-o", target};
    const size_t limit = c.limitBytes > 0 ? c.limitBytes : static_cast<size_t>(oldTable.size() * c.limitOfTableSize);

    ASSERT_TRUE(file_faults::RunKilledPastFileSize(limit, [&] { RunTool(args); }));

    EXPECT_EQ(ReadFile(table), oldTable);
    for (const std::string& backup : Backups(copy)) EXPECT_EQ(ReadFile(JoinPath(copy, backup)), oldTable) << backup;
    if (c.earlierDocument) {
      EXPECT_EQ(ReadFile(target), "an earlier document");
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    // The next run is not hindered by what the killed one left.
    const RunResult again = RunTool(args);
    EXPECT_EQ(again.status, 0) << again.err;
  }
}

// ---- A replaced table keeps what it was ------------------------------------------------

struct KeptCase {
  const char* what;
  mode_t mode;
  bool otherOwner;  // owned by another user and group (needs the right to give files away)
  enum { kNoLink, kRelativeLink, kAbsoluteLink } link;
};

TEST_F(ToolFileSafety, ReplacedTableKeepsModeOwnerGroupAndLinks) {
  constexpr uid_t kOtherUser = 4242;
  constexpr gid_t kOtherGroup = 4343;
  const KeptCase cases[] = {
      {"a private table", 0600, false, KeptCase::kNoLink},
      {"a table of another user and group", 0640, true, KeptCase::kNoLink},
      {"a table behind a relative link", 0600, false, KeptCase::kRelativeLink},
      {"a table behind an absolute link", 0604, false, KeptCase::kAbsoluteLink},
  };
  int n = 0;
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string copy = ChangedCopy("copy" + std::to_string(++n));
    const std::string name = JoinPath(copy, "cnt.dtb");
    std::string file = name;
    std::string linkText;
    if (c.link != KeptCase::kNoLink) {
      const std::string store = dir_.File("store" + std::to_string(n));
      fs::create_directory(store);
      file = JoinPath(store, "cnt.dtb");
      fs::rename(name, file);
      linkText = c.link == KeptCase::kAbsoluteLink ? file : "../store" + std::to_string(n) + "/cnt.dtb";
      fs::create_symlink(linkText, name);
    }
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    if (c.otherOwner && chown(file.c_str(), kOtherUser, kOtherGroup) != 0) {
      std::printf("skipped: no right to give %s away\n", file.c_str());
      continue;
    }
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const std::string oldTable = ReadFile(file);

    const RunResult result = RunTool(Import(copy));
    ASSERT_EQ(result.status, 0) << result.err;

    struct stat link;
    ASSERT_EQ(lstat(name.c_str(), &link), 0);
    EXPECT_EQ(S_ISLNK(link.st_mode), c.link != KeptCase::kNoLink);
    if (c.link != KeptCase::kNoLink) {
      EXPECT_EQ(fs::read_symlink(name).string(), linkText);
    }
    EXPECT_EQ(LoadTable(file).rows.size(), 30u);  // the new table, where the link points
    const std::vector<std::string> backups = Backups(copy);
    ASSERT_EQ(backups.size(), 1u);
    const std::string backup = JoinPath(copy, backups[0]);
    EXPECT_EQ(ReadFile(backup), oldTable);
    for (const std::string& path : {file, backup}) {
      struct stat after;
      ASSERT_EQ(stat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, c.mode) << path;
      EXPECT_EQ(after.st_uid, before.st_uid) << path;
      EXPECT_EQ(after.st_gid, before.st_gid) << path;
    }
  }
}

// ---- Shared places: a second user ---------------------------------------------------

// Another user and group, by number: a test that runs as root gives files to
// them and runs the tool as them. Skipped, saying so, when not root.
constexpr uid_t kSecondUser = 4242;
constexpr gid_t kSecondGroup = 4343;

bool SecondUserAvailable() {
  if (geteuid() == 0) return true;
  std::printf("skipped: the second user's cases need root, to give files away and to run as another user\n");
  return false;
}

// Runs the tool with args as the second user, in a child process; answers
// its status and, in err, its messages.
RunResult RunAsSecondUser(const std::vector<std::string>& args) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return {-1, "", "no pipe"};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFd[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kSecondGroup) != 0 || setuid(kSecondUser) != 0) _exit(99);
    const RunResult result = RunTool(args);
    const ssize_t written = write(pipeFd[1], result.err.data(), result.err.size());
    (void)written;
    _exit(result.status);
  }
  close(pipeFd[1]);
  std::string err;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0) err.append(buffer, static_cast<size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", err};
}

// The binary form of a POSIX access list (as system.posix_acl_access holds
// it): owner rw, the second user r, group nothing, mask r, others nothing.
std::string AccessListGivingTheSecondUserRead() {
  std::string acl;
  auto u16 = [&acl](uint16_t v) { acl += static_cast<char>(v & 0xFF); acl += static_cast<char>(v >> 8); };
  auto u32 = [&acl, &u16](uint32_t v) { u16(static_cast<uint16_t>(v & 0xFFFF)); u16(static_cast<uint16_t>(v >> 16)); };
  auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) { u16(tag); u16(perm); u32(id); };
  u32(2);                                 // version
  entry(0x01, 6, 0xFFFFFFFF);             // user::rw-
  entry(0x02, 4, kSecondUser);            // user:4242:r--
  entry(0x04, 0, 0xFFFFFFFF);             // group::---
  entry(0x10, 4, 0xFFFFFFFF);             // mask::r--
  entry(0x20, 0, 0xFFFFFFFF);             // other::---
  return acl;
}

std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = getxattr(path.c_str(), name, &value[0], value.size());
  if (n < 0) return "(none)";
  value.resize(static_cast<size_t>(n));
  return value;
}

struct SharedTargetCase {
  const char* what;
  const char* table;
  // Puts something at shared/doc.xml (the target); answers the file whose
  // bytes must stay (empty: none).
  std::function<std::string(const std::string& shared, const std::string& dir)> plant;
  const char* reason;  // what the one line says after "refusing to write TARGET: "
};

TEST_F(ToolFileSafety, InASharedDirectoryPlantedTargetsAreRefusedWithoutBlocking) {
  if (!SecondUserAvailable()) return;
  const std::string shared = dir_.File("shared");
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string target = JoinPath(shared, "doc.xml");
  const std::vector<SharedTargetCase> cases = {
      {"another user's link to a private file of ours", "settings",
       [](const std::string& sh, const std::string& d) {
         const std::string mine = JoinPath(d, "mine.txt");
         WriteFile(mine, "private notes");
         fs::create_symlink(mine, JoinPath(sh, "doc.xml"));
         EXPECT_EQ(lchown(JoinPath(sh, "doc.xml").c_str(), kSecondUser, kSecondGroup), 0);
         return mine;
       },
       "it is a symbolic link of another user in a shared directory"},
      {"another user's link to a new file in their directory", "settings",
       [](const std::string& sh, const std::string& d) {
         const std::string theirs = JoinPath(d, "theirs");
         fs::create_directory(theirs);
         fs::create_symlink(JoinPath(theirs, "loot.xml"), JoinPath(sh, "doc.xml"));
         EXPECT_EQ(lchown(JoinPath(sh, "doc.xml").c_str(), kSecondUser, kSecondGroup), 0);
         return std::string();
       },
       "it is a symbolic link of another user in a shared directory"},
      {"a FIFO", "contacts",
       [](const std::string& sh, const std::string&) {
         EXPECT_EQ(mkfifo(JoinPath(sh, "doc.xml").c_str(), 0666), 0);
         return std::string();
       },
       "it is not a regular file (a FIFO, device or socket)"},
      {"another user's file open to all, under passwords in the clear", "settings",
       [](const std::string& sh, const std::string&) {
         const std::string theirs = JoinPath(sh, "doc.xml");
         WriteFile(theirs, "their document");
         EXPECT_EQ(chown(theirs.c_str(), kSecondUser, kSecondGroup), 0);
         EXPECT_EQ(chmod(theirs.c_str(), 0666), 0);
         return theirs;
       },
       "it belongs to another user, and the document holds passwords in the clear"},
  };
  for (const SharedTargetCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(shared);
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    fs::remove_all(dir_.File("theirs"));
    const std::string kept = c.plant(shared, dir_.Path());
    const std::string keptBytes = kept.empty() ? "" : ReadFile(kept);
    const auto before = ReadTree(dir_.Path());

    // With a key, the settings' passwords would be written in the clear.
    const RunResult result =
        RunTool({"export", c.table, "--profile", profile_, "-o", target, "--scramble-key", "0123456789abcdef"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(LastLine(result.err), "wendax: refusing to write " + target + ": " + c.reason + "; nothing changed\n");
    if (!kept.empty()) {
      EXPECT_TRUE(ReadFile(kept) == keptBytes) << kept;
    }
    EXPECT_FALSE(fs::exists(dir_.File("theirs/loot.xml")));
    EXPECT_EQ(ReadTree(dir_.Path()), before);
    EXPECT_TRUE(TemporaryFiles(dir_.Path()).empty());
  }

  // A document with passwords in the clear is its exporter's alone.
  fs::remove_all(shared);
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const RunResult secret =
      RunTool({"export", "settings", "--profile", profile_, "-o", target, "--scramble-key", "0123456789abcdef"});
  ASSERT_EQ(secret.status, 0) << secret.err;
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(ToolFileSafety, AFileTheUserCannotReadIsNoTargetAndAProfileTheyCannotWriteSaysSo) {
  if (!SecondUserAvailable()) return;
  // The second user reaches the scratch directory and reads the profile.
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  const std::string shared = dir_.File("shared");
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string unreadable = JoinPath(shared, "doc.xml");
  WriteFile(unreadable, "not for everyone");
  ASSERT_EQ(chmod(unreadable.c_str(), 0600), 0);

  const RunResult exported =
      RunAsSecondUser({"export", "contacts", "--profile", profile_, "-o", unreadable});
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(LastLine(exported.err), "wendax: refusing to write " + unreadable +
                                        ": it cannot be read (Permission denied), so it may be a table file; "
                                        "nothing changed\n");
  EXPECT_EQ(ReadFile(unreadable), "not for everyone");

  // A profile of root's without a lock file: the lock cannot be made there.
  const std::string copy = ChangedCopy("copy");
  fs::remove(JoinPath(copy, kProfileLockName));
  const RunResult imported = RunAsSecondUser(Import(copy));
  EXPECT_EQ(imported.status, 1);
  EXPECT_EQ(LastLine(imported.err), "wendax: cannot lock the profile " + copy + " (" +
                                        JoinPath(copy, kProfileLockName) + "): Permission denied; nothing changed\n");
}

TEST_F(ToolFileSafety, ReplacedTableAndItsBackupKeepAccessListAndExtendedAttributes) {
  const std::string copy = ChangedCopy("copy");
  const std::string table = JoinPath(copy, "cnt.dtb");
  const std::string acl = AccessListGivingTheSecondUserRead();
  if (setxattr(table.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      setxattr(table.c_str(), "user.wendax.note", "kept", 4, 0) != 0) {
    std::printf("skipped: the file system takes no access lists or extended attributes\n");
    return;
  }
  const RunResult result = RunTool(Import(copy));
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> backups = Backups(copy);
  ASSERT_EQ(backups.size(), 1u);
  for (const std::string& path : {table, JoinPath(copy, backups[0])}) {
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl) << path;
    EXPECT_EQ(Attribute(path, "user.wendax.note"), "kept") << path;
  }
}

TEST_F(ToolFileSafety, LinksPlantedAtBackupNamesAreNeitherFollowedNorListed) {
  const std::string copy = ChangedCopy("copy");
  const std::string outside = dir_.File("outside.txt");
  WriteFile(outside, "outside");
  // Links at every name the import's backup could take in the next seconds.
  const std::time_t now = std::time(nullptr);
  for (int second = 0; second < 5; ++second) {
    const std::string name = BackupName(JoinPath(copy, "cnt.dtb"), now + second);
    fs::create_symlink(outside, name);
  }
  const RunResult result = RunTool(Import(copy));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(outside), "outside");
  int whole = 0;
  for (const auto& entry : fs::directory_iterator(copy)) {
    if (entry.path().extension() != ".bak" || fs::is_symlink(entry.symlink_status())) continue;
    ++whole;
  }
  EXPECT_EQ(whole, 1);
  const RunResult listed = RunTool({"restore", "--profile", copy});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The heading, the one backup (and what made it), the hint.
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 4) << listed.out;
  EXPECT_NE(listed.out.find(".bak\n      made before: import of "), std::string::npos) << listed.out;
}

TEST_F(ToolFileSafety, LockHoldsTheTablesThemselves) {
  const std::chrono::milliseconds savedWait = ProfileLockWait();
  ProfileLockWait() = std::chrono::milliseconds(600);
  const std::string first = ChangedCopy("first");
  // A second profile whose contacts table is the first one's, linked.
  const std::string second = dir_.File("second");
  fs::create_directory(second);
  fs::copy_file(JoinPath(first, "cfg.dtb"), JoinPath(second, "cfg.dtb"));
  fs::create_symlink(JoinPath(first, "cnt.dtb"), JoinPath(second, "cnt.dtb"));
  struct LockCase {
    const char* what;
    std::string held;      // the profile another run holds
    bool removeLockFile;   // its lock file is deleted while it is held
    std::string imported;  // the profile this run imports into
    std::vector<std::string> heldFiles;  // what the refusal may name: a locked table
  };
  const LockCase cases[] = {
      {"two profiles sharing one table", first, false, second, {JoinPath(second, "cnt.dtb")}},
      {"a lock file deleted while it is held", first, true, first,
       {JoinPath(first, "cfg.dtb"), JoinPath(first, "cnt.dtb")}},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FileLock other;
    const Result locked = LockProfile(other, c.held);
    ASSERT_TRUE(locked) << locked.Text();
    if (c.removeLockFile) fs::remove(JoinPath(c.held, kProfileLockName));
    const std::string table = ReadFile(JoinPath(first, "cnt.dtb"));

    const RunResult result = RunTool(Import(c.imported));
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> refusals;
    for (const std::string& file : c.heldFiles) {
      refusals.push_back("wendax: another wendax run is changing the profile " + c.imported + " (it holds " + file +
                         "); waited 0.6 s; nothing changed\n");
    }
    EXPECT_THAT(refusals, ::testing::Contains(LastLine(result.err)));
    EXPECT_EQ(ReadFile(JoinPath(first, "cnt.dtb")), table);
  }
  ProfileLockWait() = savedWait;
}

#endif  // _WIN32

// ---- One writer at a time ---------------------------------------------------------------

struct LockCase {
  const char* what;
  bool restore;        // a restore of a backup; else an import
  int releaseAfterMs;  // when the other run gives the profile up; -1: not while this one waits
  int status;
  const char* message;  // in the output (status 0) or the error (status 1)
};

TEST_F(ToolFileSafety, SecondWriterWaitsForTheFirstOrRefusesChangingNothing) {
  const std::chrono::milliseconds savedWait = ProfileLockWait();
  ProfileLockWait() = std::chrono::milliseconds(1500);
  const LockCase cases[] = {
      {"an import, held all the while", false, -1, 1, "; waited 1.5 s; nothing changed\n"},
      {"an import, given up while waiting", false, 300, 0, "contacts: 0 updated, 29 unchanged, 1 added\n"},
      {"a restore, held all the while", true, -1, 1, "; waited 1.5 s; nothing changed\n"},
  };
  int n = 0;
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string copy = ChangedCopy("copy" + std::to_string(++n));
    std::string backup;
    platform::LaterFailure later;
    const Result backedUp = BackUpFile(JoinPath(copy, "cnt.dtb"), backup, later);
    ASSERT_TRUE(backedUp) << backedUp.Text();
    const std::vector<std::string> args =
        c.restore ? std::vector<std::string>{"restore", "--profile", copy, LastComponent(backup), "--yes"} : Import(copy);
    platform::FileLock other;
    const Result locked = LockProfile(other, copy);
    ASSERT_TRUE(locked) << locked.Text();
    const auto before = ReadTree(copy);
    std::thread release;
    if (c.releaseAfterMs >= 0) {
      release = std::thread([&other, &c] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.releaseAfterMs));
        other.Release();
      });
    }

    const RunResult result = RunTool(args);
    if (release.joinable()) release.join();

    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.status == 0) {
      EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    } else {
      EXPECT_EQ(result.err, "wendax: another wendax run is changing the profile " + copy + " (it holds " +
                                JoinPath(copy, kProfileLockName) + ")" + c.message);
      EXPECT_EQ(ReadTree(copy), before);
    }
  }
  ProfileLockWait() = savedWait;
}

// A refused lock says whether waiting longer may help: Busy while another
// run holds the profile, Failed (with the system's reason) when the lock file
// cannot be made.
TEST_F(ToolFileSafety, ARefusedLockSaysWhetherAnotherRunHoldsIt) {
  const std::chrono::milliseconds savedWait = ProfileLockWait();
  ProfileLockWait() = std::chrono::milliseconds(200);
  const std::string held = ChangedCopy("held");
  platform::FileLock other;
  const Result first = LockProfile(other, held);
  ASSERT_TRUE(first) << first.Text();
  const std::string missing = dir_.File("missing");
  const struct {
    const char* what;
    std::string profile;
    Result::Code code;
    std::string text;  // the start of the text
    bool reason;       // the system gave a reason
  } cases[] = {
      {"held by another run", held, Result::Code::Busy,
       "another wendax run is changing the profile " + held + " (it holds " + JoinPath(held, kProfileLockName) +
           "); waited 0.2 s",
       true},
      {"no directory for the lock file", missing, Result::Code::Failed,
       "cannot lock the profile " + missing + " (" + JoinPath(missing, kProfileLockName) + "): ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FileLock lock;
    const Result locked = LockProfile(lock, c.profile);
    EXPECT_FALSE(locked);
    EXPECT_EQ(locked.GetCode(), c.code);
    EXPECT_EQ(locked.Text().substr(0, c.text.size()), c.text);
    EXPECT_EQ(static_cast<bool>(locked.Reason()), c.reason);
    EXPECT_FALSE(lock.Held());
  }
  ProfileLockWait() = savedWait;
}

}  // namespace

}  // namespace wendax
