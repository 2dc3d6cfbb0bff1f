// Cards as address books write them, through the wendax program as a user
// runs it: one card one person, a card that sets only what it carries, the
// files of phones and desktop programs read card by card, birthdays without
// a year and phones by type, both ways. Every fixture is written here in the
// shape the named program gives its cards; every expected value is typed as
// a person reads the contact.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "support/readable_text.h"
#include "tools/tool_test_support.h"

namespace wendax {

namespace {

using program_test::Program;
using program_test::ProgramResult;
using program_test::ProgramRun;
using program_test::RunProgram;
using tool_test::ReadFile;
using tool_test::WriteFile;

const std::string kKey = "wendax-sample-16";
const std::string kQuestion = "Import? [t/y = yes, N = no] ";

// A 3.0 card of lines (each ending in CR LF).
std::string Card(const std::string& lines) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n"; }

class WendaxCards : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Program().empty()) << "WENDAX_PROGRAM names the program under test";
    const ProgramResult sample = Run({"sample", "profile"});
    ASSERT_EQ(sample.status, 0) << sample.err;
  }

  ProgramRun Command(const std::vector<std::string>& args) const {
    return program_test::ProgramCommand(dir_.Path(), args, kKey);
  }

  ProgramResult Run(const std::vector<std::string>& args) const { return RunProgram(Command(args)); }

  // Imports the cards (bytes) saved as name, answering yes; err holds all
  // the run told (the report, on standard output without a terminal, too).
  ProgramResult Import(const std::string& name, const std::string& bytes, std::vector<std::string> more = {}) const {
    WriteFile(dir_.File(name), bytes);
    std::vector<std::string> args = {"import", "--format", "vcard", name, "--profile", "profile", "--yes"};
    args.insert(args.end(), more.begin(), more.end());
    ProgramResult result = Run(args);
    result.err = result.out + result.err;
    return result;
  }

  // The contacts' columns as `show --csv` prints them (UTF-8, CR LF).
  std::string Contacts(const std::string& columns) const {
    const ProgramResult shown = Run({"show", "profile/cnt.dtb", "--csv", "--columns", columns});
    EXPECT_EQ(shown.status, 0) << shown.err;
    return shown.out;
  }

  // The row of the contact with row id, as `show --csv --rows` prints it
  // (without the header): "id,values...\r\n".
  std::string Row(int id, const std::string& columns) const {
    const ProgramResult shown =
        Run({"show", "profile/cnt.dtb", "--csv", "--columns", columns, "--rows", std::to_string(id)});
    EXPECT_EQ(shown.status, 0) << shown.err;
    return shown.out.substr(shown.out.find("\r\n") + 2);
  }

  // The cards of the contacts with row ids (e.g. "3,31") in version.
  std::string Export(const std::string& rows, const std::string& version) const {
    const ProgramResult exported = Run({"export", "contacts", "--profile", "profile", "--format", "vcard",
                                        "--vcard-version", version, "--select", rows, "-o", "out.vcf"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    return ReadFile(dir_.File("out.vcf"));
  }

  tool_test::ScratchDir dir_;
};

// The first line of text that starts with start, without its CR LF; "" for none.
std::string LineStarting(const std::string& text, const std::string& start) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    if (line.compare(0, start.size(), start) == 0) return line;
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return "";
}

// ---- one card, one person ---------------------------------------------------

