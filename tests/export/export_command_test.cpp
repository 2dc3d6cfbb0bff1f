// The export commands end to end: a recording profile host, its profile
// files on disk and a scripted save dialog.
#include "export/export_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "document_check.h"
#include "platform/file_faults.h"
#include "platform/platform.h"
#include "support/readable_text.h"
#include "support/recording_host.h"
#include "support/scratch_dir.h"
#include "support/scripted_dialogs.h"
#include "tables/data_table.h"

namespace wendax {

namespace {

using test_support::DialogSeen;
using test_support::ReadFile;
using test_support::ReadTree;
using test_support::ScratchDir;
using test_support::ScriptedDialogs;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kErrorPrefix = W("Wystąpił błąd podczas exportowanie:\r\n\r\n");
const std::string kCannotCreate = W("Plik nie mógł zostać utworzony!");

class ExportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.SetProfile("jan", scratch_.Dir().string());
    host_.SetOwnerWindow(0x1234);
    // A small table of each kind on disk: one text column, one row.
    for (int32_t kind : {TABLE_SETTINGS, TABLE_CONTACTS}) {
      DataTable* table = host_.Table(kind);
      table->Descriptor().SetColumn(3, COL_TEXT, 0, "Nick");
      table->SetText(table->AddRow(-1), 3, "Ala");
      ASSERT_EQ(host_.SaveTable(kind), 0);
    }
  }

  std::vector<std::string> ErrorBoxes() const { return host_.MessageTexts(HM_ERROR_BOX); }

  // The positions in the record of the calls of that kind.
  std::vector<size_t> PositionsOf(HostCall call) const {
    std::vector<size_t> positions;
    for (size_t i = 0; i < host_.Events().size(); ++i) {
      if (host_.Events()[i].call == call) positions.push_back(i);
    }
    return positions;
  }

  ScratchDir scratch_;
  RecordingHost host_;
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
  ScriptedDialogs dialogs(target, &host_);

  ExportAll(host_, "", c.kind, "");

  ASSERT_EQ(dialogs.Seen().size(), 1u);
  const DialogSeen& dialog = dialogs.Seen()[0];
  EXPECT_EQ(dialog.kind, platform::FileDialogKind::Save);
  EXPECT_EQ(dialog.structSize, 76u);
  EXPECT_EQ(dialog.owner, 0x1234u);
  EXPECT_EQ(dialog.filter, std::string("*.xml\0*.xml\0\0", 13));
  EXPECT_EQ(dialog.proposed, c.proposed);
  EXPECT_EQ(dialog.bufferSize, 260u);
  EXPECT_EQ(dialog.initialDir, "C:\\Stare");
  EXPECT_EQ(dialog.title, "Exportowanie " + source);
  EXPECT_EQ(dialog.flags, 0x80Eu);
  EXPECT_EQ(dialog.defaultExt, "");

  EXPECT_THAT(ErrorBoxes(), IsEmpty());
  EXPECT_EQ(host_.Setting("Wendax_dir"), scratch_.Dir().string());
  const std::string document = ReadFile(target);
  EXPECT_THAT(document, HasSubstr("\t\t<file>" + source + "</file>\r\n"));
  EXPECT_THAT(document, HasSubstr("\t\t<table>" + std::to_string(c.kind) + "</table>\r\n"));
  EXPECT_THAT(document, HasSubstr("\t\t<owner>jan</owner>\r\n"));
  EXPECT_THAT(document, HasSubstr("\t\t<version Wendax=\"1.0.0\" quelvin=\"1.0.0\" />\r\n"));
  EXPECT_THAT(document, HasSubstr("\t\t\t<cell name=\"Nick\">Ala</cell>\r\n"));

  // What the host must see in order. The log lines, as the user reads them:
  EXPECT_THAT(host_.MessageTexts(HM_LOG),
              ElementsAre("- Export", W("- Wczytuję deskryptor z dtb"), W("- Zapisuję deskryptor"),
                          W("- Zapisuję dane"), "- Gotowe"));
  const std::vector<size_t> logs = host_.Positions(HM_LOG);
  // the remembered directory read before the dialog, stored after it (then
  // the note that the configuration was written) before the run begins:
  const std::vector<size_t> get = host_.Positions(HM_SETTING_GET), set = host_.Positions(HM_SETTING_SET),
                            written = host_.Positions(HM_CONFIG_WRITTEN);
  ASSERT_EQ(get.size(), 1u);
  ASSERT_EQ(set.size(), 1u);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_LT(get[0], dialog.hostCalls);
  EXPECT_GE(set[0], dialog.hostCalls);
  EXPECT_EQ(written[0], set[0] + 1);
  EXPECT_LT(written[0], logs.at(0));
  // the host's table locked before its file is read (the settings saved by
  // the host before that too), and unlocked once the document is complete:
  const std::vector<size_t> lock = PositionsOf(HostCall::LockTable), unlock = PositionsOf(HostCall::UnlockTable);
  ASSERT_EQ(lock.size(), 1u);
  ASSERT_EQ(unlock.size(), 1u);
  EXPECT_EQ(host_.Events()[lock[0]].args, (std::vector<intptr_t>{c.kind, -1, 0}));
  EXPECT_EQ(host_.Events()[unlock[0]].args, (std::vector<intptr_t>{c.kind, -1, 0}));
  EXPECT_LT(lock[0], logs.at(1));
  const std::vector<size_t> save = host_.Positions(HM_SAVE_SETTINGS);
  if (c.kind == TABLE_SETTINGS) {
    ASSERT_EQ(save.size(), 1u);
    EXPECT_GT(save[0], lock[0]);
    EXPECT_LT(save[0], logs.at(1));
  } else {
    EXPECT_THAT(save, IsEmpty());
  }
  EXPECT_GT(unlock[0], logs.at(3));
  EXPECT_LT(unlock[0], logs.at(4));
  EXPECT_EQ(host_.LockDepth(c.kind), 0);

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
  ScriptedDialogs dialogs("");
  ExportAll(host_, "", TABLE_CONTACTS, "");

