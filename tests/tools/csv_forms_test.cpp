// The pieces of CSV as other programs write it: the separator told by the
// header, the character sets (checked against the system's iconv where
// there is one), the birthdays of address books, and the protection of
// fields a spreadsheet would run. Every expected value is typed here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <iconv.h>
#endif

#include "address_book/charsets.h"
#include "address_book/csv_reader.h"
#include "address_book/foreign_csv.h"
#include "output/table_csv.h"

namespace wendax {
namespace {

TEST(CsvForms, TheSeparatorIsToldByTheHeaderLine) {
  // Only the header decides: the "4;5" and "1,5" in the data rows must not sway the choice.
  const struct {
    const char* what;
    std::string bytes;
    char separator;
  } cases[] = {
      {"commas", "id,Display,City\r\n4;5,x\r\n", ','},
      {"Excel under a Polish locale", "Imię;Nazwisko;Urodziny\r\nJan;Nowak;1,5\r\n", ';'},
      {"Unicode text", "Imię\tNazwisko\r\n", '\t'},
      {"semicolons inside quotes do not count", "\"a;b;c\",d\r\n", ','},
      {"a byte order mark first", "\uFEFFa;b\r\n", ';'},
      {"one column", "Display\r\n", ','},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CsvSeparator(c.bytes), c.separator);
  }
  std::vector<CsvRow> rows;
  CsvProblem problem;
  ASSERT_TRUE(ReadCsv("Imię;Uwagi\r\nJan;\"1; 2\"\r\n", rows, problem, ';')) << problem.message;
  // Row 0 is the header. The quoted semicolon stays inside its field although it is the separator
  // here.
  EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"Jan", "1; 2"}));
  // A comma at the end of the header only, as Thunderbird's rows may lack it.
  ASSERT_TRUE(ReadCsv("First Name,Notes,\r\nJan,x,\r\nEla,y\r\n", rows, problem)) << problem.message;
  // The header has three columns, the last without a name, so Ela's two fields are filled up with
  // an empty third. Index 2 also shows that this read replaced the earlier rows.
  EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"Ela", "y", ""}));
}

TEST(CsvForms, CharacterSetsAreReadAsTheirTablesSay) {
  // A d or e after an escape is written \x64 or \x65, since the plain letter would be read as one
  // more hex digit. The UTF-16 rows give their length because they may hold zero bytes, where a
  // plain literal would end.
  const struct {
    const char* charset;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"Windows-1250", "\xA3\xF3\x64\x9F \x8C\x77\x69\xEAty", "Łódź Święty"},
      {"cp1250", "\x8A\x9A\x8E\x9E", "ŠšŽž"},
      {"Windows-1252", "M\xFCller Mu\xF1oz \x80 \x9C", "Müller Muñoz € œ"},
      {"ISO-8859-2", "\xA3\xF3\x64\xBC \xA6wi\xEAty", "Łódź Święty"},
      {"latin1", "Ren\xE9\x65 \xDF", "Renée ß"},
      {"UTF-8", "\xEF\xBB\xBFZa\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", "Zażółć"},
      {"UTF-16", std::string("\xFF\xFE\x41\x01\x0D\x00\x0A\x00", 8), "Ł\r\n"},
      {"UTF-16BE", std::string("\x01\x41\x00\x61", 4), "Ła"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    // The conversion works in place, so each case gets a copy.
    std::string text = c.bytes;
    CharsetProblem problem;
    ASSERT_TRUE(CharsetToUtf8(text, c.charset, problem)) << problem.message;
    EXPECT_EQ(text, c.utf8);
  }
  // Lines count from 1; 0 stands for a failure that belongs to no line, such as an unknown
  // character set. Plain "UTF-16" needs a byte order mark, while "UTF-16BE" above does without.
  const struct {
    const char* charset;
    std::string bytes;
    int line;
    const char* says;
  } refused[] = {
      {"Windows-1250", "a\r\nb\x81\r\n", 2, "the byte 0x81, which is no character of Windows-1250"},
      {"Windows-1252", "\x8D", 1, "the byte 0x8D, which is no character of Windows-1252"},
      {"UTF-8", "ok\n\xC5", 2, "is not UTF-8"},
      {"UTF-16", "ab", 1, "no UTF-16 byte order mark"},
      {"KOI-Klingon", "x", 0, "the character set \"KOI-Klingon\" is unknown"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.charset);
    std::string text = c.bytes;
    CharsetProblem problem;
    EXPECT_FALSE(CharsetToUtf8(text, c.charset, problem));
    // A refusal must leave the text exactly as it was, even when the bad byte comes after good
    // ones.
    EXPECT_EQ(text, c.bytes);
    EXPECT_EQ(problem.line, c.line);
    EXPECT_NE(problem.message.find(c.says), std::string::npos) << problem.message;
  }
}