TEST_F(WendaxCards, TwoCardsOfOneNameInOneFileAreTwoPeople) {
  // Two people called Anna, whom the profile does not know; and two cards of
  // the taxi the profile knows by its name (row id 31): the first is it.
  const std::string file = Card("FN:Anna\r\nTEL;TYPE=CELL:600 100 100\r\n") +
                           Card("FN:Anna\r\nEMAIL;TYPE=INTERNET:anna.druga@example.pl\r\n") +
                           Card("FN:Taxi Barbakan\r\nTEL;TYPE=CELL:19 666\r\n") +
                           Card("FN:Taxi Barbakan\r\nTEL;TYPE=CELL:19 777\r\n");
  const ProgramResult imported = Import("anny.vcf", file);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("card 2 \"Anna\" (line 6): an earlier card or row of this file went to the contact "
                              "of that name (row id 32): added as a new contact"),
            std::string::npos)
      << imported.err;
  EXPECT_NE(imported.err.find("card 4 \"Taxi Barbakan\" (line 16): an earlier card or row of this file went to the "
                              "contact of that name (row id 31): added as a new contact"),
            std::string::npos)
      << imported.err;
  const std::string after = Contacts("Display,Cellphone,Email");
  EXPECT_NE(after.find("31,Taxi Barbakan,19 666,\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("32,Anna,600 100 100,\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("33,Anna,,anna.druga@example.pl\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("34,Taxi Barbakan,19 777,\r\n"), std::string::npos) << after;
}

TEST_F(WendaxCards, TwoRowsOfOneNameInOneCsvFileAreTwoPeopleToo) {
  WriteFile(dir_.File("anny.csv"), "Display,Cellphone\r\nAnna,600 100 100\r\nAnna,600 200 200\r\n");
  const ProgramResult imported = Run({"import", "anny.csv", "--profile", "profile", "--yes"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::string after = Contacts("Display,Cellphone");
  EXPECT_NE(after.find("32,Anna,600 100 100\r\n33,Anna,600 200 200\r\n"), std::string::npos) << after;
}

TEST_F(WendaxCards, ANameWithReplacedCharactersNeverMatchesByNameAlone) {
  // Both names become "???? ????????" in Windows-1250: two people still.
  const std::string file = Card("FN:Іван Петренко\r\nTEL;TYPE=CELL:+380 50 111 22 33\r\n") +
                           Card("FN:Олег Бондарко\r\nTEL;TYPE=CELL:+380 67 444 55 66\r\n");
  const ProgramResult imported = Import("ukraina.vcf", file, {"--replace-unmappable"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("card 2 \"Олег Бондарко\" (line 6): its name had characters replaced, so it matches no "
                              "contact by that name: added as a new contact"),
            std::string::npos)
      << imported.err;
  const std::string after = Contacts("Display,Cellphone");
  EXPECT_NE(after.find("32,???? ????????,'+380 50 111 22 33\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("33,???? ????????,'+380 67 444 55 66\r\n"), std::string::npos) << after;

  // Nor in the next file: the same cards again are added, never merged.
  const ProgramResult again = Import("ukraina.vcf", file, {"--replace-unmappable", "--dry-run", "--summary"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("contacts: 0 updated, 0 unchanged, 2 added"), std::string::npos) << again.out;
}

TEST_F(WendaxCards, ACardKeepsItsUidAndFindsItsContactByItWhereAnotherProgramDroppedTheRest) {
  const std::string first = Export("3,31", "3.0");
  const std::string second = Export("3,31", "3.0");
  const std::string gosia = LineStarting(first, "UID:");
  ASSERT_EQ(gosia.size(), std::string("UID:urn:uuid:").size() + 36) << first;
  EXPECT_EQ(first, second);  // the same UIDs on every export
  const std::string taxi = LineStarting(first.substr(first.find("FN:Taxi")), "UID:");
  EXPECT_NE(taxi, gosia);

  // An address book that keeps UID but drops the X- properties, and whose
  // user renamed both: each still updates its contact.
  const std::string edited = Card("FN:Gosia z kadr\r\n" + gosia + "\r\nTEL;TYPE=CELL:+48 512 000 111\r\n") +
                             Card("FN:Taxi Barbakan nocne\r\n" + taxi + "\r\n");
  const ProgramResult imported = Import("z telefonu.vcf", edited);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("contacts: 2 updated, 0 unchanged, 0 added"), std::string::npos) << imported.err;
  EXPECT_EQ(Row(3, "Net,UID,Display,Cellphone"), "3,1,220871,Gosia z kadr,'+48 512 000 111\r\n");
  EXPECT_EQ(Row(31, "Display,Cellphone"), "31,Taxi Barbakan nocne,19 191\r\n");
}

// ---- a card sets only what it carries ---------------------------------------

TEST_F(WendaxCards, EmptyPropertiesAndAnAddressWithoutALocalitySetNothing) {
  // Zbyszek Wójcik (row id 2) as BlackBerry writes an empty note, and as
  // Gmail writes an address: the whole of it in the street part.
  const std::string file =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zbyszek Wójcik\r\nN:Wójcik;Zbigniew;;;\r\nEMAIL:\r\nNOTE:\r\n"
      "ADR;TYPE=HOME:;;ul. Floriańska 3\\nKraków;;;;\r\nNICKNAME:\r\nX-WENDAX-NET:1\r\nX-WENDAX-UID:104235\r\n"
      "X-WENDAX-COLUMN;X-NAME=Sms/Gate:\r\nTEL;TYPE=CELL:601 234 999\r\nEND:VCARD\r\n";
  const ProgramResult imported = Import("gmail.vcf", file);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(Row(2, "Cellphone,Email,Nick,City,Info"),
            "2,601 234 999,zbyszek.wojcik@poczta.example.pl,Zbyszek,Kraków,\"Brat taty.\r\nImieniny 17 marca.\"\r\n");
}

// ---- files as real programs write them ------------------------------------

TEST_F(WendaxCards, FilesOfPhonesAndDesktopProgramsAreReadCardByCard) {
  const struct {
    const char* program;
    std::string file;
    const char* row;   // the added contact: Display,Cellphone,Email,City,Birthday
    const char* told;  // on standard error, or ""
  } cases[] = {
      {"iPhone: CR CR LF around a folded photo",
       "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nPRODID:-//Apple Inc.//iPhone OS 17.2//EN\r\r\nN:Nowak;Ewa;;;\r\r\n"
       "FN:Ewa Nowak\r\r\nitem1.TEL;type=CELL;type=VOICE;type=pref:+48 600 700 800\r\r\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8U\r\r\n"
       " HRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgy\r\r\n"
       " IRwhMjIy\r\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-03-15\r\r\nEND:VCARD\r\r\n",
       "32,Ewa Nowak,'+48 600 700 800,,,'--03-15\r\n", ""},
      {"an old Mac: lone CR", "BEGIN:VCARD\rVERSION:3.0\rFN:Jerzy Lis\rTEL;TYPE=CELL:605 111 222\rEND:VCARD\r",
       "32,Jerzy Lis,605 111 222,,,\r\n", ""},
      {"Android 2.1: a quoted-printable organization ending in a soft break before a blank line",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:W=C3=B3jcik;Marek;;;\r\n"
       "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Marek W=C3=B3jcik\r\nTEL;CELL:+48501222333\r\n"
       "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Hurtownia =C5=81=C3=B3d=C5=BA=\r\n\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE bez dwukropka\r\nEND:VCARD\r\n",
       "32,Marek Wójcik,'+48501222333,,,\r\n",
       "warning: skipped card 2 (line 9): line 11 has no ':' between the property and its value"},
      {"Evolution: no VERSION",
       "BEGIN:VCARD\r\nUID:pas-id-5F1A2B3C00000001\r\nFN:Halina Kruk\r\nN:Kruk;Halina;;;\r\n"
       "EMAIL;TYPE=WORK:halina.kruk@example.pl\r\nEND:VCARD\r\n",
       "32,Halina Kruk,,halina.kruk@example.pl,,\r\n", ""},
      {"BlackBerry 2.1: a photo's base64 lines not indented, an empty note",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Zając;Piotr\r\nFN:Piotr Zając\r\nTEL;CELL:+48 602 333 444\r\n"
       "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD\r\n"
       "/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcU\r\nFhYaHSUfGhsjHBYWICwgIyYnKSopGR8tMC0oMCUoKSj\r\n\r\n"
       "NOTE:\r\nEND:VCARD\r\n",
       "32,Piotr Zając,'+48 602 333 444,,,\r\n", ""},
      {"Outlook 2.1: a label in Windows-1252, and a property in a charset that is not read, both dropped",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Schmidt;Anna\r\nFN:Anna Schmidt\r\nTEL;CELL;VOICE:+49 171 2345678\r\n"
       "LABEL;WORK;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:Stra=DFe 5=0D=0A10115 Berlin\r\n"
       "X-MS-OL-DESIGN;CHARSET=X-MAC-CE:\xF0\xD2\xC9\r\nEND:VCARD\r\n",
       "32,Anna Schmidt,'+49 171 2345678,,,\r\n", "left out LABEL"},
      {"Polish Outlook 2.1: Windows-1250 without CHARSET",
       W("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Żółkiewska;Łucja\r\nFN:Łucja Żółkiewska\r\nTEL;CELL;VOICE:+48 604 555 666\r\n"
         "ADR;HOME:;;ul. Długa 5;Gdańsk;;80-001;Polska\r\nEND:VCARD\r\n"),
       "32,Łucja Żółkiewska,'+48 604 555 666,,Gdańsk,\r\n",
       "note: values that name no charset and are not UTF-8 (from line 3) were read as WINDOWS-1250"},
      {"Gmail: a firm without FN and N",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nORG:Pizzeria Roma;Dostawy\r\nTEL;TYPE=WORK:+48 58 300 20 20\r\nEND:VCARD\r\n",
       "32,Pizzeria Roma,'+48 58 300 20 20,,,\r\n", ""},
      {"Android: an e-mail alone", Card("EMAIL;TYPE=HOME:biuro@example.pl\r\n"),
       "32,biuro@example.pl,,biuro@example.pl,,\r\n", ""},
      {"a phone alone", Card("TEL;TYPE=HOME:+48 22 111 22 33\r\n"), "32,'+48 22 111 22 33,'+48 22 111 22 33,,,\r\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    ASSERT_EQ(Run({"sample", "profile", "--force"}).status, 0);
    const ProgramResult imported = Import("kontakty.vcf", c.file);
    EXPECT_EQ(imported.status, *c.told == 'w' ? 3 : 0) << imported.err;
    if (*c.told != '\0') {
      EXPECT_NE(imported.err.find(c.told), std::string::npos) << imported.err;
    }
    EXPECT_EQ(Row(32, "Display,Cellphone,Email,City,Birthday"), c.row);
  }
}

TEST_F(WendaxCards, CharsetNamesTheCodePageOfValuesThatNameNone) {
  // A Czech program's 2.1 card in ISO-8859-2 without CHARSET: 0xB1 is "ą"
  // there, "±" in Windows-1250; a value that names its charset keeps it.
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:W\xB1s;Jan\r\nFN:Jan W\xB1s\r\n"
      "NOTE;CHARSET=WINDOWS-1250:Dzia\xB3 \xB9\r\nEND:VCARD\r\n";
  const ProgramResult imported = Import("wąs.vcf", card, {"--charset", "latin2"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("were read as ISO-8859-2"), std::string::npos) << imported.err;
  EXPECT_EQ(Row(32, "Display,Name,Surname,Info"), "32,Jan Wąs,Jan,Wąs,Dział ą\r\n");
}

TEST_F(WendaxCards, ACardThatCannotBeReadIsNamedBeforeTheQuestionAndStrictRefusesTheFile) {
  const std::string file = Card("FN:Ala Kot\r\n") +
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bogdan\r\nBDAY;VALUE=date:2001-02-03\r\n"
                           "TEL;CHARSET=X-MAC-CE;TYPE=CELL:\xF0\xD2\r\nEND:VCARD\r\n" +
                           Card("FN:Celina Dąb\r\n");
  WriteFile(dir_.File("Kontakty Łukasza.vcf"), file);
  const std::string before = ReadFile(dir_.File("profile/cnt.dtb"));
  const ProgramResult strict =
      Run({"import", "Kontakty Łukasza.vcf", "--profile", "profile", "--format", "vcard", "--yes", "--strict"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.err.find("cannot import Kontakty Łukasza.vcf: card 2 \"Bogdan\" (line 5): line 9 has a value in "
                            "the charset \"X-MAC-CE\", which is unknown"),
            std::string::npos)
      << strict.err;
  EXPECT_TRUE(ReadFile(dir_.File("profile/cnt.dtb")) == before);

  // On a terminal, answered after a pause: the card is named before the
  // question, the others go in, and the exit status says not all did.
  ProgramRun run = Command({});
  run.args = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/tty", Program(), "import", "Kontakty Łukasza.vcf",
              "--profile", "profile"};
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); };
  const ProgramResult answered = program_test::RunOnTerminalTalking(run, {{kQuestion, pause, "t\n"}});
  EXPECT_EQ(answered.status, 3) << answered.err;
  const size_t named = answered.err.find(
      "warning: skipped card 2 \"Bogdan\" (line 5): line 9 has a value in the charset \"X-MAC-CE\", which is "
      "unknown");
  EXPECT_NE(named, std::string::npos) << answered.err;
  EXPECT_LT(named, answered.err.find(kQuestion)) << answered.err;
  const std::string after = Contacts("Display");
  EXPECT_NE(after.find("32,Ala Kot\r\n33,Celina Dąb\r\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("Bogdan"), std::string::npos) << after;
}

// ---- birthdays, escapes, labels, phones -------------------------------------

TEST_F(WendaxCards, BirthdaysEscapesLabelsAndPhonesAreReadAsTheirProgramsMeanThem) {
  const struct {
    const char* what;
    std::string lines;
    const char* row;  // the added contact: Cellphone,Birthday,Group,Info
  } cases[] = {
      {"vCard 4.0, no year", "BDAY:--0416\r\n", "32,,'--04-16,,\r\n"},
      {"vCard 4.0, no year, extended", "BDAY:--04-16\r\n", "32,,'--04-16,,\r\n"},
      {"iPhone, no year", "BDAY;X-APPLE-OMIT-YEAR=1604:1604-03-15\r\n", "32,,'--03-15,,\r\n"},
      {"CardBook, no year", "BDAY:16040101\r\n", "32,,'--01-01,,\r\n"},
      {"a year", "BDAY;VALUE=date:1990-07-21\r\n", "32,,1990-07-21,,\r\n"},
      {"macOS's escaped quotes", "NOTE:Mówi \\\"Wujek\\\"\\, czyli brat taty.\r\n",
       "32,,,,\"Mówi \"\"Wujek\"\", czyli brat taty.\"\r\n"},
      {"a Windows path written unescaped", "NOTE:C:\\Users\\ewa\r\n", "32,,,,C:\\Users\\ewa\r\n"},
      {"Google's system labels", "CATEGORIES:myContacts,starred,Rodzina\r\n", "32,,,Rodzina,\r\n"},
      {"Google's starred label alone", "CATEGORIES:* starred\r\n", "32,,,,\r\n"},
      {"a fax before the cellphone", "TEL;TYPE=WORK,FAX:+48 22 100 10 10\r\nTEL;TYPE=CELL:+48 600 100 100\r\n",
       "32,'+48 600 100 100,,,\r\n"},
      {"a fax alone", "TEL;TYPE=FAX:+48 22 100 10 10\r\n", "32,,,,\r\n"},
      {"a pager and a home phone", "TEL;TYPE=PAGER:+48 22 999 99 99\r\nTEL;TYPE=HOME:+48 22 200 20 20\r\n",
       "32,'+48 22 200 20 20,,,\r\n"},
      {"the preferred of two cellphones", "TEL;TYPE=CELL:+48 600 000 001\r\nTEL;TYPE=CELL,PREF:+48 600 000 002\r\n",
       "32,'+48 600 000 002,,,\r\n"},
      {"vCard 4.0's PREF", "TEL;TYPE=cell;PREF=2:+48 600 000 003\r\nTEL;TYPE=cell;PREF=1:+48 600 000 004\r\n",
       "32,'+48 600 000 004,,,\r\n"},
      {"a cellphone after a home phone", "TEL;TYPE=HOME:+48 22 200 20 21\r\nTEL;TYPE=CELL:+48 605 000 005\r\n",
       "32,'+48 605 000 005,,,\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run({"sample", "profile", "--force"}).status, 0);
    const ProgramResult imported = Import("karta.vcf", Card("FN:Nowa Osoba\r\n" + c.lines));
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(Row(32, "Cellphone,Birthday,Group,Info"), c.row);
  }
}

TEST_F(WendaxCards, ADayWithoutAYearGoesBackAsAddressBooksWriteIt) {
  ASSERT_EQ(Import("ewa.vcf", Card("FN:Ewa Nowak\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-03-15\r\n")).status, 0);
  EXPECT_EQ(LineStarting(Export("32", "3.0"), "BDAY"), "BDAY;X-APPLE-OMIT-YEAR=1604:1604-03-15");
  EXPECT_EQ(LineStarting(Export("32", "4.0"), "BDAY"), "BDAY:--0315");
  // And back again: still a day without a year.
  ASSERT_EQ(Import("out.vcf", ReadFile(dir_.File("out.vcf"))).status, 0);
  EXPECT_EQ(Row(32, "Display,Birthday"), "32,Ewa Nowak,'--03-15\r\n");
  // A phone is written as the cellphone it is.
  EXPECT_EQ(LineStarting(Export("2", "3.0"), "TEL"), "TEL;TYPE=CELL:601 234 567");
}

}  // namespace

}  // namespace wendax
