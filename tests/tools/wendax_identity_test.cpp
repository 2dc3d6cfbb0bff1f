// Which contact a spreadsheet row or a card is, through the wendax program
// as a user runs it: a CSV edited in a spreadsheet (renames, changes, rows
// added and deleted), another profile's CSV, cards and rows that several
// contacts could be, documents that do not fit their table or come from
// another profile, and what a file leaves out. The fixtures are written here
// as spreadsheets and address books write them (CR LF, quoted fields).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "support/readable_text.h"
#include "text/cp1250.h"
#include "tools/tool_test_support.h"

namespace wendax {

namespace {

using program_test::ProgramResult;
using program_test::ProgramRun;
using program_test::RunProgram;
using tool_test::ReadFile;
using tool_test::ReplaceOnce;
using tool_test::WriteFile;

// Handed to ProgramCommand for each command the fixture builds, so the run that creates the sample
// profile and the runs that read or change it later all get the same key.
const std::string kKey = "wendax-sample-16";
// The prompt to the letter, trailing blank included. RunOnTerminalTalking gets it as the text to
// answer, and the tests compare its position with that of the report, so a change of the program's
// wording has to be repeated here.
const std::string kQuestion = "Import? [t/y = yes, N = no] ";

using program_test::Program;

// Used in failure messages. Each argument is followed by a blank, the last one too, so the
// program's own error text can be appended directly: {"import", "x.csv"} gives "import x.csv ".
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += arg + " ";
  return text;
}

// gtest builds a new fixture object for each test, so each one starts from its own directory with
// a freshly written sample profile. The directory is the one thing the helpers share: the
// program's relative paths and the names given to File and Write all mean places in it.
class WendaxIdentity : public ::testing::Test {
 protected:
  // Both checks are fatal, and gtest does not run a test body after a fatal failure in SetUp. The
  // tests can therefore count on the sample's row ids, on which their expected texts are built.
  void SetUp() override {
    ASSERT_FALSE(Program().empty()) << "WENDAX_PROGRAM names the program under test";
    const ProgramResult sample = Run({"sample", "profile"});
    ASSERT_EQ(sample.status, 0) << sample.err;
  }

  ProgramRun Command(const std::vector<std::string>& args) const {
    return program_test::ProgramCommand(dir_.Path(), args, kKey);
  }

  // Without a terminal.
  ProgramResult Run(const std::vector<std::string>& args) const { return RunProgram(Command(args)); }

  // On a terminal, standard output too, so that what the terminal shows is
  // in the order a person reads it; the question answered after a pause.
  ProgramResult RunAnswering(const std::vector<std::string>& args, const std::string& answer) const {
    // Taken from Command with no arguments for the directory and the key; the argument list is
    // then replaced as a whole, since the program has to be started through a shell here.
    ProgramRun run = Command({});
    // With sh -c, the word after the script becomes $0 and the rest "$@", so the program gets its
    // arguments unsplit, names with blanks included. Its standard output is reopened on the
    // terminal, which is why the tests look for report and question in one stream, result.err.
    // Because of exec the exit status is the program's own.
    run.args = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/tty", Program()};
    run.args.insert(run.args.end(), args.begin(), args.end());
    // One and a half seconds is longer than a second, so the clock's second turns at least once
    // between the question and the answer.
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); };
    return program_test::RunOnTerminalTalking(run, {{kQuestion, pause, answer}});
  }

  // The contacts' columns as `show --csv` prints them (UTF-8, CR LF).
  std::string Contacts(const std::string& columns) const {
    // Checked with EXPECT and not ASSERT, since a fatal assertion cannot be used in a function
    // that returns a value. After a failed show the caller still gets the output and prints it
    // with its own failures.
    const ProgramResult shown = Run({"show", "profile/cnt.dtb", "--csv", "--columns", columns});
    EXPECT_EQ(shown.status, 0) << shown.err;
    return shown.out;
  }

  std::string File(const std::string& name) const { return ReadFile(dir_.File(name)); }
  void Write(const std::string& name, const std::string& bytes) const { WriteFile(dir_.File(name), bytes); }

  tool_test::ScratchDir dir_;
};

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The texts counted in these tests cannot overlap themselves.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---- A spreadsheet's rows find their contacts by id --------------------------

