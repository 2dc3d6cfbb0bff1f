// The export commands end to end: the stand-in host, its profile files on
// disk and a scripted save dialog.
#include "export/export_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "document_check.h"
#include "host/host_standin.h"
#include "platform/file_faults.h"
#include "platform/platform.h"
#include "support/readable_text.h"
#include "tables/data_table.h"
#include "tables/table_test_util.h"

namespace wendax {

namespace {

using tables_test::ReadFile;
using tables_test::ScratchDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kErrorPrefix = W("Wystąpił błąd podczas exportowanie:\r\n\r\n");
const std::string kCannotCreate = W("Plik nie mógł zostać utworzony!");

// What the command handed to the save dialog.
struct DialogSeen {
  int calls = 0;
  platform::FileDialogKind kind = platform::FileDialogKind::Open;
  uint32_t structSize = 0;
  uintptr_t owner = 0;
  std::string filter;      // up to and including the empty entry
  std::string proposed;    // the file buffer's text on entry
  uint32_t bufferSize = 0;
  std::string initialDir;
  std::string title;
  uint32_t flags = 0;
  std::string defaultExt;
};

// Installs a save dialog that records what it is given and answers with
// `chosen` (or cancels when chosen is empty); the default comes back at the
// end of the scope.
class ScriptedDialog {
 public:
  explicit ScriptedDialog(std::string chosen) : chosen_(std::move(chosen)) {
    previous_ = platform::SetFileDialogHandler(
        [this](platform::FileDialogKind kind, platform::FileDialogSettings& settings) {
          ++seen.calls;
          seen.kind = kind;
          seen.structSize = settings.structSize;
          seen.owner = settings.ownerWindow;
          const char* end = settings.filter;
          while (end[0] != '\0' || end[1] != '\0') ++end;
          seen.filter.assign(settings.filter, end + 2);
          seen.proposed = settings.fileBuffer;
          seen.bufferSize = settings.fileBufferSize;
          seen.initialDir = settings.initialDir;
          seen.title = settings.title;
          seen.flags = settings.flags;
          seen.defaultExt = settings.defaultExt;
          if (chosen_.empty()) return false;
          std::memset(settings.fileBuffer, 0, settings.fileBufferSize);
          std::memcpy(settings.fileBuffer, chosen_.c_str(), chosen_.size());
          return true;
        });
  }
  ~ScriptedDialog() { platform::SetFileDialogHandler(std::move(previous_)); }

  DialogSeen seen;

 private:
  std::string chosen_;
  platform::FileDialogHandler previous_;
};

// A dialog that fails with the given exception instead of answering.
template <typename Failure>
class ThrowingDialog {
 public:
  explicit ThrowingDialog(Failure failure) {
    previous_ = platform::SetFileDialogHandler(
        [failure](platform::FileDialogKind, platform::FileDialogSettings&) -> bool { throw failure; });
  }
  ~ThrowingDialog() { platform::SetFileDialogHandler(std::move(previous_)); }

 private:
  platform::FileDialogHandler previous_;
};

// One recorded host call in a form that reads well in a failure message.
std::string Describe(const HostEvent& event) {
  switch (event.call) {
    case HostCall::Message: {
      std::string text = "msg " + std::to_string(event.id);
      if (event.id == HM_LOG || event.id == HM_ERROR_BOX) text += " " + event.text;
      return text;
    }
    case HostCall::GetPluginId: return "GetPluginId";
    case HostCall::LockTable:
    case HostCall::UnlockTable: {
      std::string text = event.call == HostCall::LockTable ? "LockTable" : "UnlockTable";
      for (intptr_t arg : event.args) text += " " + std::to_string(arg);
      return text;
    }
    default: return "other call";
  }
}

std::vector<std::string> Describe(const std::vector<HostEvent>& events) {
  std::vector<std::string> lines;
  for (const HostEvent& event : events) lines.push_back(Describe(event));
  return lines;
}

class ExportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.SetProfile("jan", scratch_.Dir().string());
    host_.SetOwnerWindow(0x1234);
    SetHost(&host_);
    // A small table of each kind on disk: one text column, one row.
    for (int32_t kind : {TABLE_SETTINGS, TABLE_CONTACTS}) {
      DataTable* table = host_.Table(kind);
      table->descriptor.SetColumn(3, COL_TEXT, 0, "Nick");
      table->SetText(table->AddRow(-1), 3, "Ala");
      ASSERT_EQ(host_.SaveTable(kind), 0);
    }
  }
  void TearDown() override { SetHost(nullptr); }

  std::vector<std::string> ErrorBoxes() const { return host_.MessageTexts(HM_ERROR_BOX); }

