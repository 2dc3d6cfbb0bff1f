// The import command through the host stand-in and a scripted open dialog:
// the dialog's settings, the remembered directory, the error box.
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "import/import_command.h"
#include "import_test_files.h"
#include "import_test_host.h"
#include "platform/platform.h"
#include "support/readable_text.h"

namespace wendax {

namespace {

using ::testing::ElementsAre;

const std::string kErrorPrefix = W("Wystąpił błąd podczas importowania:\r\n\r\n");
const std::string kCannotLoad = W("Nie mogłem wczytać pliku!");

// What the command handed to the dialog, copied while it was open.
struct SeenDialog {
  int calls = 0;
  platform::FileDialogKind kind = platform::FileDialogKind::Save;
  platform::FileDialogSettings settings;
  std::string filter;           // the whole list, up to its empty entry
  std::string initialDir, title, defaultExt;
  bool bufferZeroed = false;
};

class ImportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host_);
    host_.SetOwnerWindow(0x5150);
    AddColumns(host_, TABLE_SETTINGS, {{5, COL_TEXT, "lang"}});
    host_.Table(TABLE_SETTINGS)->AddRow(-1);
  }
  void TearDown() override {
    platform::SetFileDialogHandler(nullptr);
    SetHost(nullptr);
  }

  // The dialog answers with `chosen` (cancels when it is null).
  void ScriptDialog(const char* chosen) {
    platform::SetFileDialogHandler([this, chosen](platform::FileDialogKind kind,
                                                  platform::FileDialogSettings& settings) {
      ++seen_.calls;
      seen_.kind = kind;
      seen_.settings = settings;
      const char* end = settings.filter;
      while (*end != '\0') end += std::strlen(end) + 1;
      seen_.filter.assign(settings.filter, end + 1);
      seen_.initialDir = settings.initialDir;
      seen_.title = settings.title;
      seen_.defaultExt = settings.defaultExt;
      seen_.bufferZeroed = true;
      for (uint32_t i = 0; i < settings.fileBufferSize; ++i) seen_.bufferZeroed &= settings.fileBuffer[i] == 0;
      if (chosen == nullptr) return false;
      std::strncpy(settings.fileBuffer, chosen, settings.fileBufferSize - 1);
      return true;
    });
  }

  std::vector<int32_t> MessageIds() const {
    std::vector<int32_t> ids;
    for (const HostEvent& event : host_.Events()) {
      if (event.call == HostCall::Message) ids.push_back(event.id);
    }
    return ids;
  }

  HostStandIn host_;
  SeenDialog seen_;
};

TEST_F(ImportCommandTest, OpenDialogGetsItsSettingsAndCancelStoresNothing) {
  host_.SetSetting("Wendax_dir", "C:\\Dane");
  ScriptDialog(nullptr);
  ImportCommand();

  ASSERT_EQ(seen_.calls, 1);
  EXPECT_EQ(seen_.kind, platform::FileDialogKind::Open);
  EXPECT_EQ(seen_.settings.structSize, 76u);
  EXPECT_EQ(seen_.settings.ownerWindow, 0x5150u);
  EXPECT_EQ(seen_.filter, std::string("*.xml\0*.xml\0\0", 13));
  EXPECT_EQ(seen_.settings.fileBufferSize, 260u);
  EXPECT_TRUE(seen_.bufferZeroed);
  EXPECT_EQ(seen_.initialDir, "C:\\Dane");
  EXPECT_EQ(seen_.title, "Importowanie danych");
  EXPECT_EQ(seen_.settings.flags, 0x808u);
  EXPECT_EQ(seen_.defaultExt, "");

  EXPECT_THAT(MessageIds(), ElementsAre(HM_OWNER_WINDOW, HM_SETTING_GET));
  const HostEvent& owner = host_.Events()[0];
  const int32_t words[3] = {1, 0, -2};
  ASSERT_EQ(owner.record.size(), sizeof words);
  EXPECT_EQ(std::memcmp(owner.record.data(), words, sizeof words), 0);
  const HostEvent& get = host_.Events()[1];
  EXPECT_EQ(get.size, kHostMessageNoP2Size);
  EXPECT_EQ(get.text, "Wendax_dir");
  EXPECT_EQ(host_.Setting("Wendax_dir"), "C:\\Dane");
}

TEST_F(ImportCommandTest, ChosenDirectoryIsStoredBeforeTheRunAndFailuresAreShown) {
  const struct {
    const char* chosen;
    const char* stored;
  } cases[] = {
      {"D:\\Dane\\x\\y.xml", "D:\\Dane\\x"},
      {"D:\\a.xml", "D:"},                 // the root: the drive alone
      {"D:\\Dane/x/y.xml", "D:"},        // a backslash decides: slashes then count for nothing
      {"/home/jan/x/y.xml", "/home/jan/x"},  // a native path is cut at its last slash
      {"y.xml", "y.xml"},
  };
  for (const auto& c : cases) {
    host_.ClearEvents();
    host_.SetSetting("Wendax_dir", "");
    ScriptDialog(c.chosen);
    ImportCommand();
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(host_.Setting("Wendax_dir"), c.stored);
    EXPECT_THAT(MessageIds(), ElementsAre(HM_OWNER_WINDOW, HM_SETTING_GET, HM_SETTING_SET, HM_CONFIG_WRITTEN,
                                          HM_ERROR_BOX));
    EXPECT_EQ(host_.Messages(HM_SETTING_SET).at(0).size, kHostMessageNoP2Size);
    EXPECT_THAT(host_.MessageTexts(HM_ERROR_BOX), ElementsAre(kErrorPrefix + kCannotLoad));
  }
}

TEST_F(ImportCommandTest, AnswerNoShowsNothingButTheDirectoryStaysStored) {
  const std::string path = WriteTestFile("command.xml", Document(Concat(DocumentHead("0"), {"</data>"})));
  ScriptDialog(path.c_str());
  host_.QueueAnswers({0});
  ImportCommand();
  EXPECT_THAT(MessageIds(), ElementsAre(HM_OWNER_WINDOW, HM_SETTING_GET, HM_SETTING_SET, HM_CONFIG_WRITTEN,
                                        HM_LOG, HM_QUESTION_BOX));
  EXPECT_EQ(host_.Setting("Wendax_dir"), path.substr(0, path.find_last_of("\\/")));
}

// A failure that carries no text of its own still ends in the error box, and
// nothing unwinds out of the command.
TEST_F(ImportCommandTest, FailuresWithoutTextAreShownWithTextsOfTheirOwn) {
  const std::string path = WriteTestFile("throws.xml", Document(Concat(DocumentHead("0"), {"</data>"})));
  const struct {
    std::function<intptr_t(const std::string&)> question;
    std::string shown;
  } cases[] = {
      {[](const std::string&) -> intptr_t { throw std::bad_alloc(); },
       kErrorPrefix + W("Brak pamięci.")},
      {[](const std::string&) -> intptr_t { throw std::runtime_error("x"); },
       kErrorPrefix + W("Nieoczekiwany błąd.")},
  };
  for (const auto& c : cases) {
    host_.ClearEvents();
    host_.SetQuestionHandler(c.question);
    ScriptDialog(path.c_str());
    EXPECT_NO_THROW(ImportCommand());
    EXPECT_THAT(host_.MessageTexts(HM_ERROR_BOX), ElementsAre(c.shown));
  }
}

}  // namespace

}  // namespace wendax
