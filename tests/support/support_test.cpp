// The test-support library, where the tests lean on it: the scripted
// answers, what the recorder keeps, the renderer's lines, the scripted
// dialogs and the scratch directory.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/call_renderer.h"
#include "support/readable_text.h"
#include "support/recording_host.h"
#include "support/scratch_dir.h"
#include "support/scripted_dialogs.h"
#include "support/send.h"

namespace wendax {

namespace {

using test_support::RenderMessages;
using test_support::ScratchDir;
using test_support::ScriptedDialogs;
using test_support::Send;
using ::testing::ElementsAre;

// Message parameters are integers, so addresses are passed through this. Nothing is copied: the
// object must live until the message has been answered.
template <typename T>
intptr_t P(T* pointer) {
  return reinterpret_cast<intptr_t>(pointer);
}

TEST(ScriptedHost, QuestionsTakeTheQueueThenTheHandlerThenTheDefault) {
  RecordingHost host;
  host.SetDefaultAnswer(7);
  // The queue gives 0 and then 1. The third question finds it empty and no handler set, so it gets
  // the default 7.
  host.QueueAnswers({0, 1});
  const std::string text = W("Zaimportować?");
  const intptr_t question = P(text.c_str());
  EXPECT_EQ(Send(host, HM_QUESTION_BOX, question), 0);
  EXPECT_EQ(Send(host, HM_QUESTION_BOX, question), 1);
  EXPECT_EQ(Send(host, HM_QUESTION_BOX, question), 7);
  std::string asked;
  host.SetQuestionHandler([&](const std::string& text) -> intptr_t {
    asked = text;
    return 3;
  });
  // The default is still 7, so the answer 3 shows that a handler goes before it.
  EXPECT_EQ(Send(host, HM_QUESTION_BOX, question), 3);
  EXPECT_EQ(asked, text);
  // All four questions are recorded with their text, whether the queue, the default or the handler
  // answered.
  EXPECT_EQ(host.MessageTexts(HM_QUESTION_BOX), std::vector<std::string>(4, text));
}

TEST(ScriptedHost, WindowSelectionAndARefusedContact) {
  ScriptedHost host;
  host.SetOwnerWindow(0x1234);
  // The same row id stands twice, so the count of 3 shows that duplicates are kept, and index 1
  // shows that the order is.
  host.SetSelection({0x40000007, 0x40000003, 0x40000007});
  EXPECT_EQ(Send(host, HM_OWNER_WINDOW), 0x1234);
  EXPECT_EQ(Send(host, HM_SELECTED_COUNT), 3);
  EXPECT_EQ(Send(host, HM_SELECTED_CONTACT, 1), 0x40000003);
  // These are the indexes just outside the range: 3 equals the count, -1 lies below the first.
  EXPECT_EQ(Send(host, HM_SELECTED_CONTACT, 3), -1);
  EXPECT_EQ(Send(host, HM_SELECTED_CONTACT, -1), -1);

  host.SetContactAddFails(true);
  EXPECT_EQ(Send(host, HM_CONTACT_ADD), -1);
  // An answer of -1 alone would not show that the table was left untouched.
  EXPECT_EQ(host.RowCount(TABLE_CONTACTS), 0);
  host.SetContactAddFails(false);
  EXPECT_NE(Send(host, HM_CONTACT_ADD), -1);
  EXPECT_EQ(host.RowCount(TABLE_CONTACTS), 1);
}

TEST(ScriptedHost, ShownTextsReachTheDisplayHandler) {
  ScriptedHost host;
  std::vector<std::string> shown;
  host.SetDisplayHandler([&](int32_t id, const std::string& text) {
    // The id in front tells a log line from an error box in the one list.
    shown.push_back(std::to_string(id) + ":" + text);
  });
  Send(host, HM_LOG, P("- Export"));
  Send(host, HM_ERROR_BOX, P("Nieznany typ danych."));
  EXPECT_EQ(shown, (std::vector<std::string>{"1:- Export", "10201:Nieznany typ danych."}));
}

// The recorder keeps what was handed in and handed back, and answers as the
// host it records.
TEST(RecordingHost, KeepsTextsRecordsAndAnswers) {
  RecordingHost host;
  host.SetProfile("jan", "");
  host.Table(TABLE_CONTACTS)->Descriptor().SetColumn(8, COL_TEXT, 0, "Display");
  // This is the only row in the table, so FindEntry below is expected to answer index 0.
  const int32_t row = host.Table(TABLE_CONTACTS)->GetRowId(host.Table(TABLE_CONTACTS)->AddRow(-1));

  char buffer[255] = {};
  SettingRecord setting = test_support::Setting("Wendax_dir", "D:\\Dane", buffer);
  // This size leaves out p2 but still carries p1, which the recorder needs to reach the setting.
  EXPECT_EQ(Send(host, HM_SETTING_SET, P(&setting), 0, kHostMessageNoP2Size), 1);
  // Compares addresses, not texts: the answer points to the string that the host itself holds.
  EXPECT_EQ(Send(host, HM_PROFILE_NAME), P(host.ProfileName().c_str()));
  std::string text = "Ala";
  ValueRecord value{};
  value.type = COL_TEXT;
  value.text = &text[0];
  EXPECT_EQ(host.SetValue(TABLE_CONTACTS, row, 8, &value), 1);
  EXPECT_EQ(host.FindEntry(TABLE_CONTACTS, row), 0);

  const std::vector<HostEvent>& events = host.Events();
  // Preparing the table is not recorded, only the two messages, SetValue and FindEntry. The check
  // must stop the test on a mismatch, because the lines below index up to 3.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].size, kHostMessageNoP2Size);
  EXPECT_EQ(events[0].text, "Wendax_dir");
  EXPECT_EQ(events[0].value, "D:\\Dane");
  EXPECT_EQ(events[0].record.size(), sizeof(SettingRecord));
  EXPECT_EQ(events[1].value, "jan");
  EXPECT_EQ(events[2].call, HostCall::SetValue);
  EXPECT_EQ(events[2].text, "Ala");
  EXPECT_EQ(events[3].call, HostCall::FindEntry);
  EXPECT_EQ(events[3].answer, 0);
  // The position counts from 0 over all events, so the second call stands at 1.
  EXPECT_EQ(host.Positions(HM_PROFILE_NAME), std::vector<size_t>{1});
  EXPECT_EQ(test_support::RenderCall(events[2]), "set " + std::to_string(row) + " 8 Ala");
  // Four events give two lines, as the table operations are not messages.
  EXPECT_THAT(RenderMessages(events), ElementsAre("msg 400 Wendax_dir", "msg 2"));
}

TEST(ScriptedDialogs, ChooseOrCancelNotingWhatEachDialogWasHanded) {
  RecordingHost host;
  // One call before the first dialog makes its hostCalls 1, which a count that was never taken
  // would not give.
  Send(host, HM_PROFILE_NAME);
  char buffer[16] = "quelvin.xml";
  platform::FileDialogSettings settings;
  // The literal's own closing zero serves as the empty entry: 12 bytes are written out and 13 are
  // expected below.
  settings.filter = "*.xml\0*.xml\0";
  settings.fileBuffer = buffer;
  settings.fileBufferSize = sizeof buffer;
  settings.title = "Importowanie danych";
  {
    ScriptedDialogs dialogs("C:\\a\\b.xml", &host);
    ASSERT_TRUE(platform::ShowFileDialog(platform::FileDialogKind::Save, settings));
    EXPECT_STREQ(buffer, "C:\\a\\b.xml");
    // An empty choice cancels the next dialog, which is still noted and so makes the count 2.
    dialogs.Choose("");
    EXPECT_FALSE(platform::ShowFileDialog(platform::FileDialogKind::Open, settings));
    ASSERT_EQ(dialogs.Seen().size(), 2u);
    // This reference holds only until the next dialog, since a growing list may move its elements.
    const test_support::DialogSeen& first = dialogs.Seen()[0];
    // By now the buffer holds the chosen path, so this shows that the proposal was copied as the
    // dialog opened.
    EXPECT_EQ(first.proposed, "quelvin.xml");
    EXPECT_EQ(first.filter, std::string("*.xml\0*.xml\0\0", 13));
    EXPECT_EQ(first.bufferSize, 16u);
    EXPECT_EQ(first.hostCalls, 1u);
    EXPECT_THAT(dialogs.Lines(), ElementsAre("save Importowanie danych", "open Importowanie danych"));
    // The thrown type is the argument's own, so 42 arrives as an int.
    dialogs.Raise(42);
    EXPECT_THROW(platform::ShowFileDialog(platform::FileDialogKind::Open, settings), int);
  }
  // Without a script there is no dialog off Windows: cancelled.
#ifndef _WIN32
  EXPECT_FALSE(platform::ShowFileDialog(platform::FileDialogKind::Open, settings));
#endif
}

TEST(ScratchDir, IsFreshAndGoesWithEverythingInIt) {
  std::filesystem::path kept;
  {
    // Both names carry the same test name, so only the random part sets them apart.
    ScratchDir one, two;
    kept = one.Dir();
    EXPECT_NE(one.Dir(), two.Dir());
    EXPECT_TRUE(std::filesystem::is_empty(one.Dir()));
    // The length is given because the zero byte would otherwise end the text after "x". Reading
    // back all 3 bytes shows that files are handled as raw bytes.
    const std::string path = one.Write("a.bin", std::string("x\0y", 3));
    EXPECT_EQ(test_support::ReadFile(path), std::string("x\0y", 3));
    // WriteFile creates no directories, so "sub" must exist first. It also makes the removal cover
    // a nested file.
    std::filesystem::create_directory(one.Dir() / "sub");
    EXPECT_TRUE(test_support::WriteFile(one.Path("sub/b.txt"), "b"));
  }
  // The path was copied out of the block, so it can be checked after both destructors have run.
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace

}  // namespace wendax
