// CSV as real programs write it, through the program as a user runs it: the
// headers of Google Contacts (both generations), Outlook (in English and in
// Polish) and Thunderbird, Excel's Polish CSV, files that are not UTF-8 with
// and without --charset; exports that a spreadsheet never runs, with a byte
// order mark, or refused for bytes without a character. Every file is
// written here as those programs write it, and every expected value typed
// as a person reads it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program_runner.h"
#include "support/readable_text.h"
#include "tools/tool_test_support.h"

namespace wendax {

namespace {

using program_test::Program;
using program_test::ProgramResult;
using tool_test::ReadFile;
using tool_test::WriteFile;

// Used for both sides of the tests: Run hands it to the program, and EditTable gets it when a test
// changes a table directly. The two have to agree, or the program could not read what the test has
// stored.
const std::string kKey = "wendax-sample-16";

// Outlook's 92 columns in English, as its export to CSV writes them.
const std::string kOutlookHeader =
    "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\",\"Department\",\"Job Title\","
    "\"Business Street\",\"Business Street 2\",\"Business Street 3\",\"Business City\",\"Business State\","
    "\"Business Postal Code\",\"Business Country/Region\",\"Home Street\",\"Home Street 2\",\"Home Street 3\","
    "\"Home City\",\"Home State\",\"Home Postal Code\",\"Home Country/Region\",\"Other Street\",\"Other Street 2\","
    "\"Other Street 3\",\"Other City\",\"Other State\",\"Other Postal Code\",\"Other Country/Region\","
    "\"Assistant's Phone\",\"Business Fax\",\"Business Phone\",\"Business Phone 2\",\"Callback\",\"Car Phone\","
    "\"Company Main Phone\",\"Home Fax\",\"Home Phone\",\"Home Phone 2\",\"ISDN\",\"Mobile Phone\",\"Other Fax\","
    "\"Other Phone\",\"Pager\",\"Primary Phone\",\"Radio Phone\",\"TTY/TDD Phone\",\"Telex\",\"Account\","
    "\"Anniversary\",\"Assistant's Name\",\"Billing Information\",\"Birthday\",\"Business Address PO Box\","
    "\"Categories\",\"Children\",\"Directory Server\",\"E-mail Address\",\"E-mail Type\",\"E-mail Display Name\","
    "\"E-mail 2 Address\",\"E-mail 2 Type\",\"E-mail 2 Display Name\",\"E-mail 3 Address\",\"E-mail 3 Type\","
    "\"E-mail 3 Display Name\",\"Gender\",\"Government ID Number\",\"Hobby\",\"Home Address PO Box\",\"Initials\","
    "\"Internet Free Busy\",\"Keywords\",\"Language\",\"Location\",\"Manager's Name\",\"Mileage\",\"Notes\","
    "\"Office Location\",\"Organizational ID Number\",\"Other Address PO Box\",\"Priority\",\"Private\","
    "\"Profession\",\"Referred By\",\"Sensitivity\",\"Spouse\",\"User 1\",\"User 2\",\"User 3\",\"User 4\","
    "\"Web Page\"\r\n";

// One record of Outlook's English layout: every field quoted, the given ones
// at their columns, the others as Outlook leaves them.
std::string OutlookRecord(const std::map<std::string, std::string>& given) {
  // The column names are taken from the header string itself, so a record has as many fields as
  // the header and in the same order. The loop is a small CSV reader: a quote switches between
  // inside and outside, and only characters inside are collected.
  std::vector<std::string> names;
  std::string name;
  bool quoted = false;
  for (char c : kOutlookHeader) {
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      // Tested before the comma, so a comma inside quotes would stay part of a name. Doubled
      // quotes are not understood here; the header must not contain any.
      name += c;
    } else if (c == ',' || c == '\r') {
      // The carriage return closes the last name, "Web Page", which has no comma after it. The
      // line feed that follows matches no branch and is dropped, so no empty name is added at the
      // end.
      names.push_back(name);
      name.clear();
    }
  }
  // Values for columns that are filled even when the contact has nothing there. They put text such
  // as "0/0/00" into the file, which the import must not carry over as a birthday.
  const std::map<std::string, std::string> defaults = {
      {"Anniversary", "0/0/00"}, {"Birthday", "0/0/00"}, {"Gender", "Unspecified"}, {"Priority", "Normal"},
      {"Private", "False"},      {"Sensitivity", "Normal"}, {"E-mail Type", "SMTP"}};
  std::string record;
  for (size_t i = 0; i < names.size(); ++i) {
    // Looked up by the exact column name. A key in given that is no column of the header is never
    // asked for and drops out without an error, so check the spelling when adding a value.
    const auto value = given.find(names[i]);
    const auto fallback = defaults.find(names[i]);
    // A given value wins over the default, and a column with neither becomes an empty quoted
    // field. With no "Gender" given the field is "Unspecified"; with "Birthday" given as 3/15/1985
    // the "0/0/00" is not used.
    const std::string text = value != given.end() ? value->second : fallback != defaults.end() ? fallback->second : "";
    // Only the first field goes without a leading comma. The text is put between the quotes as it
    // is, bytes above 0x7F included, so a given value must not contain a quote itself.
    record += (i == 0 ? "\"" : ",\"") + text + "\"";
  }
  return record + "\r\n";
}

// Polish Outlook's header: the same columns in its translation (the ones
// read, and some of those around them).
const std::string kPolishOutlookHeader =
    "\"Tytuł\",\"Imię\",\"Drugie imię\",\"Nazwisko\",\"Sufiks\",\"Firma\",\"Dział\",\"Stanowisko\","
    "\"Miejscowość (służbowy)\",\"Ulica (dom)\",\"Miejscowość (dom)\",\"Kod pocztowy (dom)\",\"Faks służbowy\","
    "\"Telefon służbowy\",\"Telefon domowy\",\"Telefon komórkowy\",\"Pager\",\"Rocznica\",\"Urodziny\","
    "\"Kategorie\",\"Adres e-mail\",\"Typ e-mail\",\"Nazwa wyświetlana e-mail\",\"Płeć\",\"Notatki\","
    "\"Priorytet\",\"Prywatne\",\"Poufność\"\r\n";

// GoogleTest builds a new fixture object for each test, so each has its own dir_. Run starts the
// program in that directory, and File, Write and Sample resolve names under it, which is why a
// test can use the same short name, such as "k.csv", in the arguments and in its own file access.
class WendaxCsvBooks : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a missing program gives this one
  // message instead of a row of failed runs.
  void SetUp() override { ASSERT_FALSE(Program().empty()) << "WENDAX_PROGRAM names the program under test"; }

