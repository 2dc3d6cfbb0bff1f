// The entry point as the host sees it: the fixed answers, the kept host
// object, the registration records and the guard at the boundary.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_interface/host_control.h"
#include "platform/platform.h"
#include "plugin/entry.h"
#include "support/readable_text.h"
#include "support/recording_host.h"
#include "support/scripted_dialogs.h"
#include "support/send.h"

namespace wendax {

namespace {

// Sends a message to the plug-in's entry point, as the host does.
intptr_t Send(int32_t id, intptr_t p1 = 0, uint16_t size = kHostMessageFullSize) {
  return test_support::SendTo(IMessageProc, id, p1, 0, size);
}

// The parameter type makes a derived host convert to its HostControl base before the address
// becomes an integer. Casting a RecordingHost pointer directly would skip that step, and the entry
// point could then read back a different address.
intptr_t AsP1(HostControl* host) { return reinterpret_cast<intptr_t>(host); }

// The kept host is one pointer shared by the whole process, while the fixture's host lives for one
// test only. Clearing the pointer before and after each test keeps one test's host from being
// called in the next.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHost(nullptr); }
  // This runs after the test body's local objects are destroyed but before the fixture's own host
  // is, so a kept pointer to a local is dropped here.
  void TearDown() override { SetHost(nullptr); }
  RecordingHost host;
};

// ---- Identification -------------------------------------------------------------

struct Identification {
  int32_t id;
  intptr_t number;   // the answer, when text is null
  const char* text;  // the text the answer points to
};

class IdentificationTest : public EntryTest, public ::testing::WithParamInterface<Identification> {};

TEST_P(IdentificationTest, AnswersByIdAlsoInAShortRecordWithoutCallingTheHost) {
  const Identification& expected = GetParam();
  SetHost(&host);
  // A full record is 30 bytes with 4-byte pointers and 38 with 8-byte ones, so 29 is one byte
  // short on the narrow platform and nine on the wide one. These ids must not depend on the record
  // being full.
  for (uint16_t size : {kHostMessageFullSize, uint16_t{29}}) {
    SCOPED_TRACE(size);
    intptr_t answer = Send(expected.id, 0, size);
    if (expected.text == nullptr) {
      EXPECT_EQ(answer, expected.number);
    } else {
      // The assertion leaves the test on a zero answer, because the next line reads the answer as
      // the address of a C string.
      ASSERT_NE(answer, 0);
      EXPECT_STREQ(reinterpret_cast<const char*>(answer), expected.text);
    }
  }
  EXPECT_TRUE(host.Events().empty());
  // MSG_DEINIT is among the ids tried, so this also shows that shutting down does not clear the
  // kept host.
  EXPECT_EQ(Host(), &host);
}

// Where a text is given, the 0 before it is a filler that is not compared. Where the text is null,
// as for 30012, the 0 is the expected answer itself.
INSTANTIATE_TEST_SUITE_P(Table, IdentificationTest,
                         ::testing::Values(Identification{MSG_DEINIT, 1, nullptr},
                                           Identification{20020, 2, nullptr},
                                           Identification{21001, 1, nullptr},
                                           Identification{22100, 1, nullptr},
                                           Identification{22101, 1, nullptr},
                                           Identification{30010, 17, nullptr},
                                           Identification{30011, 24, nullptr},
                                           Identification{30012, 0, nullptr},
                                           Identification{30013, 0, "WENDAX"},
                                           Identification{30014, 0, "W98"},
                                           Identification{30015, 0, nullptr},
                                           Identification{30016, 0, "Wendax"},
                                           Identification{30017, 0, nullptr}));

TEST_F(EntryTest, UnknownIdReportsStatusOnceWhenTheHostIsKnown) {
  EXPECT_EQ(Send(12345), 0);  // no host yet: nothing to call
  SetHost(&host);
  // Six bytes end just before the reserved words, which start at offset 6. The id must therefore
  // be acted on even when the record claims to hold nothing behind it.
  EXPECT_EQ(Send(12345, 0, 6), 0);
  ASSERT_EQ(host.Events().size(), 1u);
  EXPECT_EQ(host.Events()[0].call, HostCall::ReportStatus);
  EXPECT_EQ(host.Events()[0].args, std::vector<intptr_t>{1});
}

TEST_F(EntryTest, NullRecordIsAnsweredZero) {
  // A host is kept on purpose: the empty event list then shows that a null record is not reported
  // as an unknown id would be.
  SetHost(&host);
  EXPECT_EQ(IMessageProc(nullptr), 0);
  EXPECT_TRUE(host.Events().empty());
}

// ---- The host object --------------------------------------------------------------

TEST_F(EntryTest, InitKeepsTheHostAndASecondInitReplacesIt) {
  RecordingHost second;
  EXPECT_EQ(Send(MSG_INIT, AsP1(&host)), 1);
  EXPECT_EQ(Host(), &host);
  EXPECT_EQ(Send(MSG_INIT, AsP1(&second)), 1);
  EXPECT_EQ(Host(), &second);
  // Deinitialising answers 1 but leaves the last host in place, so calls made afterwards still
  // reach it.
  EXPECT_EQ(Send(MSG_DEINIT), 1);
  EXPECT_EQ(Host(), &second);
  // Keeping a host means storing its pointer only. Neither the first object nor its replacement is
  // called during the exchange.
  EXPECT_TRUE(host.Events().empty());
  EXPECT_TRUE(second.Events().empty());
}

TEST_F(EntryTest, ShortInitCarriesNoHostAndKeepsNothing) {
  // The answer is 1 even though the host was not taken, so the caller cannot tell from it whether
  // the record was long enough. Only the kept pointer shows that.
  EXPECT_EQ(Send(MSG_INIT, AsP1(&host), kHostMessageFullSize - 1), 1);
  EXPECT_EQ(Host(), nullptr);
  RecordingHost second;
  SetHost(&second);
  // The form without p2 counts as short too: its p1 is not taken, and the host set before
  // survives.
  EXPECT_EQ(Send(MSG_INIT, AsP1(&host), kHostMessageNoP2Size), 1);
  EXPECT_EQ(Host(), &second);  // the kept object stays
}

TEST_F(EntryTest, ActionIsDispatchedOnlyFromAFullRecord) {
  // The export that action 17002 starts stops at its file dialog: cancelled.
  test_support::ScriptedDialogs dialogs;
  SetHost(&host);
  ActionEvent event{};
  event.size = sizeof event;
  event.actionId = 17002;  // "Exportuj kontakty"
  event.code = 1;
  // One byte less than the full size is enough for the event pointer to be ignored. The next call
  // has the full size but a null event, and it must stop just as early.
  EXPECT_EQ(Send(MSG_ACTION, reinterpret_cast<intptr_t>(&event), kHostMessageFullSize - 1), 0);
  EXPECT_EQ(Send(MSG_ACTION, 0), 0);
  EXPECT_TRUE(host.Events().empty());
  // A dispatched action also answers 0, so the answer cannot prove that it ran. The proof is the
  // single profile name query and the single dialog below.
  EXPECT_EQ(Send(MSG_ACTION, reinterpret_cast<intptr_t>(&event)), 0);
  EXPECT_EQ(host.Messages(HM_PROFILE_NAME).size(), 1u);
  EXPECT_EQ(dialogs.Seen().size(), 1u);
}

// ---- Interface preparation -------------------------------------------------------------

// Builds a record the way the 32-bit host lays it out; fields behind a
// pointer move by the pointer's extra width on a wider platform.
class RecordBytes {
 public:
  // The bytes start as zero, so each field a builder leaves out is expected to be zero in the
  // plug-in's record as well.
  explicit RecordBytes(size_t size32) : bytes_(size32 + kExtra, 0) {}
  RecordBytes& U16(size_t offset, uint16_t value) { return Put(offset, &value, 2); }
  RecordBytes& I32(size_t offset, int32_t value) { return Put(offset, &value, 4); }
  RecordBytes& Ptr(size_t offset, intptr_t value) { return Put(offset, &value, sizeof value); }
  // Offsets behind the (one) pointer field.
  static size_t After(size_t offset32) { return offset32 + kExtra; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  // The extra width is 0 with 4-byte pointers and 4 with 8-byte ones. After(24) is thus 24 or 28,
  // and a 36-byte record grows to 40. It is added once, so the class suits records with exactly
  // one pointer field.
  static constexpr size_t kExtra = sizeof(void*) - 4;
  // There is no bounds check: offset plus n must stay within the size given to the constructor.
  // Copying bytes also allows offsets that are not aligned for the value's type.
  RecordBytes& Put(size_t offset, const void* value, size_t n) {
    std::memcpy(&bytes_[offset], value, n);  // little-endian targets only
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> IconBytes(int32_t icon, intptr_t module) {
  RecordBytes r(36);
  // The first word is the record's own size, including the pointer's extra width. Bytes 2 and 3
  // are skipped and stay zero, since the next field starts at 4.
  r.U16(0, static_cast<uint16_t>(r.After(36))).I32(4, icon).I32(8, 1).I32(12, 0).I32(16, 1);
  r.Ptr(20, module).I32(r.After(24), icon).I32(r.After(28), 0).I32(r.After(32), 0);
  return r.bytes();
}

std::vector<uint8_t> ActionBytes(int32_t id, int32_t parent, int32_t flags, intptr_t label,
                                 int32_t icon) {
  RecordBytes r(74);
  // The fields follow the size word without padding, so the id sits at offset 2. The gaps at 18 to
  // 29 and 42 to 45 are not written, which makes the comparison demand zeros there.
  r.U16(0, static_cast<uint16_t>(r.After(74))).I32(2, id).I32(6, parent).I32(10, -2).I32(14, -1);
  r.I32(30, 863).I32(34, flags).I32(38, -1).I32(46, 0).Ptr(50, label);
  r.I32(r.After(58), 0).I32(r.After(62), icon).I32(r.After(66), 0).U16(r.After(70), 0);
  r.U16(r.After(72), 0);
  return r.bytes();
}

intptr_t LabelPointer(const HostEvent& event) {
  intptr_t label = 0;
  // The label pointer sits at offset 50, the same place where ActionBytes puts it. The caller must
  // check the record's length first.
  std::memcpy(&label, event.record.data() + 50, sizeof label);
  return label;
}

TEST_F(EntryTest, PrepareRegistersThreeIconsThenTheGroupAndItsFourActions) {
  const intptr_t module = 0x6A5B0000;
  host.SetPluginIdentity(3, 77, module);
  ASSERT_EQ(Send(MSG_INIT, AsP1(&host)), 1);
  EXPECT_EQ(Send(MSG_PREPARE_UI), 1);

  // What the host must see, in this order: the three icons (each with the
  // module the host names), then the group, then its four actions.
  std::vector<HostEvent> events;
  // The host also records calls that are not messages, such as the plug-in asking for its
  // instance. Leaving them out lets the positions below count registrations alone.
  for (const HostEvent& event : host.Events()) {
    if (event.call == HostCall::Message) events.push_back(event);
  }
  // Three icons, one group and four actions make eight messages. The assertion protects the
  // indexing below, which goes up to events[7].
  ASSERT_EQ(events.size(), 3u + 5);
  const int32_t icons[] = {17000, 17002, 17001};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(icons[i]);
    const HostEvent& icon = events[i];
    ASSERT_EQ(icon.call, HostCall::Message);
    EXPECT_EQ(icon.id, HM_ICON_REGISTER);
    EXPECT_EQ(icon.size, kHostMessageFullSize);
    EXPECT_EQ(icon.args[1], 0);
    EXPECT_EQ(icon.record, IconBytes(icons[i], module));
  }

  struct Expected {
    int32_t id, parent, flags, icon;
    const char* label;
  };
  // The group goes under 11 and takes 17000 as its id, which the other four name as their parent,
  // so it has to be inserted first. Each icon used here is among the three registered before.
  const Expected actions[] = {
      {17000, 11, 0x10, 17000, "Wendax"},
      {17003, 17000, 0, 17001, "Importuj"},
      {17001, 17000, 0, 17002, "Exportuj ustawienia"},
      {17002, 17000, 0, 17002, "Exportuj kontakty"},
      {17004, 17000, 0, 17002, "Exportuj kontakty zaznaczone"},
  };
  for (int i = 0; i < 5; ++i) {
    const Expected& want = actions[i];
    SCOPED_TRACE(want.label);
    const HostEvent& action = events[3 + i];
    ASSERT_EQ(action.call, HostCall::Message);
    EXPECT_EQ(action.id, HM_ACTION_INSERT);
    EXPECT_EQ(action.args[1], 0);
    ASSERT_GE(action.record.size(), 54u);
    const intptr_t label = LabelPointer(action);
    // The label's address is not known beforehand, so it is taken from the record and put into the
    // expected bytes. Those bytes then match by construction, and the label's text needs the two
    // checks that follow.
    EXPECT_EQ(action.record, ActionBytes(want.id, want.parent, want.flags, label, want.icon));
    EXPECT_EQ(action.text, want.label);
    // The label outlives the call: the library keeps it.
    EXPECT_STREQ(reinterpret_cast<const char*>(label), want.label);
  }
}

TEST_F(EntryTest, PrepareWithoutAHostAnswersOne) { EXPECT_EQ(Send(MSG_PREPARE_UI), 1); }

// ---- The boundary --------------------------------------------------------------------

class ThrowingHost : public RecordingHost {
 public:
  intptr_t SendHostMessage(HostMessage*) override { throw std::runtime_error("host failed"); }
  // An int is not derived from std::exception, so a guard that caught only that type would pass
  // the preparation step and fail on this one.
  void ReportStatus(int32_t) override { throw 42; }
};

TEST_F(EntryTest, NothingUnwindsIntoTheHost) {
  ThrowingHost thrower;
  ASSERT_EQ(Send(MSG_INIT, AsP1(&thrower)), 1);
  // The starting value is neither of the expected answers, so a call that left by an exception
  // could not look like a success.
  intptr_t answer = -1;
  EXPECT_NO_THROW(answer = Send(MSG_PREPARE_UI));
  EXPECT_EQ(answer, 1);
  EXPECT_NO_THROW(answer = Send(12345));
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(thrower.Events().size(), 1u);  // the first GetPluginInstance, then the throw
}

// ---- HostSend and HostLog --------------------------------------------------------------

TEST_F(EntryTest, HostSendWithoutAHostAnswersZero) {
  EXPECT_EQ(HostSend(HM_PROFILE_NAME), 0);
  HostLog("- %s", "Gotowe");  // goes nowhere, harms nothing
}

TEST_F(EntryTest, HostSendUsesTheFullRecordExceptForSettings) {
  SetHost(&host);
  HostSend(HM_CONTACT_CHANGED, 0x40000005, 7);
  SettingRecord record = test_support::Setting("Wendax_dir", "D:", nullptr);
  // The 99 is passed as p2 to show that it gets dropped: the recorded p2 below is 0.
  HostSend(HM_SETTING_SET, reinterpret_cast<intptr_t>(&record), 99);

  ASSERT_EQ(host.Events().size(), 2u);
  const HostEvent& full = host.Events()[0];
  // Both p1 and p2 widen with the pointer, giving 30 or 38 bytes. Without p2 just one field
  // widens, giving 26 or 30.
  EXPECT_EQ(full.size, 30 + 2 * (sizeof(void*) - 4));
  EXPECT_EQ(full.args, (std::vector<intptr_t>{0x40000005, 7}));
  const HostEvent& setting = host.Events()[1];
  EXPECT_EQ(setting.size, 26 + (sizeof(void*) - 4));
  EXPECT_EQ(setting.message.size(), setting.size);
  EXPECT_EQ(setting.args[1], 0);  // no p2 in that form
  EXPECT_EQ(host.Setting("Wendax_dir"), "D:");
  for (const HostEvent* event : {&full, &setting}) {
    // The reserved words fill bytes 6 to 21, so a message must have at least 22 bytes before that
    // range can be copied out.
    ASSERT_GE(event->message.size(), 22u);
    EXPECT_EQ(std::vector<uint8_t>(event->message.begin() + 6, event->message.begin() + 22),
              std::vector<uint8_t>(16, 0))
        << "reserved words";
  }
}

TEST_F(EntryTest, HostLogFormatsAndKeepsAtMost254Characters) {
  SetHost(&host);
  HostLog(W("- Wczytałem %d kolumn").c_str(), 12);
  const std::string exact(254, 'x');
  HostLog("%s", exact.c_str());
  // The formatted line would have 254 + 1 + 3 = 258 characters. The cut at 254 removes exactly
  // "-cut", so the result equals the line before it, which just fits.
  HostLog("%s-%s", exact.c_str(), "cut");
  ASSERT_EQ(host.MessageTexts(HM_LOG),
            (std::vector<std::string>{W("- Wczytałem 12 kolumn"), exact, exact}));
  EXPECT_EQ(host.Messages(HM_LOG)[0].args[1], 0);
}

}  // namespace

}  // namespace wendax
