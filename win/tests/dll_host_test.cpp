// wendax.dll as the host meets it: loaded with LoadLibraryA, its entry point
// found under the decorated stdcall name and called through a pointer of the
// host's own type, a HostControl of this program handed over, and the
// identification answers, the registration records (byte for byte), the icon
// resources and PCRE's memory-function exports checked.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/entry.h"
#include "host_interface/host_control.h"
#include "plugin_library.h"
#include "support/recording_host.h"

namespace wendax {

namespace {

// Little-endian record bytes with the bytes that the plug-in leaves unset
// marked, so that only the fixed bytes are compared.
struct ExpectedRecord {
  std::vector<uint8_t> bytes;
  std::vector<bool> fixed;

  // Every byte starts as zero and fixed, so an offset that a test never mentions must be zero in
  // the record; only Unset takes bytes out of the comparison.
  explicit ExpectedRecord(size_t size) : bytes(size, 0), fixed(size, true) {}
  void Put16(size_t at, uint32_t v) { Put(at, v, 2); }
  void Put32(size_t at, uint32_t v) { Put(at, v, 4); }
  void Unset(size_t at, size_t n) {
    for (size_t i = 0; i < n; ++i) fixed[at + i] = false;
  }
  // Writes the low byte first: 863 is 0x35F, so Put32(30, 863) stores 5F 03 00 00 at offsets 30 to
  // 33.
  void Put(size_t at, uint32_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
};

// The size check comes first because the loop indexes both vectors by the actual length. A
// mismatch there leaves only this helper; the calling test goes on to its next record.
void ExpectRecord(const std::vector<uint8_t>& actual, const ExpectedRecord& expected) {
  ASSERT_EQ(actual.size(), expected.bytes.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    if (expected.fixed[i]) {
      EXPECT_EQ(actual[i], expected.bytes[i]) << "byte " << i;
    }
  }
}

// Keeps the low 32 bits, so negative numbers become their two's complement pattern: Word(-2) is
// 0xFFFFFFFE, compared as FE FF FF FF.
uint32_t Word(intptr_t v) { return static_cast<uint32_t>(v); }

class DllHostTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can use module_ and
  // Send without checking the load again.
  void SetUp() override {
    ASSERT_TRUE(library_.Load()) << library_.Error();
    module_ = static_cast<HMODULE>(library_.Module());
    host_.SetPluginIdentity(7, 1007, reinterpret_cast<intptr_t>(module_));
  }

  intptr_t Send(int32_t id, intptr_t p1 = 0, uint16_t size = 30) { return library_.Send(id, p1, size); }