  // The status is left to the caller, since several tests expect a refusal. The input reaches the
  // program as its standard input, which the imports from "-" read.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return program_test::RunProgramIn(dir_.Path(), args, kKey, input);
  }

  // A fresh sample profile named name.
  void Sample(const std::string& name) {
    // Removing a directory that does not exist is no error, so this also works for the first use
    // of a name.
    std::filesystem::remove_all(dir_.File(name));
    const ProgramResult sample = Run({"sample", name});
    // An ASSERT leaves only the function it stands in. If the sample fails, the test is marked as
    // failed but the caller goes on with its next line.
    ASSERT_EQ(sample.status, 0) << sample.err;
  }

  // The values of the contact of row id of profile, by column, as `wendax
  // show --json` gives them.
  std::map<std::string, std::string> Shown(const std::string& profile, int id) {
    const ProgramResult shown =
        Run({"show", profile + "/cnt.dtb", "--json", "--rows", std::to_string(id), "--columns",
             "Display,Name,Surname,Nick,Cellphone,Email,City,Birthday,Info,Group"});
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a map. The check below then stops before output that may not be JSON
    // is parsed; the empty map makes the caller's comparison fail too.
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::map<std::string, std::string> values;
    if (shown.status != 0) return values;
    // Rows were narrowed to one id, so the contact is the first entry. If the row were absent,
    // indexing this temporary would create null values, the loop would find no cells, and the
    // result would be an empty map.
    const nlohmann::json cells = nlohmann::json::parse(shown.out)["rows"][0]["cells"];
    for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
      // Empty strings and values that are not strings are left out. An expected map therefore
      // names only the filled columns, and a column it omits is checked as well: text turning up
      // there adds a key and breaks the equality. In the case with the old Google header, for
      // example, no Nick and no City may appear.
      if (cell->is_string() && !cell->get<std::string>().empty()) values[cell.key()] = cell->get<std::string>();
    }
    return values;
  }

  std::string File(const std::string& name) const { return ReadFile(dir_.File(name)); }
  // Takes bytes and not text, so a case can hold any encoding, including sequences that are not
  // valid in it.
  void Write(const std::string& name, const std::string& bytes) const { WriteFile(dir_.File(name), bytes); }

  tool_test::ScratchDir dir_;
};

