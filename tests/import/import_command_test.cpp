// The import command through a recording profile host and a scripted open
// dialog: the dialog's settings, the remembered directory, the error box.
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
#include "platform/platform.h"
#include "support/host_tables.h"
#include "support/readable_text.h"
#include "support/recording_host.h"
#include "support/scratch_dir.h"
#include "support/scripted_dialogs.h"

namespace wendax {

namespace {

using test_support::AddColumns;
using test_support::DialogSeen;
using test_support::ScratchDir;
using test_support::ScriptedDialogs;
using ::testing::ElementsAre;

// Expected box texts are this prefix plus one failure text, compared exactly, so the two CR LF
// pairs count too.
const std::string kErrorPrefix = W("Wystąpił błąd podczas importowania:\r\n\r\n");
const std::string kCannotLoad = W("Nie mogłem wczytać pliku!");

// Each test runs ImportCommand against host_ and then reads back what host_ and dialogs_ recorded.
// GoogleTest builds a new fixture for each test, but the cases looped over inside one test share
// it and must reset what they check.
class ImportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.SetOwnerWindow(0x5150);
    AddColumns(host_, TABLE_SETTINGS, {{5, COL_TEXT, "lang"}});
    host_.Table(TABLE_SETTINGS)->AddRow(-1);
  }

  // Keeps the order of the messages and drops other host calls. Matching the result with
  // ElementsAre therefore also proves that no further message was sent, but says nothing about
  // other kinds of calls.
  std::vector<int32_t> MessageIds() const {
    std::vector<int32_t> ids;
    for (const HostEvent& event : host_.Events()) {
      if (event.call == HostCall::Message) ids.push_back(event.id);
    }
    return ids;
  }

  ScratchDir scratch_;
  RecordingHost host_;
  ScriptedDialogs dialogs_;
};

TEST_F(ImportCommandTest, OpenDialogGetsItsSettingsAndCancelStoresNothing) {
  host_.SetSetting("Wendax_dir", "C:\\Dane");
  ImportCommand(host_);

  // An ASSERT, because the reference taken next needs an entry at index 0.
  ASSERT_EQ(dialogs_.Seen().size(), 1u);
  const DialogSeen& seen = dialogs_.Seen()[0];
  EXPECT_EQ(seen.kind, platform::FileDialogKind::Open);
  EXPECT_EQ(seen.structSize, 76u);
  EXPECT_EQ(seen.owner, 0x5150u);
  // The length is explicit because the text holds NULs and would otherwise end at the first one: 5
  // + 1 + 5 + 2 = 13 characters.
  EXPECT_EQ(seen.filter, std::string("*.xml\0*.xml\0\0", 13));
  EXPECT_EQ(seen.bufferSize, 260u);
  EXPECT_TRUE(seen.bufferZeroed);
  EXPECT_EQ(seen.initialDir, "C:\\Dane");
  EXPECT_EQ(seen.title, "Importowanie danych");
  EXPECT_EQ(seen.flags, 0x808u);
  EXPECT_EQ(seen.defaultExt, "");

  // Cancelling ends the command here: no HM_SETTING_SET, no HM_CONFIG_WRITTEN and no error box
  // follow.
  EXPECT_THAT(MessageIds(), ElementsAre(HM_OWNER_WINDOW, HM_SETTING_GET));
  // Events() is not filtered as MessageIds() is, so these indexes also require that no other
  // recorded call comes before the two messages.
  const HostEvent& owner = host_.Events()[0];
  const int32_t words[3] = {1, 0, -2};
  // The size must match first, or memcmp could read past the end of the record.
  ASSERT_EQ(owner.record.size(), sizeof words);
  EXPECT_EQ(std::memcmp(owner.record.data(), words, sizeof words), 0);
  const HostEvent& get = host_.Events()[1];
  EXPECT_EQ(get.size, kHostMessageNoP2Size);
  EXPECT_EQ(get.text, "Wendax_dir");
  EXPECT_EQ(host_.Setting("Wendax_dir"), "C:\\Dane");
}

// The message order shows the directory being set before the load fails. A name without any
// separator has nothing to cut, so "y.xml" is stored whole.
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
    // Without this, the messages of earlier cases would still be in the list and the exact match
    // would fail.
    host_.ClearEvents();
    // Clears the previous case's result, so a directory left over from it cannot pass for this
    // one's.
    host_.SetSetting("Wendax_dir", "");
    dialogs_.Choose(c.chosen);
    ImportCommand(host_);
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(host_.Setting("Wendax_dir"), c.stored);
    EXPECT_THAT(MessageIds(), ElementsAre(HM_OWNER_WINDOW, HM_SETTING_GET, HM_SETTING_SET, HM_CONFIG_WRITTEN,
                                          HM_ERROR_BOX));
    EXPECT_EQ(host_.Messages(HM_SETTING_SET).at(0).size, kHostMessageNoP2Size);
    EXPECT_THAT(host_.MessageTexts(HM_ERROR_BOX), ElementsAre(kErrorPrefix + kCannotLoad));
  }
}

TEST_F(ImportCommandTest, AnswerNoShowsNothingButTheDirectoryStaysStored) {
  const std::string path = scratch_.Write("command.xml", Document(Concat(DocumentHead("0"), {"</data>"})));
  dialogs_.Choose(path);
  // The queued 0 is the No answer to the question box; the list below ends with that question, so
  // no error box follows it.
  host_.QueueAnswers({0});
  ImportCommand(host_);
  EXPECT_THAT(MessageIds(), ElementsAre(HM_OWNER_WINDOW, HM_SETTING_GET, HM_SETTING_SET, HM_CONFIG_WRITTEN,
                                        HM_LOG, HM_QUESTION_BOX));
  // Accepts either separator, as the scratch path is a native one: "/tmp/s/command.xml" gives
  // "/tmp/s".
  EXPECT_EQ(host_.Setting("Wendax_dir"), path.substr(0, path.find_last_of("\\/")));
}

// A failure that carries no text of its own still ends in the error box, and
// nothing unwinds out of the command.
TEST_F(ImportCommandTest, FailuresWithoutTextAreShownWithTextsOfTheirOwn) {
  const std::string path = scratch_.Write("throws.xml", Document(Concat(DocumentHead("0"), {"</data>"})));
  const struct {
    // Throwing from the question handler raises the failure in the middle of a run, after the file
    // has been loaded. The "x" of the runtime_error must not reach the box, which shows the
    // general text instead.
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
    dialogs_.Choose(path);
    EXPECT_NO_THROW(ImportCommand(host_));
    EXPECT_THAT(host_.MessageTexts(HM_ERROR_BOX), ElementsAre(c.shown));
  }
}

}  // namespace

}  // namespace wendax