  ScratchDir scratch_;
  HostStandIn host_;
};

struct KindCase {
  int32_t kind;
  const char* file;
  const char* proposed;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << "kind " << c.kind; }

class ExportKindTest : public ExportCommandTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ExportKindTest, RunsFromTheProfileFileToTheChosenDocument) {
  const KindCase& c = GetParam();
  host_.SetSetting("Wendax_dir", "C:\\Stare");
  const std::string target = scratch_.Path("out.xml");
  const std::string source = host_.ProfileDir() + c.file;
  ScriptedDialog dialog(target);

  ExportAll(c.kind, "");

  EXPECT_EQ(dialog.seen.calls, 1);
  EXPECT_EQ(dialog.seen.kind, platform::FileDialogKind::Save);
  EXPECT_EQ(dialog.seen.structSize, 76u);
  EXPECT_EQ(dialog.seen.owner, 0x1234u);
  EXPECT_EQ(dialog.seen.filter, std::string("*.xml\0*.xml\0\0", 13));
  EXPECT_EQ(dialog.seen.proposed, c.proposed);
  EXPECT_EQ(dialog.seen.bufferSize, 260u);
  EXPECT_EQ(dialog.seen.initialDir, "C:\\Stare");
  EXPECT_EQ(dialog.seen.title, "Exportowanie " + source);
  EXPECT_EQ(dialog.seen.flags, 0x80Eu);
  EXPECT_EQ(dialog.seen.defaultExt, "");

  EXPECT_THAT(ErrorBoxes(), IsEmpty());
  EXPECT_EQ(host_.Setting("Wendax_dir"), scratch_.Dir().string());
  const std::string document = ReadFile(target);
  EXPECT_THAT(document, HasSubstr("\t\t<file>" + source + "</file>\r\n"));
  EXPECT_THAT(document, HasSubstr("\t\t<table>" + std::to_string(c.kind) + "</table>\r\n"));
  EXPECT_THAT(document, HasSubstr("\t\t\t<cell name=\"Nick\">Ala</cell>\r\n"));

  const std::string k = std::to_string(c.kind);
  std::vector<std::string> expected = {
      "msg 2",                    // HM_PROFILE_NAME
      "msg 12",                   // HM_PROFILE_DIR
      "msg 10117",                // HM_OWNER_WINDOW
      "msg 401",                  // HM_SETTING_GET
      "msg 400",                  // HM_SETTING_SET
      "msg 24",                   // HM_CONFIG_WRITTEN
      "msg 1 - Export",
      "LockTable " + k + " -1 0",
  };
  if (c.kind == TABLE_SETTINGS) expected.push_back("msg 20");  // HM_SAVE_SETTINGS
  for (const char* line : {
           "msg 1 - Wczytuję deskryptor z dtb",
           "msg 1 - Zapisuję deskryptor",
           "msg 2", "GetPluginId", "msg 245", "msg 26", "msg 26",
           "msg 1 - Zapisuję dane",
       }) {
    expected.push_back(W(line));
  }
  expected.push_back("UnlockTable " + k + " -1 0");
  expected.push_back("msg 1 - Gotowe");
  EXPECT_EQ(Describe(host_.Events()), expected);

  // The owner-window words and the 26-byte setting messages.
  const std::vector<HostEvent> owner = host_.Messages(HM_OWNER_WINDOW);
  ASSERT_EQ(owner.size(), 1u);
  const int32_t words[3] = {1, 0, -2};
  ASSERT_EQ(owner[0].record.size(), sizeof words);
  EXPECT_EQ(std::memcmp(owner[0].record.data(), words, sizeof words), 0);
  for (int32_t id : {HM_SETTING_GET, HM_SETTING_SET}) {
    const std::vector<HostEvent> setting = host_.Messages(id);
    ASSERT_EQ(setting.size(), 1u);
    EXPECT_EQ(setting[0].size, kHostMessageNoP2Size);
    EXPECT_EQ(setting[0].text, "Wendax_dir");
  }
  export_test::ExpectWellFormed(target);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExportKindTest,
                         ::testing::Values(KindCase{TABLE_SETTINGS, "cfg.dtb", "quelvin_jan_ustawienia.xml"},
                                           KindCase{TABLE_CONTACTS, "cnt.dtb", "quelvin_jan_kontakty.xml"}));

