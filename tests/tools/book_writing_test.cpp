// The pieces the card and CSV exports write with: values appended in place
// (Windows-1250 in, UTF-8 out), lines folded where they end, card UIDs made
// without a text per card, the scan for bytes without a character, and the
// table's cells read in place; and through the program, an export written
// whole, to a file or to standard output, or refused before anything is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "address_book/book_writing.h"
#include "address_book/card_uid.h"
#include "address_book/vcard.h"
#include "profile/table_snapshot.h"
#include "support/readable_text.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "text/cp1250.h"
#include "exchange/table_kinds.h"
#include "host/profile_host.h"
#include "profile/sample_profile.h"
#include "tools/tool_test_support.h"

namespace wendax {
namespace {

TEST(BookWriting, AppendsValuesAsCardTextsAndCsvFieldsAfterWhatIsThere) {
  struct Case {
    const char* value;  // readable UTF-8, stored as Windows-1250
    const char* card;   // the card's text value
    const char* csv;    // the CSV field
  };
  const Case cases[] = {
      {"", "", ""},
      {"Łucja Wójcik", "Łucja Wójcik", "Łucja Wójcik"},
      {"Źdźbło, trawa; \\ koniec", "Źdźbło\\, trawa\\; \\\\ koniec", "\"Źdźbło, trawa; \\ koniec\""},
      {"raz\r\ndwa\ntrzy\rcztery", "raz\\ndwa\\ntrzy\\ncztery", "\"raz\r\ndwa\ntrzy\rcztery\""},
      {"\r\n\r\n", "\\n\\n", "\"'\r\n\r\n\""},
      {"Sklep \"Pod Lipami\"", "Sklep \"Pod Lipami\"", "\"Sklep \"\"Pod Lipami\"\"\""},
      {"=HYPERLINK(\"x\")", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+48 600 100 200", "+48 600 100 200", "'+48 600 100 200"},
      {"-5", "-5", "'-5"},
      {"@żółw", "@żółw", "'@żółw"},
      {"\tkolumna", "\tkolumna", "'\tkolumna"},
      {"''=1", "''=1", "'''=1"},
      {"'tylko cudzysłów'", "'tylko cudzysłów'", "'tylko cudzysłów'"},
      {"a=b", "a=b", "a=b"},
      {"€ „cytat” – ‰ ˇ ˘ ˝", "€ „cytat” – ‰ ˇ ˘ ˝", "€ „cytat” – ‰ ˇ ˘ ˝"},
  };
  for (const Case& c : cases) {
    const std::string value = W(c.value);
    std::string card = "NOTE:";
    AppendVcardTextOf(card, value);
    EXPECT_EQ(card, std::string("NOTE:") + c.card) << c.value;
    std::string utf8Card = "NOTE:";
    AppendVcardText(utf8Card, c.value);
    EXPECT_EQ(utf8Card, std::string("NOTE:") + c.card) << c.value;
    std::string csv = "x,";
    AppendCsvFieldOf(csv, value);
    EXPECT_EQ(csv, std::string("x,") + c.csv) << c.value;
    std::string plain = "x";
    AppendCp1250AsUtf8(plain, value);
    EXPECT_EQ(plain, std::string("x") + c.value);
  }
  // A phone number goes as it is where the layout says so.
  std::string phone;
  AppendCsvFieldOf(phone, "+48 600 100 200", true);
  EXPECT_EQ(phone, "+48 600 100 200");
  // Every byte of the code page, each after a long run of others: the
  // buffer's room never runs short, whatever a byte grows into.
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string out(1000, 'x');
  AppendCp1250AsUtf8(out, all);
  EXPECT_EQ(out, std::string(1000, 'x') + Cp1250ToUtf8(all));
}

TEST(BookWriting, EndsALineFoldedFromWhereItStarts) {
  const std::string before = "BEGIN:VCARD\r\n" + std::string(100, 'b') + "\r\n";
  const std::string a70(70, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {"FN:" + a70 + "ąą", "FN:" + a70 + "ą\r\n ą\r\n"},  // the second ą would take octets 76 and 77
      {"FN:" + a70 + "ab", "FN:" + a70 + "ab\r\n"},        // 75 octets: one line
      {"NOTE:" + std::string(160, 'n'),
       "NOTE:" + std::string(70, 'n') + "\r\n " + std::string(74, 'n') + "\r\n " + std::string(16, 'n') + "\r\n"},
  };
  for (const auto& [line, folded] : cases) {
    std::string out = before + line;
    EndVcardLine(out, before.size());
    EXPECT_EQ(out, before + folded) << line;
  }
}

TEST(BookWriting, CardUidsAreNameBasedUuidsOfTheContactsUtf8Names) {
  // Expected: Python's uuid.uuid5 of the namespace 6f1c2a8e-4b7d-4c39-9a52-
  // 3e0d5b1f7c64 and the name ("net:" net "\nuid:" uid, or "row:" row id
  // "\ndisplay:" display, in UTF-8). The names of 55, 56 and 64 octets with
  // the namespace end just before, at and after the place of the length.
  constexpr int32_t kFlagged = 7 | ROWID_FLAG;
  struct Case {
    const char* net;
    const char* uid;
    int32_t rowId;
    std::string display;
    const char* expected;
  };
  const Case cases[] = {
      {"1", "104235", kFlagged, "ignored", "urn:uuid:94005484-a679-5e08-af29-d3dac520b3ad"},
      {"2", "Zażółć", kFlagged, "", "urn:uuid:826d2937-7748-5462-aa93-249d12054358"},
      {"0", "104235", 12, "", "urn:uuid:5bf2900e-e938-5178-ad49-7fa44de3d250"},
      {"1", "", 12, "", "urn:uuid:5bf2900e-e938-5178-ad49-7fa44de3d250"},
      {"", "", kFlagged, "Łucja Wójcik – „ß”", "urn:uuid:85f9d94b-10ee-50fa-bc90-119dfb8e072f"},
      {"", "", kFlagged, "Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś Gęś ",
       "urn:uuid:e23c62db-d813-5819-9510-99d498d86f9d"},
      {"", "", 12, std::string(24, 'a'), "urn:uuid:9883cd15-6769-52bd-b675-86ff3cddbd9a"},
      {"", "", 12, std::string(25, 'a'), "urn:uuid:690fdf0a-3798-5fcf-86bf-8d082ab49964"},
      {"", "", 12, std::string(33, 'a'), "urn:uuid:8e92a844-78b0-5d85-9f16-7786e5fb7540"},
  };
  for (const Case& c : cases) {
    std::string appended = "UID:";
    AppendContactCardUid(appended, W(c.net), W(c.uid), c.rowId, W(c.display));
    EXPECT_EQ(appended, std::string("UID:") + c.expected) << c.display;
    EXPECT_EQ(ContactCardUid(c.net, c.uid, c.rowId, c.display), c.expected) << c.display;
  }
}

TEST(BookWriting, FindsTheFirstByteWithoutACharacterAnywhereInAValue) {
  EXPECT_EQ(ByteWithoutCharacter(""), 0);
  EXPECT_EQ(ByteWithoutCharacter(W("Zażółć gęślą jaźń – „€”")), 0);
  for (const unsigned char byte : {0x81, 0x83, 0x88, 0x90, 0x98}) {
    // First, at either end of an eight-byte word, after letters, last.
    for (const size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{15}, size_t{16}, size_t{20}}) {
      std::string value = W("łódź łódź łódź łódź ");
      value.insert(at, 1, static_cast<char>(byte));
      EXPECT_EQ(ByteWithoutCharacter(value), byte) << at;
    }
  }
  EXPECT_EQ(ByteWithoutCharacter("abcdefgh" + Bytes({0x98, 0x81})), 0x98);
}

TEST(BookWriting, ReadsEveryKindOfCellAsItsBytes) {
  DataTable table;
  ColumnDescriptor& columns = table.Descriptor();
  const uint32_t kinds[] = {COL_TEXT, COL_INT, COL_INT64, COL_STRING, COL_BINARY};
  for (int32_t i = 0; i < 5; ++i) columns.SetColumn(100 + i, kinds[i], 0, ("c" + std::to_string(i)).c_str());
  const int32_t full = table.AddRow(-1);
  const int32_t empty = table.AddRow(-1);
  table.SetText(full, 100, W("Łucja").c_str());
  table.SetInt(full, 101, -42);
  table.SetInt64(full, 102, 1765710000123LL);
  table.SetString(full, 103, W("Gęś"));
  const uint8_t bytes[] = {0x00, 0x81, 0xFF};
  const BinaryValue binary{3, bytes};
  table.SetBinary(full, 104, &binary);
  std::vector<const ColumnDef*> read;
  for (const ColumnDef& column : columns.Columns()) {
    if (column.id >= 100) read.push_back(&column);
  }
  ASSERT_EQ(read.size(), 5u);
  read.push_back(nullptr);
  CellReader cells(table, read);
  const std::vector<std::string> expected = {W("Łucja"), "-42", "1765710000123", W("Gęś"),
                                             Bytes({0x00, 0x81, 0xFF})};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(std::string(cells.Value(full, i)), expected[i]) << i;
    EXPECT_EQ(std::string(cells.Value(full, i)), CellBytes(table, full, *read[i])) << i;
    EXPECT_EQ(std::string(cells.Value(empty, i)), CellBytes(table, empty, *read[i])) << i;
  }
  EXPECT_EQ(cells.Value(full, 5), "");
}

// Through the program: what goes to a file is what goes to standard output,
// in every format; a value with a byte without a character refuses the
// export before anything is written, the file that was there staying as it
// was and standard output getting nothing.
TEST(BookExport, WrittenWholeToAFileOrToStandardOutputOrNotAtAll) {
  tool_test::ScratchDir dir;
  const std::string profile = dir.File("profil Łucji");
  ASSERT_EQ(tool_test::RunTool({"-q", "sample", profile}).status, 0);
  const std::string target = dir.File("książka adresowa");
  const std::vector<std::vector<std::string>> formats = {
      {"--format", "vcard"},
      {"--format", "vcard", "--vcard-version", "4.0"},
      {"--format", "csv", "--bom"},
      {"--format", "csv", "--csv-layout", "google"},
      {"--format", "csv", "--csv-layout", "outlook"},
  };
  const auto run = [&](const std::vector<std::string>& format, const std::string& to) {
    std::vector<std::string> args = {"export", "contacts", "--profile", profile, "-o", to,
                                     "--scramble-key", "wendax-sample-16"};
    args.insert(args.end(), format.begin(), format.end());
    return tool_test::RunTool(args);
  };
  for (const std::vector<std::string>& format : formats) {
    SCOPED_TRACE(format[1] + " " + format.back());
    ASSERT_TRUE(tool_test::WriteFile(target, "stara treść"));
    const tool_test::RunResult file = run(format, target);
    ASSERT_EQ(file.status, 0) << file.err;
    const tool_test::RunResult out = run(format, "-");
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(tool_test::ReadFile(target), out.out);
    EXPECT_NE(out.out.find(format[1] == "vcard" ? "FN:Gosia Kowalczyk\r\n" : "Kowalczyk"), std::string::npos);
  }

  {
    ProfileHost host;
    host.SetProfile("p", profile);
    ASSERT_EQ(host.LoadTable(TABLE_CONTACTS), 0);
    DataTable& contacts = *host.Table(TABLE_CONTACTS);
    contacts.SetText(contacts.GetRowIndex(31 | ROWID_FLAG), SAMPLE_INFO, ("Nocny " + Bytes({0x90})).c_str());
    ASSERT_EQ(host.SaveTable(TABLE_CONTACTS), 0);
  }
  for (const std::vector<std::string>& format : formats) {
    SCOPED_TRACE(format[1] + " " + format.back());
    ASSERT_TRUE(tool_test::WriteFile(target, "stara treść"));
    const tool_test::RunResult file = run(format, target);
    EXPECT_EQ(file.status, 1);
    EXPECT_NE(file.err.find("row id 31 \"Taxi Barbakan\", column Info (the byte 0x90)"), std::string::npos)
        << file.err;
    EXPECT_EQ(tool_test::ReadFile(target), "stara treść");
    const tool_test::RunResult out = run(format, "-");
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.out, "");
    EXPECT_NE(out.err.find("cannot export to standard output"), std::string::npos) << out.err;
  }
  // Nothing was left beside the file.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir.Path()))) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);  // the profile and the file
}

}  // namespace
}  // namespace wendax