// ---- other programs' CSV in ------------------------------------------------------

TEST_F(WendaxCsvBooks, OtherProgramsCsvFillsTheContactsColumns) {
  // Two kinds of cases share this table. Those with row id 32 add a contact, so what is expected
  // comes from the file alone. Those with row id 3 or 4 update a contact of the sample, so the
  // expected values also include what the file does not mention, such as the surname in the
  // ISO-8859-2 case, whose file has only Display and City.
  const struct {
    const char* what;
    std::string file;
    // A hex escape in C++ takes in as many hex digits as follow it. That is why a plain d or c
    // after an escaped byte is itself written as \x64 or \x63: "\xF3d" would be read as one number
    // too large for a char. The ISO-8859-2 case uses 0xBC, 0xA6 and 0xB6 for ź, Ś and ś, which
    // Windows-1250 has at other places, so its City comes out right only if --charset is obeyed.
    std::string bytes;
    // Empty where the program has to find the encoding from the bytes. The English Outlook case
    // needs both options: é exists in Windows-1250 and is kept, while ñ does not and becomes n,
    // which is why Muñoz is expected as Munoz.
    std::vector<std::string> more;  // arguments after --yes
    int id;                         // the row the contact lands in (the sample ends at 31)
    // Compared as a whole with what Shown returns. Dates show the conversions: 3/15/1985 in the
    // English file and 15.03.1985 in the Polish one both become 1985-03-15, and Thunderbird's
    // month 7 and day 21 without a year become --07-21. Thunderbird's empty Notes leave the stored
    // Info in place. The line feed inside Google's quoted note comes back as a carriage return and
    // line feed.
    std::map<std::string, std::string> values;
    // Mostly what the import could not carry, so that nothing is lost silently: a fax number does
    // not fill Cellphone, and of "+48 600 100 200 ::: +48 600 100 201" the second number is
    // reported. The lines are searched for one by one, so their order is not checked and further
    // lines in the report do not fail the case.
    std::vector<std::string> said;  // in the report, each
  } cases[] = {
      {"Google Contacts, today's header", "google.csv",
       "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,Name Prefix,"
       "Name Suffix,Nickname,File As,Organization Name,Organization Title,Organization Department,Birthday,Notes,"
       "Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,E-mail 2 - Label,E-mail 2 - Value,Phone 1 - Label,"
       "Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - Street,"
       "Address 1 - City,Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,"
       "Address 1 - Extended Address\r\n"
       "Jan,Maria,Nowak,,,,,,Janek,,Wodociągi,,,--03-15,\"Sąsiad z góry.\nMa klucze.\",,"
       "* myContacts ::: Sąsiedzi ::: * starred,* Home,jan.nowak@example.pl,Work,jan@wodociagi.example.pl,"
       "Home Fax,22 630 00 01,Mobile,+48 600 100 200 ::: +48 600 100 201,Home,\"ul. Długa 5\nToruń\",ul. Długa 5,"
       "Toruń,,,87-100,Polska,\r\n",
       {},
       32,
       {{"Display", "Jan Nowak"}, {"Name", "Jan"}, {"Surname", "Nowak"}, {"Nick", "Janek"},
        {"Cellphone", "+48 600 100 200"}, {"Email", "jan.nowak@example.pl"}, {"City", "Toruń"},
        {"Birthday", "--03-15"}, {"Info", "Sąsiad z góry.\r\nMa klucze."}, {"Group", "Sąsiedzi"}},
       {"note: google.csv is a CSV export of Google Contacts",
        "Middle Name \"Maria\"",
        "Phone 1 - Value \"22 630 00 01\" (Home Fax: only a mobile phone fills Cellphone)",
        "Phone 2 - Value \"+48 600 100 201\" (only the first is carried)"}},
      {"Google Contacts, the old header", "gmail.csv",
       "Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Additional Name Yomi,"
       "Family Name Yomi,Name Prefix,Name Suffix,Initials,Nickname,Short Name,Maiden Name,Birthday,Gender,Location,"
       "Billing Information,Directory Server,Mileage,Occupation,Hobby,Sensitivity,Priority,Subject,Notes,"
       "Group Membership,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,"
       "Phone 2 - Value\r\n"
       "Ciocia Ela,Elżbieta,,Kowalska,,,,,,,,,,,1958-06-30,,,,,,,,,,,,* Family ::: * myContacts,* ,"
       "ela.k@example.pl,Pager,601 000 000,* Mobile,602 000 000\r\n",
       {},
       32,
       {{"Display", "Ciocia Ela"}, {"Name", "Elżbieta"}, {"Surname", "Kowalska"}, {"Cellphone", "602 000 000"},
        {"Email", "ela.k@example.pl"}, {"Birthday", "1958-06-30"}, {"Group", "Family"}},
       {"Phone 1 - Value \"601 000 000\" (Pager: only a mobile phone fills Cellphone)"}},
      {"Outlook in English, Windows-1252 as its ANSI export", "outlook.csv",
       kOutlookHeader + OutlookRecord({{"First Name", "Jos\xE9"},
                                       {"Last Name", "Mu\xF1oz"},
                                       {"Company", "Acme"},
                                       {"Business City", "Madrid"},
                                       {"Home City", "Toledo"},
                                       {"Business Fax", "+34 91 000 00 01"},
                                       {"Pager", "+34 91 000 00 02"},
                                       {"Mobile Phone", "+34 600 000 003"},
                                       {"Birthday", "3/15/1985"},
                                       {"Categories", "Klienci;VIP"},
                                       {"E-mail Address", "jose@example.es"},
                                       {"E-mail Display Name", "Jos\xE9 Mu\xF1oz (jose@example.es)"}}),
       {"--charset", "Windows-1252", "--replace-unmappable"},
       32,
       {{"Display", "José Munoz"}, {"Name", "José"}, {"Surname", "Munoz"}, {"Cellphone", "+34 600 000 003"},
        {"Email", "jose@example.es"}, {"City", "Toledo"}, {"Birthday", "1985-03-15"}, {"Group", "Klienci"}},
       {"note: outlook.csv is read as Windows-1252 (--charset)", "Business Fax \"+34 91 000 00 01\"",
        "Pager \"+34 91 000 00 02\"", "Categories \"VIP\" (only the first is carried)",
        "Business City \"Madrid\" (only the first is carried)",
        "replaced \"ñ\" (U+00F1) in the column Last Name by \"n\""}},
      {"Outlook in Polish, in Windows-1250 without --charset", "outlook-pl.csv",
       W(kPolishOutlookHeader +
         "\"\",\"Łucja\",\"\",\"Świątek\",\"\",\"\",\"\",\"\",\"\",\"\",\"Łódź\",\"90-001\",\"42 000 00 09\","
           "\"\",\"42 000 00 08\",\"503 111 222\",\"\",\"0\",\"15.03.1985\",\"Rodzina\",\"lucja@example.pl\","
           "\"SMTP\",\"Łucja Świątek (lucja@example.pl)\",\"Nieokreślona\",\"Ciocia.\",\"Normalny\",\"Fałsz\","
         "\"Normalna\"\r\n"),
       {},
       32,
       {{"Display", "Łucja Świątek"}, {"Name", "Łucja"}, {"Surname", "Świątek"}, {"Cellphone", "503 111 222"},
        {"Email", "lucja@example.pl"}, {"City", "Łódź"}, {"Birthday", "1985-03-15"}, {"Info", "Ciocia."},
        {"Group", "Rodzina"}},
       {"note: outlook-pl.csv is not UTF-8: it is read as Windows-1250, the messenger's code page",
        "Faks służbowy \"42 000 00 09\"", "Telefon domowy \"42 000 00 08\""}},
      {"Thunderbird, its trailing comma", "thunderbird.csv",
       "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
       "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,"
       "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,"
       "Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,"
       "Custom 2,Custom 3,Custom 4,Notes,\r\n"
       "Łukasz,Żółkiewski,Łukasz Żółkiewski,Łuki,lukasz@example.com,,,,,22 000 00 00,22 000 00 01,"
       "698 117 421,,,Gdynia,,,,,,,,,,,,,,,,7,21,,,,,,\r\n",
       {},
       4,
       {{"Display", "Łukasz Żółkiewski"}, {"Name", "Łukasz"}, {"Surname", "Żółkiewski"}, {"Nick", "Łuki"},
        {"Cellphone", "698 117 421"}, {"Email", "lukasz@example.com"}, {"City", "Gdynia"}, {"Birthday", "--07-21"},
        {"Info", "Gra na gitarze basowej.\r\nMa psa – owczarka \"Burek\"."}, {"Group", "Znajomi"}},
       {"Fax Number \"22 000 00 00\"", "Pager Number \"22 000 00 01\""}},
      {"Excel's Polish CSV: semicolons, Windows-1250", "arkusz.csv",
       W("id;Net;UID;Display;City;Info\r\n4;1;338412;Łukasz Żółkiewski;Gdynia;\"Ma psa; owczarka.\"\r\n"),
       {},
       4,
       {{"Display", "Łukasz Żółkiewski"}, {"Name", "Łukasz"}, {"Surname", "Żółkiewski"}, {"Nick", "Łuki"},
        {"Cellphone", "698 117 420"}, {"Email", "lukasz.zolkiewski@example.com"}, {"City", "Gdynia"},
        {"Birthday", "1990-07-21"}, {"Info", "Ma psa; owczarka."}, {"Group", "Znajomi"}},
       {"note: arkusz.csv is not UTF-8: it is read as Windows-1250"}},
      {"ISO-8859-2 as --charset says", "latin2.csv",
       "Display,City\r\nGosia Kowalczyk,\xA3\xF3\x64\xBC \xA6r\xF3\x64mie\xB6\x63ie\r\n",
       {"--charset", "iso-8859-2"},
       3,
       {{"Display", "Gosia Kowalczyk"}, {"Name", "Małgorzata"}, {"Surname", "Kowalczyk"}, {"Nick", "Gosia"},
        {"Cellphone", "+48 512 908 331"}, {"Email", "gosia.k@example.pl"}, {"City", "Łódź Śródmieście"},
        {"Birthday", "1984-11-02"}, {"Info", "Dział kadr, pokój 214.\r\nDzwonić po 10:00."}, {"Group", "Praca"}},
       {"note: latin2.csv is read as ISO-8859-2 (--charset)"}},
  };
  // Numbers the profiles p1 to p7, one for each case. A contact added by an earlier case would
  // otherwise take row id 32 before the next one.
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string profile = "p" + std::to_string(++number);
    Sample(profile);
    Write(c.file, c.bytes);
    std::vector<std::string> args = {"import", c.file, "--profile", profile, "--yes"};
    // Appended last, so the options of a case follow the arguments common to them.
    args.insert(args.end(), c.more.begin(), c.more.end());
    const ProgramResult result = Run(args);
    // A failed import ends the whole test, later cases included, as there would be no result to
    // examine. The checks after it are EXPECTs, so one case can show several differences at once.
    ASSERT_EQ(result.status, 0) << result.err;
    for (const std::string& line : c.said) EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    // Read back through a second run of the program, so this checks what was stored and not merely
    // what the import reported.
    EXPECT_EQ(Shown(profile, c.id), c.values);
  }
}