// Saved by a spreadsheet from the tool's CSV: every field quoted, CR LF.
// Gosia Kowalczyk has a new phone, the plumber (no messenger identity) is
// renamed, a new row has no id, and every other contact was deleted.
const char kEditedSheet[] =
    "\"id\",\"Net\",\"UID\",\"Display\",\"Cellphone\"\r\n"
    "\"3\",\"1\",\"220871\",\"Gosia Kowalczyk\",\"+48 512 000 777\"\r\n"
    "\"30\",\"0\",\"\",\"Hydraulik Henryk\",\"+48 12 411 22 33\"\r\n"
    "\"31\",\"0\",\"\",\"Taxi Barbakan\",\"19 191\"\r\n"
    "\"\",\"\",\"\",\"Ślusarz Żegota\",\"501 502 503\"\r\n";

// The sheet's four rows cover the four outcomes: id 3 gets a new phone, id 30 a new name, id 31 is
// as it was, and the row with a blank id becomes 32, the number after the sample's last id. Three
// of the sample's 30 contacts are in the sheet, which leaves the 27 of the last sentence.
TEST_F(WendaxIdentity, AnEditedSpreadsheetRenamesChangesAndAddsAndTellsWhatItLeftOut) {
  Write("kontakty.csv", kEditedSheet);
  const ProgramResult result = RunAnswering({"import", "kontakty.csv", "--profile", "profile"}, "t\n");
  EXPECT_EQ(result.status, 0) << result.err;
  // Compared as one piece, so the order of the lines and the absence of others between them are
  // checked too. The unchanged third row is not listed but keeps its number, so the added one is
  // contact 4. Lines end in CR LF because they are read back from a terminal.
  const std::string report =
      "import of kontakty.csv into profile/cnt.dtb\r\n"
      "  \"Gosia Kowalczyk\" (contact 1 of the document): updates row id 3, matched by its id (the messenger "
      "identity agrees)\r\n"
      "      Cellphone: \"+48 512 908 331\" -> \"+48 512 000 777\"\r\n"
      "  \"Hydraulik Henryk\" (contact 2 of the document): updates row id 30, matched by its id (the messenger "
      "identity agrees)\r\n"
      "      Display: \"Hydraulik – pan Henryk\" -> \"Hydraulik Henryk\"\r\n"
      "  \"Ślusarz Żegota\" (contact 4 of the document): added as row id 32\r\n"
      "      Net: 0, UID: \"\", Display: \"Ślusarz Żegota\"\r\n"
      "contacts: 2 updated, 1 unchanged, 1 added\r\n"
      "27 contacts of the profile are not in the file; an import deletes nothing\r\n";
  // The position matters as much as the text: the whole report must stand before the question, so
  // that a person answers knowing what will change.
  const size_t told = result.err.find(report);
  EXPECT_NE(told, std::string::npos) << result.err;
  EXPECT_LT(told, result.err.find(kQuestion)) << result.err;

  // Renamed, not added again; the deleted rows are still there.
  const std::string after = Contacts("Net,UID,Display,Cellphone");
  // In the CSV that show prints, a value beginning with a plus sign gets an apostrophe in front,
  // while 501 502 503 has none. The sheet was imported without the apostrophe, so the expected
  // text differs from the imported one.
  EXPECT_NE(after.find("3,1,220871,Gosia Kowalczyk,'+48 512 000 777\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("30,0,,Hydraulik Henryk,'+48 12 411 22 33\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("32,0,,Ślusarz Żegota,501 502 503\r\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("Hydraulik – pan Henryk"), std::string::npos) << after;
  EXPECT_NE(after.find("2,1,104235,Zbyszek Wójcik,601 234 567\r\n"), std::string::npos) << after;
  // One header line and 31 records: the sample's 30 contacts and the one added. Counting line ends
  // works because none of the four columns picked holds a line break.
  EXPECT_EQ(Count(after, "\r\n"), 1u + 31u) << after;

  // The same file again changes nothing: the renamed contact is found by its
  // id, the added one by its name.
  const ProgramResult again = Run({"import", "kontakty.csv", "--profile", "profile", "--dry-run", "--summary"});
  EXPECT_EQ(again.status, 0) << again.err;
  // Three rows are found by id, and the fourth, whose id is still blank in the sheet, by its name,
  // so all four are unchanged. The profile now has 31 contacts, and 31 less 4 is again 27.
  EXPECT_EQ(again.out,
            "dry run: import of kontakty.csv into profile/cnt.dtb\n"
            "contacts: 0 updated, 4 unchanged, 0 added\n"
            "27 contacts of the profile are not in the file; an import deletes nothing\n"
            "dry run: nothing was written\n");
}

// Rows 2 and 3 give a Net and UID that differ from those of the contacts with these ids, and that
// turns the ids of the whole file off. Row 30 does not contradict its contact, yet it is added
// here, while the same row in the test above renames the contact.
TEST_F(WendaxIdentity, IdsThatNameRowsOfAnotherIdentityAreAnotherProfilesFileMatchedByKeys) {
  // Exported from another profile: its row ids name other people here.
  Write("obcy.csv",
        "id,Net,UID,Display,Cellphone\r\n"
        "2,2,jan.obcy@jabber.example.pl,Jan Obcy,700 800 900\r\n"
        "3,1,515151,Iza Obca,\r\n"
        "30,0,,Hydraulik Henryk,+48 12 411 22 33\r\n");
  const std::string before = File("profile/cnt.dtb");
  const ProgramResult result = Run({"import", "obcy.csv", "--profile", "profile", "--dry-run"});
  EXPECT_EQ(result.status, 0) << result.err;
  // The finding concerns the file as a whole, so it is told once although two rows gave rise to
  // it.
  EXPECT_EQ(Count(result.out, "another messenger identity"), 1u) << result.out;
  // A search from the end limited to position 0 succeeds only for a prefix: the note has to be the
  // very first thing on standard output, ahead of the report it explains.
  EXPECT_EQ(result.out.rfind("note: the ids of this file name contacts of another messenger identity (Net, UID) in 2 "
                             "rows, as a file of another profile would: its rows are matched by their keys, not by "
                             "their ids\n",
                             0),
            0u)
      << result.out;
  // Row id 30 is not renamed: the plumber's new name matches no contact.
  for (const char* line : {"  \"Jan Obcy\" (contact 1 of the document): added as row id 32\n",
                           "  \"Iza Obca\" (contact 2 of the document): added as row id 33\n",
                           "  \"Hydraulik Henryk\" (contact 3 of the document): added as row id 34\n",
                           "contacts: 0 updated, 0 unchanged, 3 added\n"}) {
    // The three new ids continue from the sample's last one, 31, in the order of the rows: 32, 33
    // and 34.
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
  EXPECT_EQ(File("profile/cnt.dtb"), before);
}

// ---- No guess between people ---------------------------------------------------

TEST_F(WendaxIdentity, ACardOrRowThatSeveralContactsCouldBeIsHeldBackAndTheRestGoesIn) {
  // A second Gosia Kowalczyk, on another network.
  Write("druga.csv", "Net,UID,Display\r\n\"7\",\"999\",\"Gosia Kowalczyk\"\r\n");
  // The new contact becomes row id 32 beside row id 3 of the same name. The cases below rest on
  // this pair of ids, hence the fatal check.
  ASSERT_EQ(Run({"-q", "import", "druga.csv", "--profile", "profile", "--yes"}).status, 0);

  struct Case {
    const char* file;
    const char* bytes;
  };
  // Both files hold the same two people in different formats: first the name that two contacts
  // carry, then one that a single contact has, with a new phone. The sheet's first row even
  // repeats the cellphone of row id 3 and is still held back, so an equal phone does not decide
  // between namesakes.
  const Case cases[] = {
      {"telefon.vcf",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Gosia Kowalczyk\r\nEMAIL;TYPE=INTERNET:gosia@nowa.example.pl\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Taxi Barbakan\r\nTEL;TYPE=CELL:22 196 22\r\nEND:VCARD\r\n"},
      {"arkusz.csv",
       "\"Display\",\"Email\",\"Cellphone\"\r\n"
       "\"Gosia Kowalczyk\",\"gosia@nowa.example.pl\",\"+48 512 908 331\"\r\n"
       "\"Taxi Barbakan\",\"\",\"22 196 22\"\r\n"},
  };
  const std::string before = File("profile/cnt.dtb");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case saves the second person's new phone. Without putting the table back, the next case
    // would find that phone already there and report 0 updated instead of 1.
    WriteFile(dir_.File("profile/cnt.dtb"), before);
    Write(c.file, c.bytes);
    const ProgramResult result = RunAnswering({"import", c.file, "--profile", "profile"}, "t\n");
    // Status 3 marks an import that went through but left something out, apart from 0 for a
    // complete one and 1 for one that failed or was declined.
    EXPECT_EQ(result.status, 3) << result.err;
    const std::string held = "  \"Gosia Kowalczyk\" (contact 1 of the document): not applied: row ids 3 and 32 "
                             "carry that name, and nothing else in it tells which one it is\r\n";
    const size_t named = result.err.find(held);
    EXPECT_NE(named, std::string::npos) << result.err;
    EXPECT_LT(named, result.err.find(kQuestion)) << result.err;
    EXPECT_NE(result.err.find("contacts: 1 updated, 0 unchanged, 0 added, 1 not applied\r\n"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("wendax: warning: 1 contact of " + std::string(c.file) +
                              " was not applied: several contacts carry its name and nothing else tells which (the "
                              "report names them)\r\n"),
              std::string::npos)
        << result.err;
    // The saved table shows both halves of the outcome: neither namesake got the new mail address,
    // and the contact that was clear got its new phone.
    const std::string after = Contacts("Display,Email,Cellphone");
    EXPECT_NE(after.find("3,Gosia Kowalczyk,gosia.k@example.pl,'+48 512 908 331\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("32,Gosia Kowalczyk,,\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("31,Taxi Barbakan,,22 196 22\r\n"), std::string::npos) << after;
  }

  // The JSON names the candidates; a dry run ends as the import would.
  const ProgramResult json = Run({"import", "telefon.vcf", "--profile", "profile", "--dry-run", "--json"});
  // The table already holds the new phone from the last case, so the checks look at the held back
  // card alone. It has the candidates' ids and a null rowId, since no row was chosen, and the
  // status is 3 although a dry run saves nothing.
  EXPECT_EQ(json.status, 3) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["totals"]["notApplied"], 1);
  EXPECT_EQ(report["contacts"][0]["decision"], "not applied");
  EXPECT_EQ(report["contacts"][0]["name"], "Gosia Kowalczyk");
  EXPECT_EQ(report["contacts"][0]["candidates"], nlohmann::json::array({3, 32}));
  EXPECT_EQ(report["contacts"][0]["rowId"], nullptr);
}

// The same pair of namesakes as in the test above, but given in the XML document. There the name
// alone is enough: the first contact carrying it, row id 3, is updated and nothing is held back,
// so the status is 0.
TEST_F(WendaxIdentity, TheExchangeDocumentKeepsItsOwnMatchingByName) {
  Write("druga.csv", "Net,UID,Display\r\n7,999,Gosia Kowalczyk\r\n");
  ASSERT_EQ(Run({"-q", "import", "druga.csv", "--profile", "profile", "--yes"}).status, 0);
  // A contact without identity: its display name decides, and the first
  // contact of that name is updated.
  Write("gosia.xml", W("<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<data>\r\n\t<info>\r\n"
                        "\t\t<table>1</table>\r\n\t\t<owner>profile</owner>\r\n\t</info>\r\n"
                        "\t<descriptor count=\"3\">\r\n"
                        "\t\t<col id=\"0\" name=\"Net\" type=\"0\" desc=\"1\" key=\"1\"/>\r\n"
                        "\t\t<col id=\"8\" name=\"Display\" type=\"1\" desc=\"1\" key=\"2\"/>\r\n"
                        "\t\t<col id=\"7\" name=\"Email\" type=\"1\"/>\r\n"
                        "\t</descriptor>\r\n\t<rows count=\"1\">\r\n\t\t<row>\r\n"
                        "\t\t\t<cell name=\"Display\">Gosia Kowalczyk</cell>\r\n"
                        "\t\t\t<cell name=\"Email\">gosia@nowa.example.pl</cell>\r\n"
                        "\t\t</row>\r\n\t</rows>\r\n</data>\r\n"));
  const ProgramResult result = Run({"import", "gosia.xml", "--profile", "profile", "--yes"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Key level 2 is the level that the document's own descriptor gives to Display (key="2"). The
  // row has no Net cell to match on level 1.
  EXPECT_NE(result.out.find("  \"Gosia Kowalczyk\" (contact 1 of the document): updates row id 3, matched on key "
                            "level 2\n      Email: \"gosia.k@example.pl\" -> \"gosia@nowa.example.pl\"\n"),
            std::string::npos)
      << result.out;
  // The profile has 31 contacts after the first import, and the document holds one of them.
  EXPECT_NE(result.out.find("30 contacts of the profile are not in the file; an import deletes nothing\n"),
            std::string::npos)
      << result.out;
}

// ---- Documents that fit their table, and whose they are ------------------------

TEST_F(WendaxIdentity, ASettingsDocumentMarkedAsContactsIsRefused) {
  ASSERT_EQ(Run({"-q", "export", "settings", "--profile", "profile", "--without-secrets", "-o", "s.xml"}).status, 0);
  // Just the table number changes, from 0 to 1. Descriptor and cells stay those of the settings,
  // so the refusal has to come from the columns and not from a broken document.
  Write("s1.xml", ReplaceOnce(File("s.xml"), "<table>0</table>", "<table>1</table>"));
  const std::string before = File("profile/cnt.dtb");
  const ProgramResult result = Run({"import", "s1.xml", "--profile", "profile", "--yes"});
  // Nothing on standard output means that the refusal comes before a report is begun. Of the
  // document's 33 columns the contacts table lacks 31, so just two names are common to both
  // tables.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "wendax: cannot import s1.xml: its descriptor marks no key column and the contacts table lacks 31 of "
            "its 33 columns, but the document is marked as contacts (<table>1</table>): it is another table's "
            "document (was its table number changed?); nothing changed\n");
  EXPECT_EQ(File("profile/cnt.dtb"), before);
}

TEST_F(WendaxIdentity, ASettingsDocumentOfAnotherProfileOrAccountSaysSoBeforeTheQuestion) {
  ASSERT_EQ(Run({"-q", "export", "settings", "--profile", "profile", "--without-secrets", "-o", "s.xml"}).status, 0);
  // A second sample profile in the same directory, with a Polish letter in its name, which the
  // warning must print unharmed. It has the same account UID as the first, so a document moved
  // between the two differs in the profile alone.
  ASSERT_EQ(Run({"sample", "Żaneta"}).status, 0);
  // Each changes the language, so that each is asked about.
  const std::string own = ReplaceOnce(File("s.xml"), "<cell name=\"Lang\">pl</cell>", "<cell name=\"Lang\">en</cell>");
  const std::string otherAccount =
      ReplaceOnce(own, "<cell name=\"UID\">1017432</cell>", "<cell name=\"UID\">2233445</cell>");
  struct Case {
    const char* what;
    std::string document;
    const char* profile;
    std::string warning;  // "" for none
  };
  // The four cases combine two independent questions, whether the document names this profile and
  // whether it has this account's UID. When both differ, the findings share one warning line,
  // joined by a semicolon.
  const Case cases[] = {
      {"its own", own, "profile", ""},
      {"another profile's, same account", own, "Żaneta",
       "warning: this document comes from profile \"profile\" (this profile is \"Żaneta\")\r\n"},
      {"another account", otherAccount, "profile", "warning: the account UID changes from 1017432 to 2233445\r\n"},
      {"both", otherAccount, "Żaneta",
       "warning: this document comes from profile \"profile\" (this profile is \"Żaneta\"); the account UID "
       "changes from 1017432 to 2233445\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("ustawienia.xml", c.document);
    const ProgramResult result = RunAnswering({"import", "ustawienia.xml", "--profile", c.profile}, "n\n");
    // Each question is answered no, so the status is 1 and neither profile changes, which lets the
    // cases follow each other without being reset.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("  Lang: \"pl\" -> \"en\"\r\n"), std::string::npos) << result.err;
    if (c.warning.empty()) {
      // For the profile's own document the word must not occur anywhere in the output, not just
      // the two known sentences.
      EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
      continue;
    }
    const size_t warned = result.err.find(c.warning);
    EXPECT_NE(warned, std::string::npos) << result.err;
    EXPECT_LT(warned, result.err.find(kQuestion)) << result.err;
  }
}

// ---- What the file leaves out -------------------------------------------------

TEST_F(WendaxIdentity, TheReportCountsTheContactsTheFileDoesNotHold) {
  ASSERT_EQ(Run({"-q", "export", "contacts", "--profile", "profile", "-o", "all.xml"}).status, 0);
  ASSERT_EQ(Run({"-q", "export", "contacts", "--profile", "profile", "--select", "3,4", "-o", "two.xml"}).status, 0);
  struct Case {
    const char* file;
    int notInFile;
    const char* line;  // nullptr: none
  };
  // With ids 3 and 4 in the file, 28 of the sample's 30 contacts are left over. A complete export
  // leaves none, and then the sentence is dropped instead of saying 0.
  const Case cases[] = {
      {"all.xml", 0, nullptr},
      {"two.xml", 28, "28 contacts of the profile are not in the file; an import deletes nothing\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::string> args = {"import", c.file, "--profile", "profile", "--dry-run", "--summary"};
    const ProgramResult text = Run(args);
    EXPECT_EQ(text.status, 0) << Joined(args) << text.err;
    EXPECT_EQ(Count(text.out, "not in the file"), c.line == nullptr ? 0u : 1u) << text.out;
    if (c.line != nullptr) {
      EXPECT_NE(text.out.find(c.line), std::string::npos) << text.out;
    }
    // The same run as JSON. There the number is given in both cases, 0 included, although the text
    // report has no line for 0.
    std::vector<std::string> json = args;
    json.push_back("--json");
    const ProgramResult asJson = Run(json);
    EXPECT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_EQ(nlohmann::json::parse(asJson.out)["totals"]["notInFile"], c.notInFile) << asJson.out;
  }
  // One contact left: said in the singular.
  ASSERT_EQ(Run({"-q", "export", "contacts", "--profile", "profile", "--format", "csv", "-o", "k.csv"}).status, 0);
  std::string sheet = File("k.csv");
  // The line break in front ties the match to the start of a record, so a 31 inside a field is not
  // taken for the id. Erasing from two characters further keeps the CR LF that ends the record
  // before, and drops the last contact.
  const size_t row = sheet.find("\r\n31,");
  ASSERT_NE(row, std::string::npos);
  sheet.erase(row + 2);
  Write("k.csv", sheet);
  const ProgramResult one = Run({"import", "k.csv", "--profile", "profile", "--dry-run", "--summary"});
  // The line break before the 1 makes it the whole number; without it, the end of 21 would match
  // as well.
  EXPECT_NE(one.out.find("\n1 contact of the profile is not in the file; an import deletes nothing\n"),
            std::string::npos)
      << one.out;
}

}  // namespace

}  // namespace wendax