#ifndef _WIN32
// The tables of the one-byte sets against the system's converter, byte by byte.
TEST(CsvForms, OneByteTablesAgreeWithIconv) {
  for (const char* charset : {"WINDOWS-1250", "WINDOWS-1252", "ISO-8859-2", "ISO-8859-1"}) {
    SCOPED_TRACE(charset);
    iconv_t converter = iconv_open("UTF-8", charset);
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      std::string in(1, static_cast<char>(byte));
      char out[8];
      char* inPlace = in.data();
      char* outPlace = out;
      size_t inLeft = 1, outLeft = sizeof out;
      // Null buffers put the converter back into its initial state, so a byte it refused cannot
      // affect the next one.
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
      const bool system = iconv(converter, &inPlace, &inLeft, &outPlace, &outLeft) != static_cast<size_t>(-1);
      std::string ours = in;
      CharsetProblem problem;
      const bool read = CharsetToUtf8(ours, charset, problem);
      // Both must also refuse the same bytes, for example 0x81 in Windows-1250, not just agree on
      // the characters.
      EXPECT_EQ(read, system) << std::hex << byte;
      if (read && system) {
        // iconv moves outPlace past what it wrote, so the range from out to outPlace is its
        // result.
        EXPECT_EQ(ours, std::string(out, outPlace)) << std::hex << byte;
      }
    }
    iconv_close(converter);
  }
}
#endif

TEST(CsvForms, BirthdaysOfAddressBooksAreKeptAsTheContactsKeepThem) {
  // With slashes, the number above 12 shows which is the day: 3/15/1985 and 15/3/1985 are both 15
  // March. Month 13 makes no date, so that text is kept as written, like "17 marca".
  const struct {
    const char* written;
    const char* stored;
  } cases[] = {
      {"1985-03-15", "1985-03-15"},    // Google, Outlook in Polish
      {"--03-15", "--03-15"},          // Google: no year
      {"1604-03-15", "--03-15"},       // the year that stands for none
      {"3/15/1985", "1985-03-15"},     // Outlook in English
      {"15/3/1985", "1985-03-15"},     // Outlook in British English
      {"15.03.1985", "1985-03-15"},    // Outlook in Polish
      {"1985-03-15 00:00:00", "1985-03-15"},
      {"0/0/00", ""},                  // Outlook: none
      {"0", ""},
      {"", ""},
      {"17 marca", "17 marca"},        // no date: as written
      {"1985-13-01", "1985-13-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(StoredBirthday(c.written), c.stored) << c.written;
}

TEST(CsvForms, FieldsASpreadsheetWouldRunAreWrittenAsTextAndReadBack) {
  // An apostrophe goes before a field that starts with =, +, -, @, a tab or a carriage return,
  // also when apostrophes already precede that character. So "'=1" is written "''=1"; left alone,
  // it would be read back as "=1". "'ok" needs none, and an = further inside does not count.
  const struct {
    std::string value;
    std::string written;
  } cases[] = {
      {"=HYPERLINK(\"http://example.com\",\"klik\")", "'=HYPERLINK(\"http://example.com\",\"klik\")"},
      {"+48 512 908 331", "'+48 512 908 331"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"\rCR", "'\rCR"},
      {"'=1", "''=1"},
      {"''+x", "'''+x"},
      {"'ok", "'ok"},
      {"'", "'"},
      {"Łódź = miasto", "Łódź = miasto"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ProtectedCsvField(c.value), c.written);
    // Reading takes off just one apostrophe, and only where writing would have put it, so "'ok"
    // keeps its own.
    EXPECT_EQ(UnprotectedCsvField(c.written), c.value);
  }
}

}  // namespace
}  // namespace wendax