  RecordingHost host_;
  PluginLibrary library_;  // freed before the host goes
  HMODULE module_ = nullptr;
};

TEST_F(DllHostTest, RecordsHaveTheHostsLayout) {
  EXPECT_EQ(sizeof(HostMessage), 30u);
  EXPECT_EQ(sizeof(IconRecord), 36u);
  EXPECT_EQ(sizeof(ActionRecord), 74u);
  // The records carry pointers in four-byte fields, so the offsets used below hold only in a
  // 32-bit build.
  EXPECT_EQ(sizeof(void*), 4u);
}

// The decorated name needs no check here, since SetUp already fails when it cannot be found. These
// two lookups cover the spellings without the leading underscore.
TEST_F(DllHostTest, ExportsOnlyTheDecoratedEntryPoint) {
  EXPECT_EQ(GetProcAddress(module_, "IMessageProc"), nullptr);
  EXPECT_EQ(GetProcAddress(module_, "IMessageProc@4"), nullptr);
}

TEST_F(DllHostTest, AnswersTheIdentificationQueries) {
  struct Case {
    int32_t id;
    intptr_t number;
    const char* text;
  };
  const Case cases[] = {{MSG_DEINIT, 1, nullptr}, {20020, 2, nullptr}, {30010, 17, nullptr},
                        {30011, 24, nullptr},     {30012, 0, nullptr}, {30013, 0, "WENDAX"},
                        {30014, 0, "W98"},        {30016, 0, "Wendax"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // No MSG_INIT has been sent at this point, so these answers must not depend on a host being
    // present.
    const intptr_t answer = Send(c.id, 0, 26);  // no parameters needed
    if (c.text == nullptr) {
      EXPECT_EQ(answer, c.number);
    } else {
      ASSERT_NE(answer, 0);
      EXPECT_STREQ(reinterpret_cast<const char*>(answer), c.text);
    }
  }
}

TEST_F(DllHostTest, KeepsTheHostAndReportsAnUnknownMessage) {
  // The cast to HostControl* comes first because the number must carry the address of that base;
  // reinterpret_cast alone would not adjust the pointer if the base lay at another offset.
  EXPECT_EQ(Send(MSG_INIT, reinterpret_cast<intptr_t>(static_cast<HostControl*>(&host_))), 1);
  EXPECT_EQ(Send(12345), 0);
  // One event in total means that MSG_INIT and the unknown message together call the host just
  // once.
  ASSERT_EQ(host_.Events().size(), 1u);
  EXPECT_EQ(host_.Events()[0].call, HostCall::ReportStatus);
  EXPECT_EQ(host_.Events()[0].args, std::vector<intptr_t>{1});
}

TEST_F(DllHostTest, RegistersIconsGroupAndActionsByteForByte) {
  ASSERT_EQ(Send(MSG_INIT, reinterpret_cast<intptr_t>(static_cast<HostControl*>(&host_))), 1);
  ASSERT_EQ(Send(MSG_PREPARE_UI), 1);

  const std::vector<HostEvent> icons = host_.Messages(HM_ICON_REGISTER);
  // The order of registration is part of the expectation, and it is not numeric: 17002 comes
  // before 17001.
  const int32_t iconOrder[] = {17000, 17002, 17001};
  ASSERT_EQ(icons.size(), 3u);
  for (size_t i = 0; i < icons.size(); ++i) {
    SCOPED_TRACE(iconOrder[i]);
    EXPECT_EQ(icons[i].size, 30);
    ExpectedRecord r(36);
    r.Put16(0, 36);
    // The size takes bytes 0 and 1 and the next field starts at 4, which leaves a gap whose
    // content is not compared.
    r.Unset(2, 2);
    r.Put32(4, iconOrder[i]);
    r.Put32(8, 1);
    r.Put32(12, 0);
    r.Put32(16, 1);
    r.Put32(20, Word(reinterpret_cast<intptr_t>(module_)));
    r.Put32(24, iconOrder[i]);
    ExpectRecord(icons[i].record, r);
  }

  struct Action {
    int32_t id, parent, flags, icon;
    const char* label;
  };
  // Listed in the order of insertion. The group 17000 comes first because the other four name it
  // as their parent.
  const Action actions[] = {{17000, 11, 0x10, 17000, "Wendax"},
                            {17003, 17000, 0, 17001, "Importuj"},
                            {17001, 17000, 0, 17002, "Exportuj ustawienia"},
                            {17002, 17000, 0, 17002, "Exportuj kontakty"},
                            {17004, 17000, 0, 17002, "Exportuj kontakty zaznaczone"}};
  const std::vector<HostEvent> inserts = host_.Messages(HM_ACTION_INSERT);
  ASSERT_EQ(inserts.size(), 5u);
  for (size_t i = 0; i < inserts.size(); ++i) {
    const Action& a = actions[i];
    SCOPED_TRACE(a.label);
    EXPECT_EQ(inserts[i].text, a.label);
    ExpectedRecord r(74);
    r.Put16(0, 74);
    // Unlike the icon record, this one has no gap after the 16-bit size: the id follows directly
    // at offset 2.
    r.Put32(2, a.id);
    r.Put32(6, a.parent);
    r.Put32(10, Word(-2));
    r.Put32(14, Word(-1));
    r.Unset(18, 12);
    r.Put32(30, 863);
    r.Put32(34, a.flags);
    r.Put32(38, Word(-1));
    r.Unset(42, 4);
    r.Put32(46, 0);
    r.Unset(50, 4);  // the label pointer: its text is compared above
    r.Unset(54, 4);
    r.Put32(58, 0);
    r.Put32(62, a.icon);
    r.Put32(66, 0);
    r.Put16(70, 0);
    r.Put16(72, 0);
    ExpectRecord(inserts[i].record, r);
  }
  EXPECT_EQ(Send(MSG_DEINIT), 1);
}

#pragma pack(push, 1)
// Packing keeps the entry at its stored 14 bytes. With default alignment the DWORD would round the
// size up to 16, and the copy below would read two bytes too many.
struct GroupIconEntry {  // one entry of an RT_GROUP_ICON directory
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(DllHostTest, CarriesThreeSixteenPixelIconsWith256Colours) {
  for (int number : {17000, 17001, 17002}) {
    SCOPED_TRACE(number);
    HRSRC group = FindResourceA(module_, MAKEINTRESOURCEA(number), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(module_, group)));
    ASSERT_NE(dir, nullptr);
    ASSERT_GE(SizeofResource(module_, group), 6u + sizeof(GroupIconEntry));
    WORD count;
    // The directory header is three WORDs, reserved, type and count, so the count lies at offset 4
    // and the first entry at 6.
    std::memcpy(&count, dir + 4, 2);
    ASSERT_EQ(count, 1);
    GroupIconEntry entry;
    std::memcpy(&entry, dir + 6, sizeof entry);
    EXPECT_EQ(entry.width, 16);
    EXPECT_EQ(entry.height, 16);
    EXPECT_EQ(entry.bitCount, 8);

    // The group entry holds no pixels; its id names the separate RT_ICON resource that does.
    HRSRC image = FindResourceA(module_, MAKEINTRESOURCEA(entry.id), MAKEINTRESOURCEA(3));  // RT_ICON
    ASSERT_NE(image, nullptr);
    const BYTE* bits = static_cast<const BYTE*>(LockResource(LoadResource(module_, image)));
    ASSERT_NE(bits, nullptr);
    BITMAPINFOHEADER header;
    std::memcpy(&header, bits, sizeof header);
    EXPECT_EQ(header.biWidth, 16);
    EXPECT_EQ(header.biHeight, 32);  // the image and its mask
    EXPECT_EQ(header.biBitCount, 8);

    // Loaded without LR_SHARED, so the handle belongs to the test and has to be destroyed.
    HANDLE icon = LoadImageA(module_, MAKEINTRESOURCEA(number), IMAGE_ICON, 16, 16, 0);
    EXPECT_NE(icon, nullptr) << "LoadImageA failed: " << GetLastError();
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
  }
}

TEST_F(DllHostTest, PcreMemoryVariablesHoldWorkingAllocationFunctions) {
  using Malloc = void*(__cdecl*)(size_t);
  using Free = void(__cdecl*)(void*);
  // The exports are variables that hold function pointers, so GetProcAddress yields the address of
  // the variable and one more dereference gives the function. Both levels are checked for null
  // before the call.
  auto* mallocVar = reinterpret_cast<Malloc*>(GetProcAddress(module_, "pcre_malloc"));
  auto* freeVar = reinterpret_cast<Free*>(GetProcAddress(module_, "pcre_free"));
  ASSERT_NE(mallocVar, nullptr);
  ASSERT_NE(freeVar, nullptr);
  ASSERT_NE(*mallocVar, nullptr);
  ASSERT_NE(*freeVar, nullptr);
  // The block has to go back through the library's own pcre_free, because the DLL may use a
  // different C runtime heap from this program.
  void* block = (*mallocVar)(64);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5a, 64);
  (*freeVar)(block);
}

}  // namespace

}  // namespace wendax