TEST_F(WendaxCsvBooks, AFileIsToldApartWithoutFormatAndItsCharsetSaysItsBytes) {
  Sample("p");
  // The runs in this test are dry runs or refusals, so a single profile serves them all. These
  // bytes are compared once more at the end to show that none of the runs wrote to the table.
  const std::string before = File("p/cnt.dtb");
  // Excel's Polish CSV, piped: CSV by its content, Windows-1250 by its bytes.
  const std::string excel = W("id;Net;UID;Display;City\r\n4;1;338412;Łukasz Żółkiewski;Gdynia\r\n");
  const ProgramResult piped = Run({"import", "-", "--profile", "p", "--dry-run"}, excel);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_NE(piped.out.find("note: standard input is not UTF-8: it is read as Windows-1250, the messenger's code page "
                           "(--charset NAME reads another)\n"),
            std::string::npos)
      << piped.out;
  // The old value comes from the sample's row id 4, so this line also shows that the piped record
  // was matched to that contact.
  EXPECT_NE(piped.out.find("      City: \"Gdańsk\" -> \"Gdynia\"\n"), std::string::npos) << piped.out;
  // The same bytes said to be ISO-8859-2, whose letters of this name sit
  // where Windows-1250 has them.
  const ProgramResult latin = Run({"import", "-", "--profile", "p", "--dry-run", "--charset", "ISO-8859-2",
                                   "--format", "csv"},
                                  excel);
  // Since the name decodes alike in both character sets, only the note checked next tells which of
  // them was used.
  EXPECT_EQ(latin.status, 0) << latin.err;
  EXPECT_NE(latin.out.find("note: standard input is read as ISO-8859-2 (--charset)\n"), std::string::npos)
      << latin.out;
  // Notepad's "Unicode": its mark says UTF-16, named or not.
  const std::string unicode = Utf16WithMark("id,Net,UID,City\r\n4,1,338412,Gdynia\r\n");
  // The first round leaves the encoding to the mark, the second names UTF-16 as well. Both must
  // give the same note and the same change.
  for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--charset", "UTF-16"}}) {
    std::vector<std::string> args = {"import", "-", "--profile", "p", "--dry-run", "--format", "csv"};
    args.insert(args.end(), more.begin(), more.end());
    const ProgramResult marked = Run(args, unicode);
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_NE(marked.out.find("note: standard input is read as UTF-16, as its byte order mark says"),
              std::string::npos)
        << marked.out;
    EXPECT_NE(marked.out.find("      City: \"Gdańsk\" -> \"Gdynia\"\n"), std::string::npos) << marked.out;
  }
  // A UTF-8 mark decides over a --charset that says otherwise.
  const ProgramResult utf8 = Run({"import", "-", "--profile", "p", "--dry-run", "--charset", "cp1250"},
                                 "\uFEFFid,Net,UID,City\r\n4,1,338412,Łódź\r\n");
  EXPECT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_NE(utf8.out.find("note: standard input is read as UTF-8, as its byte order mark says (--charset cp1250 is "
                          "not used)\n"),
            std::string::npos)
      << utf8.out;
  // Proof that the mark was obeyed and not just mentioned: Ł, ó and ź are two bytes each in UTF-8,
  // and reading them as cp1250 would give two characters for each letter.
  EXPECT_NE(utf8.out.find("      City: \"Gdańsk\" -> \"Łódź\"\n"), std::string::npos) << utf8.out;

  // The cases fall into two groups by exit status. Files whose content cannot be imported end with
  // 1: a byte without a character, invalid UTF-8, an unusable header. Options that are unknown or
  // do not fit the format end with 2. The last two cases differ in their header: one has no known
  // column and is refused as a whole, the other has id and Display, so only the names that do not
  // belong are listed.
  const struct {
    std::vector<std::string> args;
    std::string bytes;
    int status;
    std::string err;
  } refused[] = {
      {{"--charset", "Windows-1250"}, "Display,City\r\nGosia Kowalczyk,\x81\r\n", 1,
       "wendax: cannot import k.csv: as CSV in Windows-1250, line 2 holds the byte 0x81, which is no character of "
       "Windows-1250; nothing changed\n"},
      {{"--charset", "KOI-Klingon"}, "Display\r\nx\r\n", 2, "--charset: the character set \"KOI-Klingon\" is unknown"},
      {{"--charset", "UTF-8"}, "Display\r\n\xB3\x61\r\n", 1,
       "wendax: cannot import k.csv: as CSV in UTF-8, line 2 is not UTF-8; nothing changed\n"},
      {{"--format", "xml", "--charset", "Windows-1250"}, "<?xml version=\"1.0\"?>\r\n", 2,
       "--charset applies to cards and CSV only"},
      {{"--format", "vcard", "--charset", "UTF-16LE"}, "BEGIN:VCARD\r\n", 2, "a file of cards is read as UTF-16"},
      {{}, "Imię i nazwisko,Telefon,Uwagi\r\nJan Nowak,600 100 200,\r\n", 1,
       "wendax: cannot import k.csv: as CSV, its header is neither the contacts table's column names nor that of "
       "Google Contacts, Outlook or Thunderbird: wendax cannot place \"Imię i nazwisko\", \"Telefon\", \"Uwagi\"; "
       "nothing changed\n"},
      {{}, "id,Display,Cellphon,Uwagi\r\n3,Gosia Kowalczyk,600 100 200,\r\n", 1,
       "wendax: cannot import k.csv: as CSV, its header names \"Cellphon\", \"Uwagi\", which are no stored columns "
       "of the contacts table; nothing changed\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.err);
    // The same name is used for each case because the expected messages contain "k.csv".
    Write("k.csv", c.bytes);
    std::vector<std::string> args = {"import", "k.csv", "--profile", "p", "--dry-run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = Run(args);
    // Not an ASSERT, so one wrong refusal does not hide the cases after it.
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
  // Covers the accepted dry runs above as well as the refusals.
  EXPECT_EQ(File("p/cnt.dtb"), before);
}

// ---- CSV out -------------------------------------------------------------------

TEST_F(WendaxCsvBooks, FormulasAreWrittenAsTextAndComeBackAsTheyWere) {
  Sample("p");
  // Gosia Kowalczyk (row id 3) given values a spreadsheet would run.
  tool_test::EditTable(dir_.File("p/cnt.dtb"), kKey, [](DataTable& table) {
    // The first number is the position in the table and not the row id: position 1 holds row id 3.
    // The second is the column, counted from 0, so column 8 is the ninth field of the line
    // expected below. This value also holds commas and quotes, which brings in CSV quoting on top
    // of the protection.
    table.SetText(1, 8, W("=HYPERLINK(\"http://example.com\",\"klik\")").c_str());
    table.SetText(1, 5, W("@gosia").c_str());
    // Already starts with an apostrophe. The export has to add another one, giving ''=to nie
    // formuła; if it wrote the value as it is, the import would take the stored apostrophe for
    // protection and remove it.
    table.SetText(1, 10, W("'=to nie formuła").c_str());
    table.SetText(1, 9, W("-Praca").c_str());
    // The tab comes before the first visible character, and the field is protected like those that
    // begin with a sign.
    table.SetText(1, 11, W("\tŁódź").c_str());
  });
  // Taken after the edit, because the state to return to is the one with the formulas in it.
  const std::string before = File("p/cnt.dtb");
  // The added apostrophe goes inside the quotes of the HYPERLINK field, whose own quotes are
  // doubled. The phone number gets one too, although the test did not touch it, because it begins
  // with a plus sign.
  const std::string line =
      "3,1,220871,Małgorzata,Kowalczyk,'@gosia,'+48 512 908 331,gosia.k@example.pl,"
      "\"'=HYPERLINK(\"\"http://example.com\"\",\"\"klik\"\")\",'-Praca,''=to nie formuła,'\tŁódź,1984-11-02,1,"
      "1765623100000,\r\n";
  // Two commands write CSV, show and export, and both are held to the same line.
  const ProgramResult shown = Run({"show", "p/cnt.dtb", "--csv", "--rows", "3"});
  EXPECT_NE(shown.out.find(line), std::string::npos) << shown.out;
  ASSERT_EQ(Run({"export", "contacts", "--profile", "p", "-o", "k.csv"}).status, 0);
  EXPECT_NE(File("k.csv").find(line), std::string::npos) << File("k.csv");
  // Back in, nothing changes: the protection is read back.
  const ProgramResult back = Run({"import", "k.csv", "--profile", "p", "--yes"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find("contacts: 0 updated, 30 unchanged, 0 added"), std::string::npos) << back.out;
  EXPECT_EQ(File("p/cnt.dtb"), before);
}

TEST_F(WendaxCsvBooks, ByteOrderMarkForExcelAndBytesWithoutACharacterRefused) {
  Sample("p");
  ASSERT_EQ(Run({"export", "contacts", "--profile", "p", "--format", "csv", "--bom", "-o", "k.csv"}).status, 0);
  // Three bytes of the mark and then "id,": the header has to follow the mark directly, with
  // nothing between them.
  EXPECT_EQ(File("k.csv").substr(0, 6), "\xEF\xBB\xBFid,");
  // The mark must not become part of the first column name, or the header would no longer have an
  // id column to match the contacts by.
  const ProgramResult back = Run({"import", "k.csv", "--profile", "p", "--dry-run", "--summary"});
  EXPECT_NE(back.out.find("contacts: 0 updated, 30 unchanged, 0 added"), std::string::npos) << back.out << back.err;
  const ProgramResult cards = Run({"export", "contacts", "--profile", "p", "--format", "vcard", "--bom"});
  // Status 2, as for the other options that do not fit the chosen format.
  EXPECT_EQ(cards.status, 2);
  EXPECT_NE(cards.err.find("--bom applies to --format csv only"), std::string::npos) << cards.err;

  // Windows-1250 leaves 81, 83, 88, 90 and 98 without a character.
  tool_test::EditTable(dir_.File("p/cnt.dtb"), kKey, [](DataTable& table) {
    // Two contacts and two columns are damaged, each with a different byte, so that the message
    // has to list more than the first one it meets. Position 1 is row id 3 and position 2 is row
    // id 4.
    table.SetText(1, 10, (W("Dział kadr") + "\x81").c_str());
    table.SetText(2, 11, (W("Gda") + "\x98" + W("sk")).c_str());
  });
  const ProgramResult refused = Run({"export", "contacts", "--profile", "p", "-o", "z.csv"});
  EXPECT_EQ(refused.status, 1);
  // Compared in full, unlike the other messages here, so nothing else may appear in the error
  // output. It names the row id, the contact, the column and the byte, which is what a user needs
  // to find the value.
  EXPECT_EQ(refused.err,
            "wendax: cannot export to z.csv: these values hold a byte that Windows-1250 leaves without a character, "
            "so no UTF-8 file can carry them: row id 3 \"Gosia Kowalczyk\", column Info (the byte 0x81); row id 4 "
            "\"Łukasz Żółkiewski\", column City (the byte 0x98); correct them in the messenger (or leave those "
            "contacts out with --select); nothing written\n");
  // The refusal must not leave an empty or half-written file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("z.csv")));
}

TEST_F(WendaxCsvBooks, TheGoogleLayoutComesBackAsItWent) {
  Sample("p");
  const std::string before = File("p/cnt.dtb");
  ASSERT_EQ(Run({"export", "contacts", "--profile", "p", "--csv-layout", "google", "-o", "google.csv"}).status, 0);
  // Neither the format nor the layout is named, so the import has to recognise the header that the
  // program itself has written.
  const ProgramResult back = Run({"import", "google.csv", "--profile", "p", "--dry-run", "--summary"});
  EXPECT_EQ(back.status, 0) << back.err;
  // Unchanged for all 30 means that each contact was found again in the table and that no
  // difference was seen in it; a contact not recognised would be counted as added.
  EXPECT_NE(back.out.find("contacts: 0 updated, 30 unchanged, 0 added"), std::string::npos) << back.out;
  EXPECT_EQ(File("p/cnt.dtb"), before);
}

}  // namespace

}  // namespace wendax