  EXPECT_EQ(dialogs.Seen().size(), 1u);
  EXPECT_THAT(host_.Messages(HM_SETTING_SET), IsEmpty());
  EXPECT_THAT(host_.Messages(HM_CONFIG_WRITTEN), IsEmpty());
  EXPECT_THAT(host_.Messages(HM_LOG), IsEmpty());
  EXPECT_THAT(ErrorBoxes(), IsEmpty());
  EXPECT_EQ(host_.LockDepth(TABLE_CONTACTS), 0);
}

TEST_F(ExportCommandTest, UnknownKindShowsTheErrorAndOpensNoDialog) {
  ScriptedDialogs dialogs(scratch_.Path("out.xml"));
  ExportAll(host_, "", 7, "");

  EXPECT_THAT(dialogs.Seen(), IsEmpty());
  EXPECT_THAT(host_.Messages(HM_SETTING_GET), IsEmpty());
  EXPECT_THAT(ErrorBoxes(), ElementsAre(kErrorPrefix + "Nieznany typ danych."));
}

TEST_F(ExportCommandTest, GivenSourcePathIsUsedAsItIs) {
  const std::string source = host_.TablePath(TABLE_CONTACTS);
  ScriptedDialogs dialogs(scratch_.Path("given.xml"));
  ExportTable(host_, "", TABLE_CONTACTS, SelectionList{}, source.c_str());

  ASSERT_EQ(dialogs.Seen().size(), 1u);
  EXPECT_EQ(dialogs.Seen()[0].proposed, "quelvin.xml");
  EXPECT_EQ(dialogs.Seen()[0].title, "Exportowanie " + source);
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
  ScriptedDialogs dialogs(c.chosen);
  ExportAll(host_, "", TABLE_CONTACTS, "");
  std::remove(c.chosen);  // where the platform took it as a plain file name
  EXPECT_EQ(host_.Setting("Wendax_dir"), c.stored);

  dialogs.Choose("");
  ExportAll(host_, "", TABLE_SETTINGS, "");
  ASSERT_EQ(dialogs.Seen().size(), 2u);
  EXPECT_EQ(dialogs.Seen()[1].initialDir, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Paths, RememberedDirectoryTest,
                         ::testing::Values(DirectoryCase{"D:\\Dane\\x\\y.xml", "D:\\Dane\\x"},
                                           DirectoryCase{"D:\\a.xml", "D:"},
                                           DirectoryCase{"/no/such/dir/y.xml", "/no/such/dir"},
                                           DirectoryCase{"y.xml", "y.xml"}));

TEST_F(ExportCommandTest, WriterFailureIsShownAfterTheDirectoryIsStored) {
  const std::string target = (std::filesystem::path(scratch_.Path("missing")) / "x.xml").string();
  ScriptedDialogs dialogs(target);
  ExportAll(host_, "", TABLE_CONTACTS, "");

  EXPECT_THAT(ErrorBoxes(), ElementsAre(kErrorPrefix + kCannotCreate));
  EXPECT_EQ(host_.Setting("Wendax_dir"), scratch_.Path("missing"));
  EXPECT_EQ(host_.LockDepth(TABLE_CONTACTS), 0);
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
  ScriptedDialogs dialogs(c.make(scratch_.Dir()));
  const auto before = ReadTree(scratch_.Dir());

  ExportAll(host_, "", c.kind, "");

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
  ScriptedDialogs dialogs(target);
  constexpr size_t kLimit = 200;  // a part of the document's head
  if (c.killed) {
    EXPECT_TRUE(file_faults::RunKilledPastFileSize(kLimit, [this] { ExportAll(host_, "", TABLE_CONTACTS, ""); }));
  } else {
    file_faults::FileSizeLimit limit(kLimit);
    ASSERT_TRUE(limit.Active());
    ExportAll(host_, "", TABLE_CONTACTS, "");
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
  ScriptedDialogs dialogs;
  dialogs.Raise(std::bad_alloc());
  ExportAll(host_, "", TABLE_CONTACTS, "");
  dialogs.Raise(std::runtime_error("x"));
  ExportAll(host_, "", TABLE_CONTACTS, "");
  EXPECT_THAT(ErrorBoxes(),
              ElementsAre(kErrorPrefix + W("Brak pamięci."), kErrorPrefix + W("Nieoczekiwany błąd.")));
}

}  // namespace

}  // namespace wendax
