// Address books: the vCard reader and the pieces of its writer, the CSV
// reader, and what cards and CSV rows become in a profile (through the
// import's own dry run, read back as JSON). Every expected value is typed
// here as a person reads the card.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <utility>
#include <vector>

#include "address_book/csv_reader.h"
#include "address_book/vcard.h"
#include "support/readable_text.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "text/cp1250.h"
#include "tools/tool_test_support.h"

namespace wendax {
namespace {

using tool_test::ReadFile;
using tool_test::RunResult;
using tool_test::RunTool;
using tool_test::WriteFile;

std::string Card(const std::string& version, const std::string& lines) {
  return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

// Gives the first property of that name, or null. The pointer leads into the card's own list, so
// it is good only while the card lives and its properties stay unchanged. Names are compared
// exactly, and tests ask in capitals because the reader turns "fn" into "FN".
const VcardProperty* Find(const Vcard& card, const std::string& name) {
  for (const VcardProperty& property : card.properties) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

// ---- reading cards ---------------------------------------------------------

struct ReadCase {
  const char* what;
  std::string file;
  const char* property;
  // The part before the dot, "item1" in "item1.EMAIL", or empty for a property without a group.
  const char* group;
  std::string text;  // the value without its escapes
};

TEST(VcardReader, ReadsCardsAsPhonesAndAddressBooksWriteThem) {
  // Whatever charset a card names, the text comes out as UTF-8: ź is =BC in ISO-8859-2 and =9F in
  // Windows-1250, and both end as the same letter. Folded lines must be joined as bytes before
  // they are decoded, because a fold can fall between the two bytes of ż. Escapes are read from
  // left to right, so two backslashes before "nie" give one backslash and the word, not a line
  // break.
  const ReadCase cases[] = {
      {"3.0, CR LF", Card("3.0", "FN:Jan Kowalski\r\n"), "FN", "", "Jan Kowalski"},
      {"LF only", "BEGIN:VCARD\nVERSION:3.0\nFN:Jan Kowalski\nEND:VCARD\n", "FN", "", "Jan Kowalski"},
      {"no line end at the end", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ela\r\nEND:VCARD", "FN", "", "Ela"},
      {"folded with a blank", Card("3.0", "FN:Grzegorz Brzęczy\r\n szczykiewicz\r\n"), "FN", "",
       "Grzegorz Brzęczyszczykiewicz"},
      {"folded with a tab", Card("3.0", "NOTE:Kwiaty podlewać\r\n\t w środy.\r\n"), "NOTE", "",
       "Kwiaty podlewać w środy."},
      {"folded inside a UTF-8 sequence", Card("4.0", "FN:Wojtek Czy" + std::string("ż").substr(0, 1) + "\r\n " + std::string("ż").substr(1) + "\r\n"), "FN", "", "Wojtek Czyż"},
      {"escapes", Card("3.0", "NOTE:Brat taty.\\nImieniny\\, 17 marca\\; tak\\\\nie\r\n"), "NOTE", "",
       "Brat taty.\nImieniny, 17 marca; tak\\nie"},
      {"capital N escape", Card("3.0", "NOTE:Szef.\\NUrlop w sierpniu.\r\n"), "NOTE", "", "Szef.\nUrlop w sierpniu."},
      {"quoted-printable UTF-8 with a soft line break",
       Card("2.1", "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Dzia=C5=82 kadr.=0D=0A=\r\nDzwoni=C4=87 po 10.\r\n"),
       "NOTE", "", "Dział kadr.\r\nDzwonić po 10."},
      {"bare quoted-printable parameter",
       Card("2.1", "FN;CHARSET=UTF-8;QUOTED-PRINTABLE:=C5=81=C3=B3d=C5=BA\r\n"), "FN", "", "Łódź"},
      {"ISO-8859-2", Card("2.1", "FN;CHARSET=ISO-8859-2;ENCODING=QUOTED-PRINTABLE:=A3=F3d=BC\r\n"), "FN", "",
       "Łódź"},
      {"Windows-1250", Card("2.1", "FN;CHARSET=WINDOWS-1250;ENCODING=QUOTED-PRINTABLE:=A3=F3d=9F\r\n"), "FN", "",
       "Łódź"},
      {"ISO-8859-1", Card("2.1", "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Jos=E9\r\n"), "FN", "", "José"},
      {"grouped property", Card("3.0", "FN:A\r\nitem1.EMAIL;TYPE=INTERNET:a@example.pl\r\n"), "EMAIL", "item1",
       "a@example.pl"},
      {"names in lower case", "begin:vcard\r\nversion:4.0\r\nfn:Ela\r\nend:vcard\r\n", "FN", "", "Ela"},
      {"byte order mark and blank lines", "\uFEFF\r\n" + Card("3.0", "FN:Ula\r\n") + "\r\n", "FN", "", "Ula"},
      {"a colon in a quoted parameter", Card("3.0", "X-WENDAX-COLUMN;X-NAME=\"a:b\":wartość\r\n"),
       "X-WENDAX-COLUMN", "", "wartość"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Vcard> cards;
    VcardProblem problem;
    ASSERT_TRUE(ReadVcards(c.file, cards, problem)) << problem.line << " " << problem.message;
    ASSERT_EQ(cards.size(), 1u);
    const VcardProperty* property = Find(cards[0], c.property);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->group, c.group);
    // The stored value still has its escapes; VcardText takes them out. Keeping it raw lets
    // structured values be split at separators before unescaping.
    EXPECT_EQ(VcardText(property->value), c.text);
  }
}

TEST(VcardReader, TellsVersionsTypesAndParametersApart) {
  std::vector<Vcard> cards;
  VcardProblem problem;
  const std::string file = Card("2.1", "TEL;CELL;VOICE:1\r\n") + Card("3.0", "TEL;TYPE=home,cell:2\r\n") +
                           Card("4.0", "TEL;TYPE=\"voice,cell\":3\r\nTEL;TYPE=work:4\r\n") +
                           Card("3.0", "X-WENDAX-COLUMN;X-NAME=\"a:b\":v\r\n");
  ASSERT_TRUE(ReadVcards(file, cards, problem)) << problem.message;
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].version, VcardVersion::V21);
  EXPECT_EQ(cards[1].version, VcardVersion::V30);
  EXPECT_EQ(cards[2].version, VcardVersion::V40);
  // Each version writes types in its own way: a bare CELL in 2.1, a list after TYPE= in 3.0, and a
  // list within quotes in 4.0. HasType sees through all three and ignores case. VERSION is not
  // kept among the properties, so index 0 is the TEL.
  EXPECT_TRUE(cards[0].properties[0].HasType("CELL"));
  EXPECT_TRUE(cards[1].properties[0].HasType("CELL"));
  EXPECT_TRUE(cards[2].properties[0].HasType("cell"));
  EXPECT_FALSE(cards[2].properties[1].HasType("cell"));
  // The colon inside the quotes must not end the parameters, and the quotes themselves are not
  // part of the value.
  EXPECT_EQ(cards[3].properties[0].Values("X-NAME"), std::vector<std::string>{"a:b"});
  EXPECT_EQ(cards[1].line, 5);
}

// What is not read costs the least it can: the file (text outside every
// card, a NUL byte as written), the card (its structure), or the one value.
enum class Costs { File, Card, Value };

struct CardRefusalCase {
  const char* what;
  std::string file;
  Costs costs;
  // Where the problem is reported. For a card that is never closed this is its BEGIN line, not the
  // end of the file.
  int line;
  // A fragment that the message must contain, so the rest of the wording may change without
  // breaking the test.
  const char* says;
};

// For the CSV reader, which needs no Costs: in each of these cases the whole file is refused.
struct RefusalCase {
  const char* what;
  std::string file;
  int line;
  const char* says;
};

TEST(VcardReader, RefusesWhatItCannotReadNamingTheLine) {
  // The broken bytes are chosen for their charset: 0x81 has no character in Windows-1252, and 0x98
  // has none in Windows-1250 and cannot stand alone in UTF-8. The NUL is added as std::string(1,
  // '\0') because a literal turned into a string would end there. Written raw it costs the file,
  // but as =00 it appears only on decoding and costs just that value.
  const CardRefusalCase cases[] = {
      {"no colon", Card("3.0", "FN Jan\r\n"), Costs::Card, 3, "has no ':'"},
      {"text outside a card", "FN:Jan\r\n", Costs::File, 1, "outside every card"},
      {"card never closed", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jan\r\n", Costs::Card, 1, "never closed"},
      {"card inside a card", "BEGIN:VCARD\r\nVERSION:3.0\r\nBEGIN:VCARD\r\n", Costs::Card, 3,
       "inside the card of line 1"},
      {"another version", Card("5.0", "FN:Jan\r\n"), Costs::Card, 2, "\"5.0\""},
      {"broken quoted-printable", Card("2.1", "FN;ENCODING=QUOTED-PRINTABLE:=G1\r\n"), Costs::Value, 3,
       "quoted-printable"},
      {"charset not known", Card("2.1", "FN;CHARSET=X-MARTIAN:x\r\n"), Costs::Value, 3, "\"X-MARTIAN\", which is unknown"},
      {"bytes the named charset lacks", Card("2.1", "NOTE;CHARSET=WINDOWS-1252:" + Bytes({0x81}) + "\r\n"), Costs::Value, 3,
       "not WINDOWS-1252"},
      {"bytes neither UTF-8 nor Windows-1250", Card("3.0", "FN:Jan\r\nNOTE:" + Bytes({0x98}) + "\r\n"), Costs::Value, 4,
       "neither UTF-8 nor WINDOWS-1250"},
      {"not a card", "BEGIN:VCALENDAR\r\n", Costs::File, 1, "not a VCARD"},
      {"a property name with a blank", Card("3.0", "F N:Jan\r\n"), Costs::Card, 3, "no property name"},
      {"a NUL byte", Card("3.0", "FN:Jan\r\nTEL:600 000 000\r\nNOTE:przed" + std::string(1, '\0') + "po\r\n"),
       Costs::File, 5, "holds a NUL byte"},
      {"a NUL byte written as =00", Card("2.1", "FN;ENCODING=QUOTED-PRINTABLE:Jan=00Kowalski\r\n"), Costs::Value, 3,
       "holds a NUL byte"},
  };
  for (const CardRefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Vcard> cards;
    VcardProblem problem;
    const bool read = ReadVcards(c.file, cards, problem);
    // ReadVcards returns false only when the whole file is lost. With a broken card or value it
    // returns true, so a caller must look at the problem kept in the card and in its properties.
    EXPECT_EQ(read, c.costs != Costs::File);
    if (c.costs == Costs::Card) {
      ASSERT_FALSE(cards.empty());
      // The problem is taken from where the reader left it, in the card here and in a property
      // below, so that one pair of checks at the end serves all three costs.
      problem = cards.front().problem;
    } else if (c.costs == Costs::Value) {
      ASSERT_EQ(cards.size(), 1u);
      EXPECT_EQ(cards[0].problem.line, 0) << cards[0].problem.message;
      const VcardProperty* broken = nullptr;
      for (const VcardProperty& property : cards[0].properties) {
        if (!property.problem.empty()) broken = &property;
      }
      ASSERT_NE(broken, nullptr);
      problem = {broken->line, broken->problem};
    }
    EXPECT_EQ(problem.line, c.line);
    EXPECT_NE(problem.message.find(c.says), std::string::npos) << problem.message;
  }
}

TEST(VcardReader, SplitsStructuredValuesAtSeparatorsThatAreNotEscaped) {
  // Splitting and unescaping have to go together. In the raw text C:\\;x the semicolon does
  // separate, because the backslash before it is itself escaped; looking only at the character in
  // front would join the parts. Empty parts are kept, so "Kowalski;Jan;;;" has five and an empty
  // value has one.
  const struct {
    const char* raw;
    char separator;
    std::vector<std::string> parts;
  } cases[] = {
      {"Kowalski;Jan;;;", ';', {"Kowalski", "Jan", "", "", ""}},
      {"Nowak\\;Jeziorańska;Ewa", ';', {"Nowak;Jeziorańska", "Ewa"}},
      {"Praca\\,dom,Rodzina", ',', {"Praca,dom", "Rodzina"}},
      {"C:\\\\;x", ';', {"C:\\", "x"}},
      {"", ',', {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(VcardParts(c.raw, c.separator), c.parts) << c.raw;
}

// ---- writing cards ---------------------------------------------------------

TEST(VcardWriter, EscapesTextsAndWritesEveryLineBreakAsAnEscape) {
  // CR LF has to become one escape and not two, while a lone CR or LF becomes one as well.
  // Non-ASCII letters, colons and percent signs pass as they are.
  const std::pair<const char*, const char*> cases[] = {
      {"a,b;c\\d", "a\\,b\\;c\\\\d"},
      {"jeden\r\ndwa\ntrzy\rcztery", "jeden\\ndwa\\ntrzy\\ncztery"},
      {"Łódź: 50% – tak!", "Łódź: 50% – tak!"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeVcardText(text), escaped) << text;
  EXPECT_EQ(VcardParameterValue("Sms/Gate"), "Sms/Gate");
  // A colon would end the parameters, so the value is put in quotes. A double quote cannot be
  // written even there, and the empty result tells the caller that the name has no form as a
  // parameter.
  EXPECT_EQ(VcardParameterValue("a:b"), "\"a:b\"");
  EXPECT_EQ(VcardParameterValue("a\"b"), "");
}

TEST(VcardWriter, FoldsAt75OctetsNeverInsideACharacter) {
  // The limit is 75 octets without the line end. "FN:" takes 3, so 72 letters just fit and the
  // 73rd goes to the next line. With 71 letters there is one octet left, too few for ł, which
  // takes two and moves on whole.
  const std::string a72(72, 'a'), a73(73, 'a'), a71(71, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {"FN:" + a72, "FN:" + a72 + "\r\n"},                             // 75 octets: one line
      {"FN:" + a73, "FN:" + a72 + "\r\n a\r\n"},                       // 76: the last octet goes on
      {"FN:" + a71 + "ł", "FN:" + a71 + "\r\n ł\r\n"},                 // ł would take octets 75 and 76
      {"FN:" + a72 + "ż", "FN:" + a72 + "\r\n ż\r\n"},                 // ż right after octet 75
  };
  for (const auto& [line, folded] : cases) EXPECT_EQ(FoldVcardLine(line), folded) << line;

  // Long Polish values: every line at most 75 octets, each whole UTF-8, and
  // a reader unfolds them to the value.
  std::string note;
  for (int i = 0; i < 40; ++i) {
    // Each round adds 27 bytes, a mix of one-byte and two-byte letters, so over the 40 lengths the
    // folds fall at different places in the text. It also ends in a blank, which must survive the
    // way through the file.
    note += "Zażółć gęślą jaźń ";
    const std::string file = "BEGIN:VCARD\r\nVERSION:3.0\r\n" + FoldVcardLine("NOTE:" + note) + "END:VCARD\r\n";
    size_t start = 0;
    // Walks the physical lines as they stand in the file, still folded. The leading blank of a
    // continuation line is part of its 75 octets.
    for (size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string physical = file.substr(start, end - start);
      EXPECT_LE(physical.size(), 75u);
      std::string ignored;
      // Used as a check for whole UTF-8: the conversion fails on half a letter, which is what a
      // fold inside a character would leave at the end of a line. The converted text itself is not
      // needed.
      EXPECT_TRUE(Utf8ToCp1250(physical, ignored)) << physical;
    }
    std::vector<Vcard> cards;
    VcardProblem problem;
    ASSERT_TRUE(ReadVcards(file, cards, problem)) << problem.message;
    // The raw value can be compared directly because the note holds nothing that would need an
    // escape.
    EXPECT_EQ(cards[0].properties[0].value, note);
  }
}

// ---- reading CSV -----------------------------------------------------------

TEST(CsvReader, ReadsRfc4180AsSpreadsheetsSaveIt) {
  // Line breaks within quotes belong to the field and stay CR LF, and a doubled quote stands for
  // one. A line with a lone comma is a record of two empty fields, while blank lines at the end of
  // the file are no records.
  const struct {
    const char* what;
    std::string file;
    std::vector<std::vector<std::string>> records;
  } cases[] = {
      {"plain", "id,Display\r\n3,Gosia Kowalczyk\r\n", {{"id", "Display"}, {"3", "Gosia Kowalczyk"}}},
      {"byte order mark", "\uFEFFid,City\r\n4,Gdańsk\r\n", {{"id", "City"}, {"4", "Gdańsk"}}},
      {"quotes, commas and line breaks",
       "a,b\r\n\"x, \"\"y\"\"\",\"linia 1\r\nlinia 2\"\r\n",
       {{"a", "b"}, {"x, \"y\"", "linia 1\r\nlinia 2"}}},
      {"LF only and no last line end", "a,b\n1,2\n3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
      {"empty fields", "a,b\r\n,\r\n", {{"a", "b"}, {"", ""}}},
      {"empty lines at the end", "a\r\n1\r\n\r\n\r\n", {{"a"}, {"1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CsvRow> rows;
    CsvProblem problem;
    ASSERT_TRUE(ReadCsv(c.file, rows, problem)) << problem.line << " " << problem.message;
    std::vector<std::vector<std::string>> records;
    // The header is a row like the others here, the first in the list; giving it a meaning is left
    // to the caller.
    for (const CsvRow& row : rows) records.push_back(row.fields);
    EXPECT_EQ(records, c.records);
  }
}

TEST(CsvReader, RefusesWhatIsNotRfc4180NamingTheLine) {
  // An open quote is reported on the line where it starts, 3 in that case, although the reader
  // notices only at the end of the file. The "not UTF-8" case uses W, whose single byte for ł
  // cannot begin a UTF-8 character.
  const RefusalCase cases[] = {
      {"quote inside an unquoted field", "a,b\r\n1,x\"y\r\n", 2, "quote inside"},
      {"text after a closing quote", "a,b\r\n\"1\"x,2\r\n", 2, "after the closing quote"},
      {"quote never closed", "a,b\r\n1,2\r\n\"3,4\r\n", 3, "never closed"},
      {"fields missing", "a,b,c\r\n1,2,3\r\n4,5\r\n", 3, "has 2 fields, the header 3"},
      {"not UTF-8", "a,b\r\n1," + W("ła") + "\r\n", 2, "not UTF-8"},
      {"a NUL byte", "a,b\r\n1,2\r\n3,Ż" + std::string(1, '\0') + "ółw\r\n", 3, "holds a NUL byte"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CsvRow> rows;
    CsvProblem problem;
    EXPECT_FALSE(ReadCsv(c.file, rows, problem));
    EXPECT_EQ(problem.line, c.line);
    EXPECT_NE(problem.message.find(c.says), std::string::npos) << problem.message;
  }
}

// ---- cards and rows in a profile -------------------------------------------

class AddressBookImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a new sample profile in its own scratch directory. A failed assertion in
    // SetUp keeps gtest from running the test body, so the tests may take the profile for granted.
    ASSERT_EQ(RunTool({"sample", dir_.File("p"), "--scramble-key", kKey}).status, 0);
    // The bytes of the contacts table before the test, which ProfileUnchanged compares with; taken
    // here, before any import can run.
    before_ = ReadFile(dir_.File("p/cnt.dtb"));
  }

  // The dry run's JSON report of importing file (its name tells the format).
  RunResult DryRun(const std::string& name, const std::string& bytes, std::vector<std::string> more = {}) {
    WriteFile(dir_.File(name), bytes);
    std::vector<std::string> args = {"-q", "import", dir_.File(name), "--profile", dir_.File("p"), "--dry-run",
                                     "--json", "--scramble-key", kKey};
    // The extra options go last, behind the key. The file is written anew on each call, so a loop
    // can use one name for all its cases.
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args);
  }

  // The values (UTF-8) that the first contact of the report sets, by column.
  static std::map<std::string, std::string> NewValues(const RunResult& run) {
    // Expects the output of a successful dry run with at least one contact. Only changes are
    // listed, so a column whose value stays the same is missing from the map.
    std::map<std::string, std::string> values;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    for (const auto& change : report["contacts"][0]["changes"]) {
      const nlohmann::json& value = change["new"];
      // Numbers arrive as JSON numbers and are turned into their digits, so that a test can expect
      // Net as "2" beside the text columns. Strings are taken directly, since dump would put
      // quotes around them.
      values[change["column"].get<std::string>()] = value.is_string() ? value.get<std::string>() : value.dump();
    }
    return values;
  }

  // Compares the whole file byte by byte, so it would catch a rewrite that leaves each value the
  // same but changes the bytes.
  bool ProfileUnchanged() { return ReadFile(dir_.File("p/cnt.dtb")) == before_; }

  static constexpr const char* kKey = "wendax-sample-16";
  tool_test::ScratchDir dir_;
  std::string before_;
};

TEST_F(AddressBookImport, CardsSetTheColumnsTheirPropertiesMean) {
  // Where several properties fit one column, one is taken and the others are named on stderr. Of a
  // HOME phone and two CELL phones the first CELL wins, 600 000 000, though HOME comes first in
  // the card; with no CELL at all the first phone is used. Line breaks are stored as CR LF
  // whichever way the card wrote them, and a standard property goes before an X-WENDAX-COLUMN for
  // the same column.
  const struct {
    const char* what;
    std::string card;
    std::map<std::string, std::string> values;  // a subset of what the contact gets
    const char* note;                           // on stderr, or ""
  } cases[] = {
      {"N without FN", Card("3.0", "N:Kowalski;Jan;;;\r\n"),
       {{"Display", "Jan Kowalski"}, {"Name", "Jan"}, {"Surname", "Kowalski"}}, ""},
      {"the cellphone among several phones",
       Card("3.0", "FN:Ala\r\nTEL;TYPE=HOME:12 300 00 00\r\nTEL;TYPE=CELL:600 000 000\r\nTEL;TYPE=CELL:700 000 000\r\n"),
       {{"Cellphone", "600 000 000"}}, "TEL \"12 300 00 00\""},
      {"the first phone when none is a cellphone", Card("3.0", "FN:Ala\r\nTEL;TYPE=WORK:22 111 22 33\r\n"),
       {{"Cellphone", "22 111 22 33"}}, ""},
      {"the first of several e-mails",
       Card("3.0", "FN:Ala\r\nEMAIL:a@example.pl\r\nEMAIL;TYPE=WORK:b@example.pl\r\n"),
       {{"Email", "a@example.pl"}}, "EMAIL \"b@example.pl\""},
      {"grouped properties",
       Card("3.0", "FN:Ala\r\nitem1.TEL:601 000 000\r\nitem1.X-ABLABEL:mobile\r\nitem2.EMAIL;type=INTERNET:c@example.pl\r\n"),
       {{"Cellphone", "601 000 000"}, {"Email", "c@example.pl"}}, "X-ABLABEL"},
      {"line breaks of a note as the messenger keeps them",
       Card("3.0", "FN:Ala\r\nNOTE:Brat taty.\\nImieniny 17 marca.\r\n"),
       {{"Info", "Brat taty.\r\nImieniny 17 marca."}}, ""},
      {"vCard 2.1 quoted-printable",
       Card("2.1", "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C5=BBmuda;=C5=81ucja;;;\r\n"
                   "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Gra na gitarze.=0A=\r\nMa psa.\r\n"),
       {{"Display", "Łucja Żmuda"}, {"Surname", "Żmuda"}, {"Name", "Łucja"},
        {"Info", "Gra na gitarze.\r\nMa psa."}}, ""},
      {"a birthday in the basic form", Card("4.0", "FN:Ala\r\nBDAY:19900721\r\n"), {{"Birthday", "1990-07-21"}}, ""},
      {"a birthday with a time", Card("3.0", "FN:Ala\r\nBDAY:1990-07-21T00:00:00Z\r\n"),
       {{"Birthday", "1990-07-21"}}, ""},
      {"the locality of an address",
       Card("3.0", "FN:Ala\r\nADR;TYPE=HOME:;;ul. Długa 5;Gdańsk;;80-001;Polska\r\n"), {{"City", "Gdańsk"}},
       "ADR"},
      {"the first category", Card("3.0", "FN:Ala\r\nCATEGORIES:Praca,Znajomi\r\n"), {{"Group", "Praca"}},
       "CATEGORIES \"Znajomi\""},
      {"a nickname with an escaped comma", Card("3.0", "FN:Ala\r\nNICKNAME:Ala\\, Ola\r\n"), {{"Nick", "Ala, Ola"}},
       ""},
      {"the messenger identity and other columns",
       Card("3.0", "FN:Ola\r\nX-WENDAX-NET:2\r\nX-WENDAX-UID:ola@jabber.example.pl\r\n"
                   "X-WENDAX-COLUMN;X-NAME=Sms/Gate:bramka.example.pl\r\n"),
       {{"Net", "2"}, {"UID", "ola@jabber.example.pl"}, {"Sms/Gate", "bramka.example.pl"}}, ""},
      {"a telephone URI of vCard 4.0", Card("4.0", "FN:Ala\r\nTEL;VALUE=uri;TYPE=cell:tel:+48-600-100-200\r\n"),
       {{"Cellphone", "+48-600-100-200"}}, ""},
      {"a standard property before the same column as X-WENDAX-COLUMN",
       Card("3.0", "FN:Ala\r\nBDAY:2001-02-03\r\nX-WENDAX-COLUMN;X-NAME=Birthday:kiedyś\r\n"),
       {{"Birthday", "2001-02-03"}}, "X-WENDAX-COLUMN \"Birthday\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = DryRun("card.vcf", c.card);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    // No card in the table matches a contact of the sample, so each is reported as new and its
    // changes list what it sets.
    EXPECT_EQ(report["contacts"][0]["decision"], "added");
    const std::map<std::string, std::string> values = NewValues(run);
    // Checks just the typed columns, so a card may set others as well without failing here.
    for (const auto& [column, value] : c.values) {
      const auto found = values.find(column);
      ASSERT_NE(found, values.end()) << column;
      EXPECT_EQ(found->second, value) << column;
    }
    // An empty note means that stderr is not checked, not that it has to be empty.
    if (*c.note != '\0') {
      EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    }
  }
  // An empty number is no number: Gosia Kowalczyk's flags (1) stay.
  const RunResult empty = DryRun(
      "card.vcf", Card("3.0", "FN:Gosia Kowalczyk\r\nX-WENDAX-NET:1\r\nX-WENDAX-UID:220871\r\n"
                              "X-WENDAX-COLUMN;X-NAME=Flags:\r\n"));
  ASSERT_EQ(empty.status, 0) << empty.err;
  // The name and the identity equal what the contact already has. Had the empty value been read as
  // 0, Flags would show as a change and the decision would differ.
  EXPECT_EQ(nlohmann::json::parse(empty.out)["contacts"][0]["decision"], "unchanged") << empty.out;
  EXPECT_TRUE(ProfileUnchanged());
}

TEST_F(AddressBookImport, CardsFindTheirContactsByTheMessengerIdentityThenByTheDisplayName) {
  // Gosia Kowalczyk is network 1, user 220871, row id 3; Taxi Barbakan has no
  // identity and is found by its display name.
  const RunResult byIdentity =
      DryRun("gosia.vcf", Card("3.0", "FN:Gosia K.\r\nX-WENDAX-NET:1\r\nX-WENDAX-UID:220871\r\n"));
  ASSERT_EQ(byIdentity.status, 0) << byIdentity.err;
  const nlohmann::json first = nlohmann::json::parse(byIdentity.out)["contacts"][0];
  EXPECT_EQ(first["rowId"], 3);
  // Level 1 is the match by Net and UID, and level 2, below, the match by display name. The name
  // in this card differs from the stored one, so only the identity can have led to row 3, and the
  // name then becomes an update.
  EXPECT_EQ(first["keyLevel"], 1);
  EXPECT_EQ(NewValues(byIdentity).at("Display"), "Gosia K.");

  const RunResult byName = DryRun("taxi.vcf", Card("3.0", "FN:Taxi Barbakan\r\nTEL;TYPE=CELL:19 191\r\n"));
  ASSERT_EQ(byName.status, 0) << byName.err;
  const nlohmann::json second = nlohmann::json::parse(byName.out)["contacts"][0];
  // The card repeats what the contact already holds, so finding it by name leaves nothing to
  // change.
  EXPECT_EQ(second["decision"], "unchanged");
  EXPECT_EQ(second["keyLevel"], 2);
}

TEST_F(AddressBookImport, ACharacterWindows1250LacksRefusesTheCardUnlessReplacementIsAsked) {
  const std::string card = Card("3.0", "FN:Ala\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ñoño 😀\r\n");
  const RunResult refused = DryRun("cards.vcf", card);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("card 2 \"Ñoño 😀\" (line 5): FN holds \"Ñ\" (U+00D1)"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("nothing changed"), std::string::npos) << refused.err;
  // A refusal leaves stdout empty even with --json, so a program reading it does not get half a
  // report.
  EXPECT_EQ(refused.out, "");

  const RunResult replaced = DryRun("cards.vcf", card, {"--replace-unmappable"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  const nlohmann::json report = nlohmann::json::parse(replaced.out);
  // A letter with a plain relative is replaced by it, Ñ by N and ñ by n; the emoji has none and
  // becomes a question mark. Each replacement is named on stderr.
  EXPECT_EQ(report["contacts"][1]["name"], "Nono ?");
  EXPECT_NE(replaced.err.find("replaced \"Ñ\" (U+00D1) in FN by \"N\""), std::string::npos) << replaced.err;
  EXPECT_NE(replaced.err.find("\"😀\" (U+1F600) in FN by \"?\""), std::string::npos) << replaced.err;
  EXPECT_TRUE(ProfileUnchanged());
}

// A card file named as a person names it.
const char* const kCardFileName = "wizytówki.vcf";

TEST_F(AddressBookImport, CardsAndRowsThatCannotBeTakenAreNamed) {
  const struct {
    const char* what;
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"a card without a name", "c.vcf", Card("3.0", "NOTE:kto to?\r\n"), "card 1 (line 1): it has neither FN nor N, "
       "nor ORG, EMAIL or TEL"},
      {"a card file that cannot be read", "c.vcf", Card("3.0", "FN Jan\r\n"), "line 3 has no ':'"},
      {"an empty card", "c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n", "has neither FN nor N"},
      {"a CSV column the table lacks", "c.csv", "id,Display,Shoe size\r\n3,Gosia,38\r\n",
       "\"Shoe size\", which is no stored column"},
      {"a CSV column twice", "c.csv", "Display,Display\r\na,b\r\n", "\"Display\" twice"},
      {"a CSV row with a character Windows-1250 lacks", "c.csv", "id,Display\r\n3,Ñ\r\n",
       "line 2 (row id 3): the column Display holds \"Ñ\""},
      {"a CSV file that cannot be read", "c.csv", "id,Display\r\n3,\"Gosia\r\n", "line 2 opens a quoted field"},
      {"a NUL byte in a CSV file", "kontakty.csv",
       "id,Display\r\n3,Gosia\r\n4,Łukasz" + std::string(1, '\0') + "\r\n", "as CSV, line 3 holds a NUL byte"},
      {"a NUL byte in a card file", kCardFileName,
       Card("3.0", "FN:Jan\r\nTEL:600 000 000\r\nNOTE:przed" + std::string(1, '\0') + "po\r\n"),
       "as vCard, line 5 holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A card that cannot be read refuses the whole file under --strict.
    const bool cards = std::string(c.name).find(".vcf") != std::string::npos;
    // A CSV file with any of these faults is refused without the option, so it is passed for cards
    // alone.
    const RunResult run = DryRun(c.name, c.bytes, cards ? std::vector<std::string>{"--strict"} : std::vector<std::string>{});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing changed"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(ProfileUnchanged());
}

TEST_F(AddressBookImport, CsvRowsSetTheirCellsAndAnEmptyNumberNothing) {
  // Row 3 is Gosia Kowalczyk (network 1, user 220871, flags 1).
  const RunResult run = DryRun("c.csv",
                               "\uFEFFid,Net,UID,Cellphone,Flags,Info\r\n"
                               "3,1,220871,+48 512 000 777,,\"Dział kadr.\nPokój 214.\"\r\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json contact = nlohmann::json::parse(run.out)["contacts"][0];
  EXPECT_EQ(contact["rowId"], 3);
  const std::map<std::string, std::string> values = NewValues(run);
  EXPECT_EQ(values.at("Cellphone"), "+48 512 000 777");
  // The cell holds a bare line feed within its quotes; it is stored as CR LF, the same form that
  // notes from cards get.
  EXPECT_EQ(values.at("Info"), "Dział kadr.\r\nPokój 214.");
  // Flags is in the header but its cell is empty. For a number that means no value given, so the
  // stored 1 stays and no change is listed.
  EXPECT_EQ(values.count("Flags"), 0u);

  // The id names a row whose identity is not the row's own (row 29, Mama,
  // has none), or no row at all: the keys decide, and a row they take
  // elsewhere is named. Row 4 is Łukasz Żółkiewski (network 1, user 338412).
  const RunResult elsewhere = DryRun("d.csv",
                                     "id,Net,UID,City\r\n"
                                     "29,1,338412,Gdynia\r\n"
                                     "40,1,999999,Sopot\r\n");
  // Both rows succeed even though their ids are not followed: the keys decide and the ids just
  // lead to a note. Identity 338412 belongs to row 4, so that one is updated, and 999999 matches
  // nothing and is added under the next free id, 32, not under the 40 it asked for.
  ASSERT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_NE(elsewhere.err.find("line 2 (row id 29): its keys match row id 4, which it updates, not row id 29"),
            std::string::npos)
      << elsewhere.err;
  EXPECT_NE(elsewhere.err.find("line 3 (row id 40): its keys match no contact, so it is added as row id 32, not "
                               "row id 40"),
            std::string::npos)
      << elsewhere.err;

  // Ids that name contacts of another identity: another profile's file,
  // said once; the keys decide all the same.
  const RunResult other = DryRun("e.csv",
                                 "id,Net,UID,City\r\n"
                                 "3,1,338412,Gdynia\r\n"
                                 "5,1,999999,Sopot\r\n");
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.err.find("wendax: note: the ids of this file name contacts of another messenger identity (Net, "
                           "UID) in 2 rows, as a file of another profile would: its rows are matched by their keys, "
                           "not by their ids\n"),
            std::string::npos)
      << other.err;
  // When the ids point at contacts with other identities, the single note replaces the notes for
  // single lines, so a whole foreign file does not flood the output.
  EXPECT_EQ(other.err.find("line 2"), std::string::npos) << other.err;
  const nlohmann::json contacts = nlohmann::json::parse(other.out)["contacts"];
  // The report follows the order of the file: the row with id 3 is matched to row 4 by its keys,
  // and the one with id 5 is added as 32.
  EXPECT_EQ(contacts[0]["rowId"], 4);
  EXPECT_EQ(contacts[1]["rowId"], 32);
  EXPECT_EQ(contacts[1]["decision"], "added");
}

TEST_F(AddressBookImport, ValuesThatNeedEscapesOrNoStandardFormComeBackUnchanged) {
  // Row id 2 (position 0), Zbyszek Wójcik, given values a card must escape,
  // a birthday that is no date, and a note long enough to be folded.
  const std::string note = "Brat taty; imieniny 17 marca, urodziny – nie wiadomo.\r\n" +
                           std::string("Zażółć gęślą jaźń. ") + "Zażółć gęślą jaźń. Zażółć gęślą jaźń.";
  // The second argument is the column's id. The card lines expected below show where each goes: 8
  // to FN, 9 to CATEGORIES, 5 to NICKNAME, and 12 to the birthday. The values hold the characters
  // that vCard escapes: semicolon, comma, backslash and a line break.
  tool_test::EditTable(dir_.File("p/cnt.dtb"), kKey, [&](DataTable& table) {
    table.SetText(0, 8, W("Wójcik; Zbyszek \\ (brat)").c_str());
    table.SetText(0, 9, W("Rodzina, bliska").c_str());
    table.SetText(0, 12, W("17 marca").c_str());
    table.SetText(0, 5, W("Zbych,Zbyszek").c_str());
    table.SetText(0, 10, W(note).c_str());
  });
  // Taken after the edit, since the round trip must give back the edited table and not the sample.
  const std::string before = ReadFile(dir_.File("p/cnt.dtb"));
  const struct {
    const char* version;
    std::vector<std::string> lines;  // lines of the card, typed
  } cases[] = {
      {"3.0",
       {"FN:Wójcik\\; Zbyszek \\\\ (brat)\r\n", "CATEGORIES:Rodzina\\, bliska\r\n", "NICKNAME:Zbych\\,Zbyszek\r\n",
        "X-WENDAX-COLUMN;X-NAME=Birthday:17 marca\r\n"}},
      {"4.0", {"FN:Wójcik\\; Zbyszek \\\\ (brat)\r\n", "X-WENDAX-COLUMN;X-NAME=Birthday:17 marca\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const std::string file = dir_.File(std::string("cards-") + c.version + ".vcf");
    const RunResult exported = RunTool({"export", "contacts", "--profile", dir_.File("p"), "--format", "vcard",
                                        "--vcard-version", c.version, "--select", "2", "-o", file});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string card = ReadFile(file);
    for (const std::string& line : c.lines) EXPECT_NE(card.find(line), std::string::npos) << line << card;
    // "17 marca" is no date, so writing it as BDAY would make a card that other programs misread.
    // It travels as X-WENDAX-COLUMN instead and comes back letter for letter.
    EXPECT_EQ(card.find("BDAY"), std::string::npos) << card;
    // A real import, not a dry run. Any escape, fold or line break that did not survive would show
    // up as an update here and as changed bytes below.
    const RunResult back = RunTool({"import", file, "--profile", dir_.File("p"), "--yes"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("contacts: 0 updated, 1 unchanged, 0 added"), std::string::npos) << back.out;
    EXPECT_EQ(ReadFile(dir_.File("p/cnt.dtb")), before);
  }
}

TEST_F(AddressBookImport, AColumnWhoseNameHoldsMarkupCharactersComesBackFromCardsAndCsv) {
  // A column that another plug-in of the messenger added, named as its
  // author pleased (a card's parameter cannot hold a double quote); Zbyszek
  // Wójcik's value in it comes in through CSV, and the profile's own export
  // of him, as cards and as CSV, comes back unchanged.
  const struct {
    std::string format;
    std::string column;  // the column's name
    std::string header;  // the CSV header that names it
  } cases[] = {
      {"csv", "Sms&Gate <\"bramka\">", "\"Sms&Gate <\"\"bramka\"\">\""},
      {"vcard", "Sms&Gate <bramka> & co", "Sms&Gate <bramka> & co"},
  };
  // The CSV name holds double quotes, which the header writes doubled inside a quoted field. The
  // vCard name has none, because it must fit into the X-NAME parameter.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    tool_test::EditTable(dir_.File("p/cnt.dtb"), kKey, [&c](DataTable& table) {
      // Column 41 is added to the descriptor alone. The rows have no value in it until the CSV
      // import below sets one for the contact with the identity 1 and 104235.
      table.Descriptor().SetColumn(41, COL_TEXT, 0, c.column.c_str());
    });
    WriteFile(dir_.File("bramka.csv"), "Net,UID," + c.header + "\r\n1,104235,Bramka: 600 & 601 <płatne>\r\n");
    const RunResult set = RunTool({"-q", "import", dir_.File("bramka.csv"), "--profile", dir_.File("p"), "--yes"});
    ASSERT_EQ(set.status, 0) << set.err;
    const TableSnapshot stored = tool_test::LoadTable(dir_.File("p/cnt.dtb"), kKey);
    // Checked before any export: if the first import had lost the value, the round trip would
    // compare nothing with nothing and pass. The index is looked up because cells are stored by
    // position, not by column id.
    ASSERT_EQ(stored.rows[0].cells[static_cast<size_t>(stored.ColumnIndex(41))], W("Bramka: 600 & 601 <płatne>"));
    const std::string before = ReadFile(dir_.File("p/cnt.dtb"));
    // The blank and the Polish letter in the file name are on purpose, so that the path has to
    // pass through the tool's arguments undamaged.
    const std::string file = dir_.File("kontakty Łucji." + c.format);
    const RunResult exported = RunTool({"export", "contacts", "--profile", dir_.File("p"), "--select", "2", "--format",
                                        c.format, "-o", file});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Neither format gives a meaning to &, < or >, so the value must stand in the file as typed,
    // without entities.
    EXPECT_NE(ReadFile(file).find("Bramka: 600 & 601 <płatne>"), std::string::npos) << ReadFile(file);
    const RunResult back = RunTool({"import", file, "--profile", dir_.File("p"), "--yes"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("contacts: 0 updated, 1 unchanged, 0 added"), std::string::npos) << back.out;
    EXPECT_EQ(ReadFile(dir_.File("p/cnt.dtb")), before);
  }
}

TEST_F(AddressBookImport, ScrambledColumnsFollowTheRulesOfTheDocument) {
  // A contacts table with a password column, scrambled in the file; the
  // first contact's password comes in through CSV, with the key.
  tool_test::EditTable(dir_.File("p/cnt.dtb"), kKey, [](DataTable& table) {
    // The flag makes the table keep this column's values scrambled in the file, while loading with
    // the key gives them back in the clear.
    table.Descriptor().SetColumn(40, COL_TEXT | COLF_SCRAMBLED, 0, "Pass");
  });
  WriteFile(dir_.File("pass.csv"), "Net,UID,Pass\r\n1,104235,tajne hasło\r\n");
  const RunResult set = RunTool({"-q", "import", dir_.File("pass.csv"), "--profile", dir_.File("p"), "--yes",
                                 "--scramble-key", kKey});
  ASSERT_EQ(set.status, 0) << set.err;
  const TableSnapshot stored = tool_test::LoadTable(dir_.File("p/cnt.dtb"), kKey);
  ASSERT_EQ(stored.rows[0].cells[static_cast<size_t>(stored.ColumnIndex(40))], W("tajne hasło"));
  // The raw file must not contain the password. Together with the check above, this shows that it
  // was stored, and stored scrambled.
  EXPECT_EQ(ReadFile(dir_.File("p/cnt.dtb")).find(W("tajne hasło")), std::string::npos);
  const std::string before = ReadFile(dir_.File("p/cnt.dtb"));
  const struct {
    const char* format;
    std::vector<std::string> more;
    bool inTheClear;
    // Expected on stderr. An empty string is found in any text, so the cases with
    // --without-secrets check nothing there.
    const char* says;
  } cases[] = {
      {"vcard", {"--scramble-key", kKey}, true, "holds 1 value of scrambled columns (Pass) in the clear"},
      {"csv", {"--scramble-key", kKey}, true, "holds 1 value of scrambled columns (Pass) in the clear"},
      {"vcard", {"--scramble-key", kKey, "--without-secrets"}, false, ""},
      {"csv", {"--scramble-key", kKey, "--without-secrets"}, false, ""},
      {"vcard", {}, false, "left out 1 scrambled column (Pass): no scramble key was given"},
      {"csv", {}, false, "left out 1 scrambled column (Pass): no scramble key was given"},
  };
  // Files that others may read are there before the exports: a file with
  // passwords in the clear takes their place readable by its owner alone.
  for (const char* format : {"vcard", "csv"}) {
    WriteFile(dir_.File(std::string("out.") + format), "an earlier file\r\n");
#ifndef _WIN32
    // Sets the mode outright, because what a newly written file gets depends on the umask. With
    // 0644 in place, the check for 0600 below proves that the export does not inherit the mode of
    // the file it replaces.
    ASSERT_EQ(chmod(dir_.File(std::string("out.") + format).c_str(), 0644), 0);
#endif
  }
  for (const auto& c : cases) {
    const std::string file = dir_.File(std::string("out.") + c.format);
    std::vector<std::string> args = {"export", "contacts", "--profile", dir_.File("p"), "--format", c.format, "-o",
                                     file};
    args.insert(args.end(), c.more.begin(), c.more.end());
    // The number of extra options, 2, 3 or 0, tells the three cases of one format apart in a
    // failure.
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.more.size()));
    const RunResult run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    const std::string written = ReadFile(file);
    EXPECT_EQ(written.find("tajne hasło") != std::string::npos, c.inTheClear);
    // Without the secrets the column's name is gone as well, not just its value. An empty Pass
    // column left in the file could otherwise be read back as a value to set.
    EXPECT_EQ(written.find("Pass") != std::string::npos, c.inTheClear);
    // The checks below are for files that hold the password: their permissions, and that they
    // bring the same value back.
    if (!c.inTheClear) continue;
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits; 0600 is reading and writing for
    // the owner and nothing for others.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
#endif
    // Imported back with the key, the password is what it was.
    const RunResult back =
        RunTool({"import", file, "--profile", dir_.File("p"), "--yes", "--scramble-key", kKey});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("nothing changes"), std::string::npos) << back.out;
    // Byte equality also shows that an import with nothing to change does not leave the scrambled
    // column written in a different way.
    EXPECT_EQ(ReadFile(dir_.File("p/cnt.dtb")), before);
  }
}

}  // namespace
}  // namespace wendax
