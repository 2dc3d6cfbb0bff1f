// The plug-in's paths between the host, which gives and keeps them in
// Windows-1250, and the platform, which takes every path in UTF-8: a profile
// folder named in Polish, the save and open dialogs answering UTF-8 names
// (a folder in Cyrillic among them, which the host cannot keep), the
// documents written and read there, and the remembered directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/export_command.h"
#include "import/import_command.h"
#include "support/readable_text.h"
#include "support/recording_host.h"
#include "support/scratch_dir.h"
#include "support/scripted_dialogs.h"
#include "tables/data_table.h"

namespace wendax {

namespace {

using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::ScriptedDialogs;
using test_support::WriteFile;

#ifdef _WIN32
const char kSeparator[] = "\\";
#else
const char kSeparator[] = "/";
#endif

class PluginPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = scratch_.Path("Łukasz") + kSeparator + "profil";
    std::filesystem::create_directories(std::filesystem::u8path(profile_));
    host_.SetProfile("jan", profile_);
    DataTable* table = host_.Table(TABLE_CONTACTS);
    table->Descriptor().SetColumn(3, COL_TEXT, 0, "Nick");
    table->SetText(table->AddRow(-1), 3, "Ala");
    ASSERT_EQ(host_.SaveTable(TABLE_CONTACTS), 0);
  }

  std::string Folder(const std::string& name) {
    const std::string folder = scratch_.Path(name);
    std::filesystem::create_directories(std::filesystem::u8path(folder));
    return folder;
  }

  ScratchDir scratch_;
  RecordingHost host_;
  std::string profile_;
};

TEST_F(PluginPaths, ExportsFromAPolishProfileIntoFoldersTheDialogNamesInUtf8) {
  const struct {
    const char* folder;
    bool remembered;  // the host can keep the folder's name in Windows-1250
  } cases[] = {{"Dokumenty Łukasza", true}, {"Příliš žluťoučký", true}, {"Иван", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    host_.ClearEvents();
    host_.SetSetting("Wendax_dir", W("C:\\Stare"));
    const std::string target = Folder(c.folder) + kSeparator + "kontakty żółwia.xml";
    ScriptedDialogs dialogs(target, &host_);
    ExportAll(host_, "", TABLE_CONTACTS, "");

    ASSERT_EQ(dialogs.Seen().size(), 1u);
    // The dialog is given UTF-8: its title names the Polish profile folder.
    EXPECT_EQ(dialogs.Seen()[0].title, "Exportowanie " + profile_ + kSeparator + "cnt.dtb");
    EXPECT_EQ(dialogs.Seen()[0].initialDir, "C:\\Stare");
    EXPECT_TRUE(host_.MessageTexts(HM_ERROR_BOX).empty()) << host_.MessageTexts(HM_ERROR_BOX).front();
    const std::string document = ReadFile(target);
    EXPECT_NE(document.find("<cell name=\"Nick\">Ala</cell>"), std::string::npos) << target;
    // The document is Windows-1250, and so is the profile's path in it.
    EXPECT_NE(document.find("<file>" + W(profile_ + kSeparator + "cnt.dtb") + "</file>"), std::string::npos);
    const std::string folder = scratch_.Path(c.folder);
    // Cyrillic has no Windows-1250 form: the host keeps its old folder.
    std::string kept;
    if (c.remembered) kept = W(folder);
    EXPECT_EQ(host_.Setting("Wendax_dir"), c.remembered ? kept : W("C:\\Stare"));
  }
}

TEST_F(PluginPaths, ImportsADocumentChosenInAPolishFolder) {
  const std::string folder = Folder("Pobrane Łucji");
  const std::string document = folder + kSeparator + "zmiana ćmy.xml";
  {
    ScriptedDialogs dialogs(document, &host_);
    ExportAll(host_, "", TABLE_CONTACTS, "");
  }
  std::string text = ReadFile(document);
  const size_t nick = text.find(">Ala<");
  ASSERT_NE(nick, std::string::npos) << document;
  text.replace(nick, 5, ">Ola<");
  ASSERT_TRUE(WriteFile(document, text));
  host_.ClearEvents();
  host_.SetDefaultAnswer(1);
  ScriptedDialogs dialogs(document, &host_);
  ImportCommand(host_);
  ASSERT_EQ(dialogs.Seen().size(), 1u);
  // The folder was remembered by the export, in Windows-1250, and is handed
  // to the dialog in UTF-8.
  EXPECT_EQ(dialogs.Seen()[0].initialDir, folder);
  // Read whole: no error box (a document that cannot be read shows one),
  // and the run logged its steps.
  EXPECT_TRUE(host_.MessageTexts(HM_ERROR_BOX).empty()) << host_.MessageTexts(HM_ERROR_BOX).front();
  EXPECT_FALSE(host_.MessageTexts(HM_LOG).empty());
}

}  // namespace

}  // namespace wendax