TEST_F(ExportCommandTest, CancelledDialogStoresWritesAndShowsNothing) {
  ScriptedDialog dialog("");
  ExportAll(TABLE_CONTACTS, "");

  EXPECT_EQ(dialog.seen.calls, 1);
  EXPECT_THAT(host_.Messages(HM_SETTING_SET), IsEmpty());
  EXPECT_THAT(host_.Messages(HM_CONFIG_WRITTEN), IsEmpty());
  EXPECT_THAT(host_.Messages(HM_LOG), IsEmpty());
  EXPECT_THAT(ErrorBoxes(), IsEmpty());
  EXPECT_EQ(host_.LockDepth(TABLE_CONTACTS), 0);
}

TEST_F(ExportCommandTest, UnknownKindShowsTheErrorAndOpensNoDialog) {
  ScriptedDialog dialog(scratch_.Path("out.xml"));
  ExportAll(7, "");

  EXPECT_EQ(dialog.seen.calls, 0);
  EXPECT_THAT(host_.Messages(HM_SETTING_GET), IsEmpty());
  EXPECT_THAT(ErrorBoxes(), ElementsAre(kErrorPrefix + "Nieznany typ danych."));
}

TEST_F(ExportCommandTest, GivenSourcePathIsUsedAsItIs) {
  const std::string source = host_.TablePath(TABLE_CONTACTS);
  ScriptedDialog dialog(scratch_.Path("given.xml"));
  ExportTable(TABLE_CONTACTS, SelectionList{}, source.c_str());

  EXPECT_EQ(dialog.seen.proposed, "quelvin.xml");
  EXPECT_EQ(dialog.seen.title, "Exportowanie " + source);
  EXPECT_THAT(host_.Messages(HM_PROFILE_DIR), IsEmpty());
  EXPECT_THAT(ReadFile(scratch_.Path("given.xml")), HasSubstr("<file>" + source + "</file>"));
}

struct DirectoryCase {
  const char* chosen;
  const char* stored;
};

void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.chosen; }

class RememberedDirectoryTest : public ExportCommandTest,
                                public ::testing::WithParamInterface<DirectoryCase> {};

// The chosen directory is stored before the document is written, so it is
// remembered even when the writing then fails (these paths may not exist).
TEST_P(RememberedDirectoryTest, StoresTheChosenDirectory) {
  const DirectoryCase& c = GetParam();
  {
    ScriptedDialog dialog(c.chosen);
    ExportAll(TABLE_CONTACTS, "");
  }
  std::remove(c.chosen);  // where the platform took it as a plain file name
  EXPECT_EQ(host_.Setting("Wendax_dir"), c.stored);

  ScriptedDialog next("");
  ExportAll(TABLE_SETTINGS, "");
  EXPECT_EQ(next.seen.initialDir, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Paths, RememberedDirectoryTest,
                         ::testing::Values(DirectoryCase{"D:\\Dane\\x\\y.xml", "D:\\Dane\\x"},
                                           DirectoryCase{"D:\\a.xml", "D:"},
                                           DirectoryCase{"/no/such/dir/y.xml", "/no/such/dir"},
                                           DirectoryCase{"y.xml", "y.xml"}));

TEST_F(ExportCommandTest, WriterFailureIsShownAfterTheDirectoryIsStored) {
  const std::string target = (std::filesystem::path(scratch_.Path("missing")) / "x.xml").string();
  ScriptedDialog dialog(target);
  ExportAll(TABLE_CONTACTS, "");

  EXPECT_THAT(ErrorBoxes(), ElementsAre(kErrorPrefix + kCannotCreate));
  EXPECT_EQ(host_.Setting("Wendax_dir"), scratch_.Path("missing"));
  EXPECT_EQ(host_.LockDepth(TABLE_CONTACTS), 0);
}

// Every file below directory (relative name -> bytes), links followed.
std::map<std::string, std::string> ReadTree(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) files[entry.path().lexically_relative(directory).string()] = ReadFile(entry.path().string());
  }
  return files;
}

struct RefusedTargetCase {
  const char* what;
  int32_t kind;
  // Makes the target the user picks (links and all) in the profile directory.
  std::function<std::string(const std::filesystem::path& profile)> make;
};

void PrintTo(const RefusedTargetCase& c, std::ostream* out) { *out << c.what; }

class RefusedTargetTest : public ExportCommandTest, public ::testing::WithParamInterface<RefusedTargetCase> {};

