// The files people bring to the wendax program, run as a user runs it: a
// document that an editor saved as UTF-8 or UTF-16 and that still declares
// Windows-1250, cards and CSV told apart by their content or their name,
// CSV of other programs read, a document given to show, a table file given as
// the profile, the document sent to a terminal, and a profile that another
// run holds. Every hint a refusal gives is followed, and must lead to the
// names as they were written.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "profile/profile_files.h"
#include "program_runner.h"
#include "support/readable_text.h"
#include "text/cp1250.h"
#include "tools/tool_test_support.h"

namespace wendax {

namespace {

using program_test::ProgramResult;
using program_test::ProgramRun;
using tool_test::ReadFile;
using tool_test::ReplaceOnce;
using tool_test::WriteFile;

// Started puts it in the environment of each run, and the last test passes it as --scramble-key;
// the run that writes the sample and the runs that read it back must use the same one.
const std::string kKey = "wendax-sample-16";

using program_test::Program;

// The line (from 1) of text at which `what` starts.
int LineOf(const std::string& text, const std::string& what) {
  // Bytes are searched, so `what` must be in the encoding of text. For "a\nb" and "b", at is 2,
  // one newline lies before it, and the line is 2.
  const size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  int line = 1;
  // A failed EXPECT does not stop the function, so at can be npos here; the second bound then ends
  // the count at the end of text.
  for (size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

// Runs the program with all three streams on a terminal of its own (as a
// person runs it at a prompt); result.out is all the terminal showed.
ProgramResult RunAllOnTerminal(const ProgramRun& run) {
  ProgramResult result;
  // The strings live in named locals so that the pointer arrays stay good until execve. All of
  // this is built before the fork, which leaves the child nothing to do but chdir, execve and
  // _exit.
  std::vector<std::string> args = run.args;
  std::vector<std::string> env = program_test::Environment(run);
  std::vector<char*> argv = program_test::Pointers(args);
  std::vector<char*> envp = program_test::Pointers(env);
  int master = -1;
  // The child gets the new terminal as its controlling terminal and as its input, output and
  // error, while the parent holds the master side. Output and error therefore arrive mixed in
  // result.out, and result.err stays empty. If the fork fails, the result goes back as it was
  // constructed.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return result;
  if (pid == 0) {
    // chdir comes first, so a relative program path would be looked up from run.directory, and
    // execve does not search PATH. _exit skips the exit handlers and the buffered output copied
    // from the test process, which exit would run and flush a second time. 126 and 127 tell a bad
    // directory from a program that could not be started.
    if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The output is read before the exit status is asked for: a terminal buffers little, and a child
  // that fills it would block in its write while the parent waited for it to end.
  program_test::Drain(-1, "", {{master, &result.out}});
  result.status = program_test::ExitStatus(pid);
  return result;
}

// GoogleTest makes a new fixture object for each test, so each starts from its own scratch
// directory holding a fresh sample in "profile" and its contacts exported to c.xml. Tests may
// change both freely; none sees what another one did.
class WendaxFormats : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can count on the
  // profile, c.xml and table_ being there.
  void SetUp() override {
    ASSERT_FALSE(Program().empty()) << "WENDAX_PROGRAM names the program under test";
    const ProgramResult sample = Run({"sample", "profile"});
    ASSERT_EQ(sample.status, 0) << sample.err;
    const ProgramResult exported = Run({"export", "contacts", "--profile", "profile", "-o", "c.xml"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Kept byte for byte, so that a test can compare the file later and show that a refusal or a
    // dry run left it alone. It also serves as the input that is a table file.
    table_ = File("profile/cnt.dtb");
  }

  // Describes a run without starting it, so that Run and the tests that need a terminal share the
  // same program, directory, key and TERM. The program itself is args[0]; file names in args are
  // relative to the scratch directory.
  ProgramRun Started(const std::vector<std::string>& args) const {
    ProgramRun run;
    run.args = {Program()};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.directory = dir_.Path();
    run.env["WENDAX_SCRAMBLE_KEY"] = kKey;
    run.env["TERM"] = "xterm";
    return run;
  }

  // Runs the program in the scratch directory with the sample's key, and
  // without a terminal.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    // With no input given, standard input is empty, which the test of empty imports relies on when
    // it names "-".
    ProgramRun run = Started(args);
    run.input = input;
    return program_test::RunProgram(run);
  }

  std::string File(const std::string& name) const { return ReadFile(dir_.File(name)); }
  void Write(const std::string& name, const std::string& bytes) const { WriteFile(dir_.File(name), bytes); }

  tool_test::ScratchDir dir_;
  std::string table_;  // the sample's contacts table as written
};

// ---- Documents an editor saved again -------------------------------------------------

TEST_F(WendaxFormats, ADocumentSavedAsUtf8OrUtf16IsReadAsWrittenWhateverItDeclares) {
  // The number is replaced while the text is still Windows-1250, which works because digits,
  // spaces and tags are the same bytes in both encodings. The conversion leaves the declaration
  // alone, so the UTF-8 text goes on claiming Windows-1250.
  const std::string utf8 =
      Cp1250ToUtf8(ReplaceOnce(File("c.xml"), "+48 512 908 331</cell>", "+48 512 000 777</cell>"));
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>";
  // Contacts are counted from 1 in the document, while the ids of the sample's rows start at 2, so
  // contact 2 is row id 3. The totals must come to the sample's 30 rows; a name misread through a
  // wrong encoding would show here as a further change.
  const std::string change =
      "  \"Gosia Kowalczyk\" (contact 2 of the document): updates row id 3, matched on key level 1\n"
      "      Cellphone: \"+48 512 908 331\" -> \"+48 512 000 777\"\n"
      "contacts: 1 updated, 29 unchanged, 0 added\n";
  const struct {
    const char* what;
    std::string bytes;
    std::string said;  // the line that says how it was read ("": none)
  } cases[] = {
      {"saved as UTF-8, the declaration kept", utf8,
       "wendax: k.xml declares encoding=\"Windows-1250\", but its bytes are UTF-8 (from line 2): read as UTF-8\n"},
      {"saved as UTF-8 without a declaration", ReplaceOnce(utf8, declaration, "<?xml version=\"1.0\"?>"),
       "wendax: k.xml declares no encoding, but its bytes are UTF-8 (from line 2): read as UTF-8\n"},
      {"UTF-8 with its byte order mark", "\uFEFF" + utf8, ""},
      {"Notepad's Unicode (UTF-16LE)", Utf16WithMark(utf8), ""},
      {"UTF-16BE", Utf16WithMark(utf8, false), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("k.xml", c.bytes);
    const ProgramResult result = Run({"import", "k.xml", "--profile", "profile", "--dry-run"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(change), std::string::npos) << result.out;
    if (!c.said.empty()) {
      EXPECT_EQ(result.err.substr(0, c.said.size()), c.said) << result.err;
    }
    // The search starts after the expected line, so UTF-8 may not be mentioned a second time;
    // where said is empty it covers the whole of the error output.
    EXPECT_EQ(result.err.find("UTF-8", c.said.size()), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("--force"), std::string::npos) << result.err;
  }
  // Imported, the names stay as they were and nothing is added.
  Write("k.xml", utf8);
  // The loop left its UTF-16BE case in k.xml, which is why the UTF-8 text was written again. This
  // run has no --dry-run, so the profile really changes.
  const ProgramResult imported = Run({"-q", "import", "k.xml", "--profile", "profile", "--yes"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The id column comes first though it was not asked for. A value that starts with "+" gets an
  // apostrophe before it, as for the changed number, while 601 234 567 goes out bare.
  EXPECT_EQ(Run({"show", "profile/cnt.dtb", "--csv", "--columns", "Display,Cellphone", "--limit", "3"}).out,
            "id,Display,Cellphone\r\n"
            "2,Zbyszek Wójcik,601 234 567\r\n"
            "3,Gosia Kowalczyk,'+48 512 000 777\r\n"
            "4,Łukasz Żółkiewski,698 117 420\r\n");
  EXPECT_NE(Run({"show", "profile"}).out.find("cnt.dtb  contacts  30 rows"), std::string::npos);
}

// The rare other way round: Windows-1250 written by hand whose bytes happen
// to read as UTF-8 ("PÓŁ" is D3 A3, one character in UTF-8). Read as UTF-8
// it holds a character that Windows-1250 lacks; the refusal shows both
// readings, and --force, which it names, gives the text as written.
TEST_F(WendaxFormats, Windows1250ThatReadsAsUtf8IsRefusedShowingBothReadingsAndForceTakesIt) {
  // 5 is the length of "-->\r\n", so the whole comment goes with its line end. The Info cell added
  // below is then the first place with bytes beyond ASCII, and the refusal can name its line both
  // as the start of the UTF-8 and as the line of the odd character.
  std::string document = File("c.xml");
  document.erase(document.find("<!--"), document.find("-->\r\n") + 5 - document.find("<!--"));
  const size_t rows = document.find("\t\t<row");
  // The header and the tail are kept, and this one row takes the place of all the others. Read as
  // UTF-8, D3 gives the bits 10011 and A3 gives 100011, together 0x4E3, the U+04E3 that the
  // refusal names. Net and UID lead to row 3, and the columns left out must keep their values, as
  // Display shows at the end.
  document = document.substr(0, rows) + W("\t\t<row>\r\n"
                                          "\t\t\t<cell name=\"Net\">1</cell>\r\n"
                                          "\t\t\t<cell name=\"UID\">220871</cell>\r\n"
                                          "\t\t\t<cell name=\"Info\">PÓŁ ETATU</cell>\r\n"
                                          "\t\t</row>\r\n") +
             document.substr(document.find("\t</rows>"));
  Write("pol.xml", document);
  // Counted from the document, so the expected message still fits if the exported header grows or
  // shrinks by a line.
  const std::string line = std::to_string(LineOf(document, "\t\t\t<cell name=\"Info\">"));
  const ProgramResult refused = Run({"import", "pol.xml", "--profile", "profile", "--yes"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "wendax: cannot import pol.xml: its bytes look like UTF-8 (from line " + line +
                             "), but read so, line " + line +
                             " holds a character that Windows-1250 lacks (U+04E3 \"ӣ\"); if its bytes are the "
                             "Windows-1250 text it declares (\"ÓŁ\"), give --force; nothing changed\n");
  EXPECT_EQ(File("profile/cnt.dtb"), table_);
  // The refused command again with --force added, as its message advises; it works on a table just
  // shown to be unchanged.
  const ProgramResult forced = Run({"-q", "import", "pol.xml", "--profile", "profile", "--yes", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(Run({"show", "profile/cnt.dtb", "--csv", "--rows", "3", "--columns", "Display,Info"}).out,
            "id,Display,Info\r\n3,Gosia Kowalczyk,PÓŁ ETATU\r\n");
}

// ---- The name says the format, the content tells it ----------------------------------

TEST_F(WendaxFormats, AnExportWritesTheFormatItsNameSaysUnlessFormatSaysOtherwise) {
  // The name is compared as UTF-8 bytes, so this also checks that cards are written in UTF-8,
  // unlike the exchange document, which declares Windows-1250.
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zbyszek Wójcik\r\n";
  const std::string document = "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n";
  // Upper and lower case in the ending make no difference (KK.VCF, kk.Csv), and .vcard counts as
  // .vcf does. The name kk.txt stands for no format, so --format decides there.
  const struct {
    std::vector<std::string> args;
    std::string file;
    std::string start;  // of the file written
  } written[] = {
      {{"-o", "kk.csv"}, "kk.csv", "id,Net,UID,"},
      {{"-o", "KK.VCF"}, "KK.VCF", card},
      {{"-o", "kk.vcard"}, "kk.vcard", card},
      {{"-o", "kk.xml"}, "kk.xml", document},
      {{"--format", "vcard", "-o", "kk.txt"}, "kk.txt", card},
      {{"--format", "csv", "-o", "kk.Csv"}, "kk.Csv", "id,Net,UID,"},
  };
  for (const auto& c : written) {
    std::vector<std::string> args = {"export", "contacts", "--profile", "profile"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = Run(args);
    ASSERT_EQ(result.status, 0) << c.file << result.err;
    EXPECT_EQ(result.out, "wrote " + c.file + ": 30 contacts of profile/cnt.dtb\n");
    EXPECT_EQ(File(c.file).substr(0, c.start.size()), c.start) << c.file;
  }
  // The name must come last in args, because the loop looks for a file of that name; that is why
  // --profile is added after these arguments and not written among them.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"contacts", "--format", "xml", "-o", "x.vcf"},
       "wendax: export: --format xml writes an exchange document (XML), but the name x.vcf is that of vCard "
       "cards; give a name that fits, or leave --format out"},
      {{"contacts", "--format", "csv", "-o", "x.xml"},
       "wendax: export: --format csv writes CSV, but the name x.xml is that of an exchange document (XML); give a "
       "name that fits, or leave --format out"},
      {{"settings", "-o", "x.csv"},
       "wendax: export: the name x.csv (CSV): only contacts are written as cards or CSV; the settings go as an "
       "exchange document (.xml)"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--profile", "profile"});
    const ProgramResult result = Run(args);
    // Status 2 marks a command line that contradicts itself, while the refusals over a file's
    // content or a profile elsewhere in these tests give 1.
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.err.substr(0, c.message.size()), c.message);
    EXPECT_EQ(result.out, "");
    // The refusal has to come before the output file is opened, or an empty file would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.File(c.args[c.args.size() - 1])));
  }
}

// Exports in each format are brought back under misleading names and through standard input, which
// has no name at all, so the content has to decide.
TEST_F(WendaxFormats, AnImportTellsCardsCsvAndDocumentsApartByTheirContent) {
  ASSERT_EQ(Run({"export", "contacts", "--profile", "profile", "-o", "k.vcf"}).status, 0);
  ASSERT_EQ(Run({"export", "contacts", "--profile", "profile", "-o", "k.csv"}).status, 0);
  // CSV under a name that says nothing or another format, cards and a
  // document under a CSV name.
  Write("kontakty.txt", File("k.csv"));
  Write("kontakty.xml", File("k.csv"));
  Write("cards.csv", File("k.vcf"));
  Write("document.csv", File("c.xml"));
  // An export taken back into the profile it came from must find each of its 30 rows and change
  // none. Contacts read wrongly would show as updated or added.
  const std::string unchanged = "contacts: 0 updated, 30 unchanged, 0 added\n";
  const struct {
    std::string file;  // "-": the input holds input
    std::string input;
  } cases[] = {
      {"-", File("k.vcf")}, {"-", File("k.csv")}, {"-", File("c.xml")}, {"-", Utf16WithMark(File("k.csv"))},
      {"-", Utf16WithMark(File("k.vcf"))}, {"kontakty.txt", ""}, {"kontakty.xml", ""}, {"cards.csv", ""},
      {"document.csv", ""},
  };
  for (const auto& c : cases) {
    // Several cases are named "-", so the first 12 bytes of the input are added to tell them apart
    // in a failure.
    SCOPED_TRACE(c.file + " " + c.input.substr(0, 12));
    const ProgramResult result =
        Run({"import", c.file, "--profile", "profile", "--dry-run", "--summary"}, c.input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(unchanged), std::string::npos) << result.out << result.err;
  }
  // Nothing to tell a format by: empty, under any name.
  Write("puste.csv", "");
  for (const std::string file : {"-", "puste.csv"}) {
    const ProgramResult empty = Run({"import", file, "--profile", "profile", "--dry-run"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "wendax: cannot import " + std::string(file == "-" ? "standard input" : file) +
                             ": it is empty; nothing changed\n");
  }
  // The bytes of cnt.dtb come without their name, so the table is recognised by its content, and
  // the message names the command that does take it.
  const ProgramResult table = Run({"import", "-", "--profile", "profile", "--dry-run"}, table_);
  EXPECT_EQ(table.status, 1);
  EXPECT_EQ(table.err,
            "wendax: cannot import standard input: it is a table file of the messenger, not a document (wendax "
            "show - shows it); nothing changed\n");
}

// ---- Files of other programs -------------------------------------------------------

TEST_F(WendaxFormats, CsvOfNotepadAndOfOtherProgramsIsReadTellingWhoseItIs) {
  ASSERT_EQ(Run({"export", "contacts", "--profile", "profile", "-o", "k.csv"}).status, 0);
  // Saved again by Notepad as "Unicode": UTF-16LE, CR LF kept.
  Write("unicode.csv", Utf16WithMark(ReplaceOnce(File("k.csv"), ",Gdańsk,1990-07-21,", ",Gdynia,1990-07-21,")));
  const ProgramResult unicode = Run({"import", "unicode.csv", "--profile", "profile", "--dry-run"});
  EXPECT_EQ(unicode.status, 0) << unicode.err;
  // The CSV of wendax carries the row id as well as Net and UID, so the row is matched by id and
  // checked against the identity; the documents above were matched on key level 1.
  EXPECT_NE(unicode.out.find("  \"Łukasz Żółkiewski\" (contact 3 of the document): updates row id 4, matched by "
                             "its id (the messenger identity agrees)\n      City: \"Gdańsk\" -> \"Gdynia\"\n"
                             "contacts: 1 updated, 29 unchanged, 0 added\n"),
            std::string::npos)
      << unicode.out;

  // The first three are told by their column headings, though Outlook quotes its fields and the
  // others do not. The last has the column names of wendax itself, separated by semicolons, so no
  // note about a foreign layout is expected.
  const struct {
    std::string file;
    std::string bytes;
    std::string said;  // the line that tells whose layout it is, after "note: FILE" ("": none)
  } foreign[] = {
      {"google.csv",
       "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,Name "
       "Prefix,Name Suffix,Nickname,File As,Organization Name,Organization Title,Organization Department,"
       "Birthday,Notes,Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value\r\n"
       "Małgorzata,,Kowalczyk,,,,,,Gosia,,,,,1984-11-02,,,* myContacts,* Home,gosia.k@example.pl,Mobile,"
       "+48 512 908 331\r\n",
       " is a CSV export of Google Contacts: its columns are read into the contacts columns, and a row sets only "
       "the values it has\n"},
      {"outlook.csv",
       "\"First Name\",\"Middle Name\",\"Last Name\",\"Title\",\"Suffix\",\"Nickname\",\"E-mail Address\","
       "\"Home Phone\",\"Mobile Phone\",\"Home City\"\r\n"
       "\"Małgorzata\",\"\",\"Kowalczyk\",\"\",\"\",\"Gosia\",\"gosia.k@example.pl\",\"\",\"+48 512 908 331\","
       "\"Łódź\"\r\n",
       " is a CSV export of Outlook: its columns are read into the contacts columns, and a row sets only the "
       "values it has\n"},
      {"thunderbird.csv",
       "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,Home "
       "Phone,Fax Number,Pager Number,Mobile Number\r\n"
       "Małgorzata,Kowalczyk,Gosia Kowalczyk,Gosia,gosia.k@example.pl,,,,,,,+48 512 908 331\r\n",
       " is a CSV export of Thunderbird: its columns are read into the contacts columns, and a row sets only "
       "the values it has\n"},
      {"arkusz.csv", "id;Display;City\r\n4;Łukasz Żółkiewski;Gdynia\r\n", ""},
  };
  for (const auto& c : foreign) {
    SCOPED_TRACE(c.file);
    Write(c.file, c.bytes);
    const ProgramResult named = Run({"import", c.file, "--profile", "profile", "--dry-run"});
    EXPECT_EQ(named.status, 0) << named.err;
    // Piped, without --format: told apart from a document by its content.
    const ProgramResult piped = Run({"import", "-", "--profile", "profile", "--dry-run"}, c.bytes);
    EXPECT_EQ(piped.status, 0) << piped.err;
    // The sheet has an id column but no Net and UID, and its row is reported as matched on key
    // level 2, not by its id as in the full export above.
    if (c.said.empty()) {
      EXPECT_EQ(named.out.find("note:"), std::string::npos) << named.out;
      EXPECT_NE(named.out.find("updates row id 4, matched on key level 2\n"
                               "      City: \"Gdańsk\" -> \"Gdynia\"\n"),
                std::string::npos)
          << named.out;
    } else {
      EXPECT_NE(named.out.find("note: " + c.file + c.said), std::string::npos) << named.out;
      EXPECT_NE(piped.out.find("note: standard input" + c.said), std::string::npos) << piped.out;
    }
  }
  // The runs that imported the files above were dry runs, so even those that found changes must
  // leave the table as it was.
  EXPECT_EQ(File("profile/cnt.dtb"), table_);
}

// Each message is compared whole, so the command or directory it offers is checked along with the
// reason, and standard output must stay empty.
TEST_F(WendaxFormats, ShowAndProfileSayWhatToGiveThemInstead) {
  ASSERT_EQ(Run({"export", "contacts", "--profile", "profile", "-o", "k.vcf"}).status, 0);
  // The common end of the three answers from show; what goes before it names the input, its format
  // and the import command, with "-" kept for standard input.
  const std::string instead =
      " --profile DIR --dry-run shows what it changes in a profile; show takes table files (cnt.dtb, cfg.dtb, "
      "their backups) and profile directories\n";
  // For a table file given as the profile, the directory offered is the one the file lies in:
  // profile/cnt.dtb leads to --profile profile. c.xml is no table file, so its message offers no
  // directory.
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string message;
  } cases[] = {
      {{"show", "c.xml"}, "",
       "wendax: c.xml is not a table file but an exchange document (XML): wendax import c.xml" + instead},
      {{"show", "k.vcf"}, "", "wendax: k.vcf is not a table file but vCard cards: wendax import k.vcf" + instead},
      {{"show", "-"}, File("c.xml"),
       "wendax: standard input is not a table file but an exchange document (XML): wendax import -" + instead},
      {{"export", "contacts", "--profile", "profile/cnt.dtb"}, "",
       "wendax: no profile directory profile/cnt.dtb: it is a table file; give --profile profile, the directory "
       "that holds it\n"},
      {{"import", "c.xml", "--profile", "profile/cfg.dtb", "--dry-run"}, "",
       "wendax: no profile directory profile/cfg.dtb: it is a table file; give --profile profile, the directory "
       "that holds it\n"},
      {{"restore", "--profile", "profile/cnt.dtb"}, "",
       "wendax: no profile directory profile/cnt.dtb: it is a table file; give --profile profile, the directory "
       "that holds it\n"},
      {{"export", "contacts", "--profile", "c.xml"}, "", "wendax: no profile directory c.xml: it is a file\n"},
  };
  for (const auto& c : cases) {
    const ProgramResult result = Run(c.args, c.input);
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
  }
}

// ---- Terminals -------------------------------------------------------------------------

TEST_F(WendaxFormats, TheDocumentIsNotWrittenToATerminalButCardsAndCsvAre) {
  // The message is looked for in out because the terminal carries both streams. The terminal turns
  // the program's "\n" into "\r\n", hence the line end expected here.
  const ProgramResult document = RunAllOnTerminal(Started({"export", "contacts", "--profile", "profile", "-o", "-"}));
  EXPECT_EQ(document.status, 1) << document.out;
  EXPECT_EQ(document.out,
            "wendax: export: -o -: standard output is a terminal, and the document is Windows-1250 bytes; give -o "
            "FILE, or pipe it (-o - | iconv -f WINDOWS-1250 -t UTF-8 shows it as text); nothing written\r\n");
  const ProgramResult csv = RunAllOnTerminal(
      Started({"export", "contacts", "--profile", "profile", "--format", "csv", "--select", "4", "-o", "-"}));
  EXPECT_EQ(csv.status, 0) << csv.out;
  EXPECT_EQ(csv.out.substr(0, 11), "id,Net,UID,") << csv.out;
  // The terminal puts a "\r" before each "\n" of its own, so a CSV line end may arrive as
  // "\r\r\n"; a search for "\r\n4," matches either way, where a comparison of the whole text would
  // not.
  EXPECT_NE(csv.out.find("\r\n4,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",Łukasz Żółkiewski,"), std::string::npos) << csv.out;
  // Piped, it goes out whole.
  const ProgramResult piped = Run({"-q", "export", "contacts", "--profile", "profile", "-o", "-"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  // 45 is the length of the declaration, which is plain ASCII; what follows it is Windows-1250 and
  // is not compared.
  EXPECT_EQ(piped.out.substr(0, 45), "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>");
}

// A run that waits for another one says for whom (the process that holds
// the profile notes its id in the lock file, and takes it away as it gives
// the profile up), then goes on once it is given up.
TEST_F(WendaxFormats, AWriterThatWaitsSaysForWhichRunAndGoesOnWhenItEnds) {
  std::string document = ReplaceOnce(File("c.xml"), "+48 512 908 331</cell>", "+48 512 000 777</cell>");
  Write("changed.xml", document);
  // The test process itself holds the lock, so its own id is the one that the lock file and the
  // waiting line must show.
  const std::string pid = std::to_string(getpid());
  platform::FileLock other;
  const Result locked = LockProfile(other, dir_.File("profile"));
  ASSERT_TRUE(locked) << locked.Text();
  EXPECT_EQ(File("profile/wendax.lock"), pid + "\n");
  const std::string waiting = "waiting for another wendax run (pid " + pid + ") to finish…";
  // The lock is given up when the waiting line appears on the terminal, not after a fixed pause,
  // so the run has certainly met the held lock before it can go on.
  const ProgramResult result = program_test::RunOnTerminalTalking(
      Started({"import", "changed.xml", "--profile", "profile", "--yes"}),
      {{waiting, [&other] { other.Release(); }, ""}});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("\r" + waiting), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("saved profile/cnt.dtb"), std::string::npos) << result.out;
  // The run that waited noted its own id once it had the lock, and must have removed it by the
  // time it ended.
  EXPECT_EQ(File("profile/wendax.lock"), "");
  EXPECT_EQ(Run({"show", "profile/cnt.dtb", "--rows", "3", "--columns", "Cellphone", "--csv"}).out,
            "id,Cellphone\r\n3,'+48 512 000 777\r\n");
}

// Held all the while: the same line, then the refusal, and nothing changes.
TEST(WendaxFormatsInProcess, AWriterThatWaitsInVainSaysForWhomThenRefuses) {
  // Runs inside the test process, where the waiting time can be shortened and a terminal described
  // without opening one. Both locks then belong to one process, so FileLock must shut out a second
  // holder there too; a lock that counts per process, such as a POSIX record lock, would let
  // restore through.
  tool_test::ScratchDir dir;
  // The space and the Polish letter must come through unchanged in the paths that the refusal
  // prints.
  const std::string profile = dir.File("profil Łucji");
  ASSERT_EQ(tool_test::RunTool({"sample", profile, "--scramble-key", kKey}).status, 0);
  const std::string before = ReadFile(JoinPath(profile, "cnt.dtb"));
  platform::FileLock other;
  ASSERT_TRUE(LockProfile(other, profile));
  // ProfileLockWait returns a reference to a setting that other code in this process shares, so
  // the old value is put back right after the run, before the checks. The 300 ms set here are the
  // "0.3 s" of the refusal.
  const std::chrono::milliseconds savedWait = ProfileLockWait();
  ProfileLockWait() = std::chrono::milliseconds(300);
  TerminalInfo terminal;
  terminal.errorIsTerminal = true;
  // Wide enough for the waiting line, which is compared in full below.
  terminal.errorColumns = 200;
  // The refusal expected is about the lock and not about the backup named here, so the lock must
  // be asked for before the backup matters.
  const tool_test::RunResult result =
      tool_test::RunTool({"restore", "--profile", profile, "--yes", "--scramble-key", kKey, "cnt.dtb.x.bak"}, "",
                         terminal);
  ProfileLockWait() = savedWait;
  EXPECT_EQ(result.status, 1);
  const std::string waiting = "\rwaiting for another wendax run (pid " + std::to_string(getpid()) + ") to finish…";
  // The beginning and the end of the output are checked separately, which leaves open how the
  // waiting line is redrawn or wiped in between.
  EXPECT_EQ(result.err.substr(0, waiting.size()), waiting) << result.err;
  const std::string refusal = "wendax: another wendax run is changing the profile " + profile + " (it holds " +
                              JoinPath(profile, "wendax.lock") + "); waited 0.3 s; nothing changed\n";
  // An ASSERT, because the subtraction below is unsigned: with a shorter output it would wrap
  // round to a huge position, and substr would throw.
  ASSERT_GE(result.err.size(), refusal.size());
  EXPECT_EQ(result.err.substr(result.err.size() - refusal.size()), refusal) << result.err;
  EXPECT_EQ(ReadFile(JoinPath(profile, "cnt.dtb")), before);
}

}  // namespace

}  // namespace wendax