// The user picks a table file in the save dialog: the one being exported,
// under any name that reaches it, or the profile's other table. The export
// is refused with the plug-in's failure text before anything is created, and
// every file stays as it was.
TEST_P(RefusedTargetTest, TableChosenAsTheTargetIsLeftUntouched) {
  const RefusedTargetCase& c = GetParam();
  ScriptedDialog dialog(c.make(scratch_.Dir()));
  const auto before = ReadTree(scratch_.Dir());

  ExportAll(c.kind, "");

  EXPECT_THAT(ErrorBoxes(), ElementsAre(kErrorPrefix + kCannotCreate));
  EXPECT_EQ(ReadTree(scratch_.Dir()), before);
  EXPECT_THAT(host_.MessageTexts(HM_LOG), ElementsAre("- Export"));
  EXPECT_EQ(host_.LockDepth(c.kind), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedTargetTest,
    ::testing::Values(
        RefusedTargetCase{"the table itself", TABLE_CONTACTS,
                          [](const std::filesystem::path& p) { return (p / "cnt.dtb").string(); }},
        RefusedTargetCase{"the contacts table under the settings", TABLE_SETTINGS,
                          [](const std::filesystem::path& p) { return (p / "cnt.dtb").string(); }},
        RefusedTargetCase{"the settings table under the contacts", TABLE_CONTACTS,
                          [](const std::filesystem::path& p) { return (p / "cfg.dtb").string(); }},
        RefusedTargetCase{"a hard link to the table", TABLE_CONTACTS,
                          [](const std::filesystem::path& p) {
                            std::filesystem::create_hard_link(p / "cnt.dtb", p / "hard.xml");
                            return (p / "hard.xml").string();
                          }}
#ifndef _WIN32
        ,
        RefusedTargetCase{"a symbolic link to the table", TABLE_CONTACTS,
                          [](const std::filesystem::path& p) {
                            std::filesystem::create_symlink(p / "cnt.dtb", p / "soft.xml");
                            return (p / "soft.xml").string();
                          }},
        RefusedTargetCase{"the table through a link to its directory", TABLE_CONTACTS,
                          [](const std::filesystem::path& p) {
                            std::filesystem::create_directory_symlink(p, p / "link");
                            return (p / "link" / "cnt.dtb").string();
                          }},
        RefusedTargetCase{"the table under another spelling of its path", TABLE_CONTACTS,
                          [](const std::filesystem::path& p) { return "/proc/self/root" + (p / "cnt.dtb").string(); }}
#endif
        ));

#ifndef _WIN32
struct BrokenWriteCase {
  const char* what;
  bool killed;  // the process is killed in the middle of the document; else the write fails
};

void PrintTo(const BrokenWriteCase& c, std::ostream* out) { *out << c.what; }

class BrokenWriteTest : public ExportCommandTest, public ::testing::WithParamInterface<BrokenWriteCase> {};

// A write that fails (as on a full disk) or a process killed half-way leaves
// the document that was at the target, and no part of the new one, under
// the target's name.
TEST_P(BrokenWriteTest, EarlierDocumentStays) {
  const BrokenWriteCase& c = GetParam();
  const std::string target = scratch_.Path("out.xml");
  {
    std::FILE* earlier = std::fopen(target.c_str(), "wb");
    ASSERT_NE(earlier, nullptr);
    std::fputs("an earlier document", earlier);
    std::fclose(earlier);
  }
  ScriptedDialog dialog(target);
  constexpr size_t kLimit = 200;  // a part of the document's head
  if (c.killed) {
    EXPECT_TRUE(file_faults::RunKilledPastFileSize(kLimit, [] { ExportAll(TABLE_CONTACTS, ""); }));
  } else {
    file_faults::FileSizeLimit limit(kLimit);
    ASSERT_TRUE(limit.Active());
    ExportAll(TABLE_CONTACTS, "");
  }

  EXPECT_EQ(ReadFile(target), "an earlier document");
  if (!c.killed) {
    EXPECT_THAT(ErrorBoxes(), ElementsAre(kErrorPrefix + kCannotCreate));
    EXPECT_EQ(host_.LockDepth(TABLE_CONTACTS), 0);
    EXPECT_FALSE(std::filesystem::exists(target + "_.tmp"));
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenWriteTest,
                         ::testing::Values(BrokenWriteCase{"a write that fails", false},
                                           BrokenWriteCase{"a process killed", true}));
#endif

TEST_F(ExportCommandTest, OtherFailuresStayInsideTheCommand) {
  {
    ThrowingDialog<std::bad_alloc> dialog{std::bad_alloc()};
    ExportAll(TABLE_CONTACTS, "");
  }
  {
    ThrowingDialog<std::runtime_error> dialog{std::runtime_error("x")};
    ExportAll(TABLE_CONTACTS, "");
  }
  EXPECT_THAT(ErrorBoxes(),
              ElementsAre(kErrorPrefix + W("Brak pamięci."), kErrorPrefix + W("Nieoczekiwany błąd.")));
}

}  // namespace

}  // namespace wendax
