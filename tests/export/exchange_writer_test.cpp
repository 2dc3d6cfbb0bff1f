// The exchange document writer: whole documents compared byte for byte (the
// date masked) for table files built byte by byte, and the ways a run ends.
#include "export/exchange_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include "document_check.h"
#include "host_interface/run_failure.h"
#include "support/readable_text.h"
#include "support/recording_host.h"
#include "support/scratch_dir.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "tables/dtb_builder.h"

namespace wendax {

namespace {

using export_test::ExpectWellFormed;
using export_test::MaskDate;
using test_support::ReadFile;
using test_support::ScratchDir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Expected in every refusal test here: a missing target directory, a target that is the source,
// and a write cut short all raise this same text, so the text alone does not tell the causes
// apart. The log and lock checks beside it do.
const std::string kCannotCreate = W("Plik nie mógł zostać utworzony!");
// Exactly 16 bytes, the one length the writer accepts. ScrambledColumnsNeedAUsableKey derives its
// 15-byte and 17-byte keys from it, so a change of length here would turn those cases around.
const std::string kKey = "K3y-of-16-bytes!";

// The head every document of these tests starts with: the host answers
// the profile name "jan" and the version texts "1.2.3" and "0.9.74".
std::string Head(const std::string& source, const std::string& tableLine) {
  // The date stands as the placeholder that MaskDate is expected to leave in the document. The
  // source is inserted without escaping, so a path holding "&" or "<" cannot be checked through
  // this helper. tableLine brings its own tabs and line ends and may be empty or several lines
  // long.
  return "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n" +
         W("<!-- Plik wygenerowany automagicznie przez Wendax. Najlepiej za dużo w nim nie mieszać... -->\r\n") +
         "<data>\r\n"
         "\t<info>\r\n"
         "\t\t<date>DD-MM-YY HH:MM:SS</date>\r\n"
         "\t\t<file>" + source + "</file>\r\n" +
         tableLine +
         "\t\t<owner>jan</owner>\r\n"
         "\t\t<version Wendax=\"1.2.3\" quelvin=\"0.9.74\" />\r\n"
         "\t</info>\r\n";
}

// GoogleTest builds a new fixture object for each test, so scratch directory, host record and lock
// state start afresh every time. Tests that run the writer twice within one body share them.
class ExchangeWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.SetProfile("jan", "");
    host_.SetVersions("1.2.3", "0.9.74");
  }

  // Writes the document of the file at source and answers its text with the
  // date masked.
  std::string Export(int32_t kind, const std::string& source, const SelectionList& selection = {}) {
    // A RunFailure is not caught here and so fails the test. Tests that expect one go through
    // FailureOf instead.
    WriteExchangeDocument(host_, kKey, kind, source.c_str(), target_.c_str(), selection);
    return MaskDate(ReadFile(target_));
  }

  // The text of the RunFailure a run raises; "(none)" when it succeeds.
  std::string FailureOf(int32_t kind, const std::string& source, const std::string& target) {
    // Catches RunFailure alone. Another exception type leaves the helper and fails the test, so a
    // match on the text also proves the type of what was raised.
    try {
      WriteExchangeDocument(host_, kKey, kind, source.c_str(), target.c_str(), {});
    } catch (const RunFailure& failure) {
      return failure.Text();
    }
    return "(none)";
  }

  std::vector<HostCall> LockCalls() const {
    // Filters the host's record down to lock and unlock calls in the order they came. Comparing
    // the result with ElementsAre therefore checks number, pairing and order at once, but not
    // which table was locked.
    std::vector<HostCall> calls;
    for (const HostEvent& event : host_.Events()) {
      if (event.call == HostCall::LockTable || event.call == HostCall::UnlockTable) calls.push_back(event.call);
    }
    return calls;
  }

  // Must stay declared before source_ and target_: members are initialised in order of
  // declaration, and both paths are made from this directory.
  ScratchDir scratch_;
  RecordingHost host_;
  std::string source_ = scratch_.Path("cfg.dtb");
  std::string target_ = scratch_.Path("out.xml");
};

// 300 bytes of text whose base64 form holds "/" and "+".
std::string LongSignature() {
  // The phrase is 20 bytes long, so 15 passes give exactly 300 and the final substr cuts nothing.
  // As 300 is divisible by 3, the base64 form is 400 characters without "=" padding: the five
  // equal 80-character stretches expected in SettingsDocument.
  std::string text;
  while (text.size() < 300) text += "Pozdrawiam? >>> ~~~ ";
  return text.substr(0, 300);
}

// Puts one column of every interesting sort into a single row: unnamed, not stored, encoded, with
// markup in its name, 64-bit, binary and dynamic. A change in how one sort is written shows up as
// a difference in this one document.
TEST_F(ExchangeWriterTest, SettingsDocument) {
  dtb::Builder file('3');
  // Row values are matched to the columns by position, so the column that is not stored still
  // needs its dtb::Empty() between the second and the fourth value.
  file.Extension(dtb::EXT_LAST_ROW_ID, 1)
      .Column(0, COL_INT, "Status")
      .Column(2, COL_TEXT)  // no name
      .Column(3, COL_TEXT | COLF_NOT_STORED, "Ukryta")
      .Column(4, COL_TEXT | COLF_ENCODED, "Podpis")
      .Column(5, COL_TEXT, "a\"b")
      .Column(6, COL_INT64, "Licznik")
      .Column(7, COL_BINARY, "R&D <x>")
      .Column(COLID_DYNAMIC | 0x21, COL_TEXT, "Wtyczka.opcja")
      .Row({dtb::Int(-7), dtb::Text(W("a<b & c\td\r\nZażółć Łódź é")), dtb::Empty(),
            dtb::Text(LongSignature()), dtb::Text("\"cytat\""), dtb::Int64(-9000000000LL),
            dtb::Binary("\x01\x02"), dtb::Text("tak")},
           dtb::RowId(1));
  // Has to be an ASSERT: a missing source is no failure for the writer, which would go on to
  // describe an empty table and hide the real cause.
  ASSERT_TRUE(file.WriteTo(source_));

  const std::string document = Export(TABLE_SETTINGS, source_);

  // Eight columns go in and seven come out, as column 3 is not stored. Type 1025 is 1024 for the
  // encoded flag plus 1 for text, and row id 1073741825 is 0x40000000 + 1. Names are attributes
  // and get named entities (&quot;), while cell text gets numeric ones (&#34;), "/" in the base64
  // included. A cell refers to its column by name, or by id when there is no name; the dynamic
  // column has no id at all, and the binary value leaves its cell empty.
  EXPECT_EQ(document,
            Head(source_, "\t\t<table>0</table>\r\n") +
                "\t<descriptor count=\"7\">\r\n"
                "\t\t<col id=\"0\" name=\"Status\" type=\"0\"/>\r\n"
                "\t\t<col id=\"2\" type=\"1\"/>\r\n"
                "\t\t<col id=\"4\" name=\"Podpis\" type=\"1025\" encoded=\"1\"/>\r\n"
                "\t\t<col id=\"5\" name=\"a&quot;b\" type=\"1\"/>\r\n"
                "\t\t<col id=\"6\" name=\"Licznik\" type=\"3\"/>\r\n"
                "\t\t<col id=\"7\" name=\"R&amp;D &lt;x&gt;\" type=\"4\"/>\r\n"
                "\t\t<col name=\"Wtyczka.opcja\" type=\"1\"/>\r\n"
                "\t</descriptor>\r\n"
                "\t<rows count=\"1\">\r\n"
                "\t\t<row id=\"1073741825\">\r\n"
                "\t\t\t<cell name=\"Status\">-7</cell>\r\n" +
                // The Polish letters stay, é does not.
                W("\t\t\t<cell id=\"2\">a&#60;b &#38; c&#9;d&#13;&#10;Zażółć Łódź &#233;</cell>\r\n") +
                "\t\t\t<cell name=\"Podpis\" encoded=\"1\">"
                "UG96ZHJhd2lhbT8gPj4+IH5+fiBQb3pkcmF3aWFtPyA+Pj4gfn5+IFBvemRyYXdpYW0&#47;ID4+PiB+fn4g"
                "UG96ZHJhd2lhbT8gPj4+IH5+fiBQb3pkcmF3aWFtPyA+Pj4gfn5+IFBvemRyYXdpYW0&#47;ID4+PiB+fn4g"
                "UG96ZHJhd2lhbT8gPj4+IH5+fiBQb3pkcmF3aWFtPyA+Pj4gfn5+IFBvemRyYXdpYW0&#47;ID4+PiB+fn4g"
                "UG96ZHJhd2lhbT8gPj4+IH5+fiBQb3pkcmF3aWFtPyA+Pj4gfn5+IFBvemRyYXdpYW0&#47;ID4+PiB+fn4g"
                "UG96ZHJhd2lhbT8gPj4+IH5+fiBQb3pkcmF3aWFtPyA+Pj4gfn5+IFBvemRyYXdpYW0&#47;ID4+PiB+fn4g"
                "</cell>\r\n"
                "\t\t\t<cell name=\"a&quot;b\">&#34;cytat&#34;</cell>\r\n"
                "\t\t\t<cell name=\"Licznik\">-9000000000</cell>\r\n"
                "\t\t\t<cell name=\"R&amp;D &lt;x&gt;\"></cell>\r\n"
                "\t\t\t<cell name=\"Wtyczka.opcja\">tak</cell>\r\n"
                "\t\t</row>\r\n"
                "\t</rows>\r\n"
                "</data>\r\n");
  // ElementsAre demands exactly these lines in this order, so an additional log line in the writer
  // breaks this test too.
  EXPECT_THAT(host_.MessageTexts(HM_LOG),
              ElementsAre("- Export", W("- Wczytuję deskryptor z dtb"), W("- Zapisuję deskryptor"),
                          W("- Zapisuję dane"), "- Gotowe"));
  EXPECT_THAT(LockCalls(), ElementsAre(HostCall::LockTable, HostCall::UnlockTable));
  ExpectWellFormed(target_);
}

// Covers what the contacts table adds to the settings case: marked key columns, a selection and a
// scrambled column. The scrambled value must come out in clear text, which works because the
// builder and the run are given the same key.
TEST_F(ExchangeWriterTest, ContactsDocumentOfTheSelection) {
  const std::string source = scratch_.Path("cnt.dtb");
  dtb::Builder file('3');
  file.Extension(dtb::EXT_LAST_ROW_ID, 7)
      .ScrambleKey(kKey)
      .Column(0, COL_INT, "UIN")
      .Column(1, COL_INT, "Net")
      .Column(3, COL_TEXT | COLF_SCRAMBLED, "Haslo")
      .Column(9, COL_TEXT, "Nick")
      .Row({dtb::Int(100), dtb::Int(1), dtb::Text("tajne1"), dtb::Text("Ala")}, dtb::RowId(5))
      .Row({dtb::Int(200), dtb::Int(1), dtb::Text("tajne2"), dtb::Text("Ola")},
           dtb::RowFlags(ROWF_NOT_SAVED, 6))
      .Row({dtb::Int(300), dtb::Int(2), dtb::Text("tajne3"), dtb::Text("Ela")}, dtb::RowId(7));
  ASSERT_TRUE(file.WriteTo(source));

  // Selected ids carry ROWID_FLAG, as the ids in the document do: row 7 appears as 0x40000000 + 7
  // = 1073741831. Id 99 names no row and leaves no trace. A selection that is not empty also adds
  // the chosenData line to the head. The descriptor counts 5 because the file's four columns are
  // joined by column 8.
  const std::string document =
      Export(TABLE_CONTACTS, source, {ROWID_FLAG | 7, ROWID_FLAG | 6, ROWID_FLAG | 99});

  // Column 8 is marked although the file lacks it: it comes with type 0 and
  // an empty cell in every row. Row 6 is not saved and row 5 not selected,
  // yet both are counted.
  EXPECT_EQ(document,
            Head(source, "\t\t<table>1</table>\r\n\t\t<chosenData>1</chosenData>\r\n") +
                "\t<descriptor count=\"5\">\r\n"
                "\t\t<col id=\"0\" name=\"UIN\" type=\"0\" desc=\"1\" key=\"1\"/>\r\n"
                "\t\t<col id=\"1\" name=\"Net\" type=\"0\" key=\"1\"/>\r\n"
                "\t\t<col id=\"3\" name=\"Haslo\" type=\"4097\"/>\r\n"
                "\t\t<col id=\"8\" type=\"0\" desc=\"1\" key=\"2\"/>\r\n"
                "\t\t<col id=\"9\" name=\"Nick\" type=\"1\"/>\r\n"
                "\t</descriptor>\r\n"
                "\t<rows count=\"3\">\r\n"
                "\t\t<row id=\"1073741831\">\r\n"
                "\t\t\t<cell name=\"UIN\">300</cell>\r\n"
                "\t\t\t<cell name=\"Net\">2</cell>\r\n"
                "\t\t\t<cell name=\"Haslo\">tajne3</cell>\r\n"
                "\t\t\t<cell id=\"8\"></cell>\r\n"
                "\t\t\t<cell name=\"Nick\">Ela</cell>\r\n"
                "\t\t</row>\r\n"
                "\t</rows>\r\n"
                "</data>\r\n");
  // The key reaches the table file reader and nothing else.
  for (const HostEvent& event : host_.Events()) {
    EXPECT_THAT(event.text, Not(HasSubstr(kKey)));
    EXPECT_THAT(event.value, Not(HasSubstr(kKey)));
  }
  ExpectWellFormed(target_);
}

// A file that belongs to neither table: no table line, no lock, and the
// host's key is not used (the file was scrambled with the empty key).
TEST_F(ExchangeWriterTest, ForeignTableFile) {
  dtb::Builder file('3');
  file.Column(1, COL_TEXT | COLF_SCRAMBLED, "Haslo").Row({dtb::Text("jawne")}, dtb::RowId(2));
  ASSERT_TRUE(file.WriteTo(source_));

  // Same scrambled text column as in a contacts file, type 4097 being 4096 for the flag plus 1 for
  // text. What differs is the kind passed in, and with it the key used to read the value.
  const std::string document = Export(kForeignTableKind, source_);

  EXPECT_EQ(document, Head(source_, "") +
                          "\t<descriptor count=\"1\">\r\n"
                          "\t\t<col id=\"1\" name=\"Haslo\" type=\"4097\"/>\r\n"
                          "\t</descriptor>\r\n"
                          "\t<rows count=\"1\">\r\n"
                          "\t\t<row id=\"1073741826\">\r\n"
                          "\t\t\t<cell name=\"Haslo\">jawne</cell>\r\n"
                          "\t\t</row>\r\n"
                          "\t</rows>\r\n"
                          "</data>\r\n");
  EXPECT_THAT(LockCalls(), ::testing::IsEmpty());
  // The request to save goes out for TABLE_SETTINGS, where the host may hold newer values than the
  // file. This kind has no host table behind it.
  EXPECT_THAT(host_.Messages(HM_SAVE_SETTINGS), ::testing::IsEmpty());
}

struct MissingSourceCase {
  int32_t kind;
  const char* tableLine;
  const char* body;  // from the descriptor on
};

// GoogleTest finds this through argument-dependent lookup when it prints a parameter. Without it
// the struct would be shown as raw bytes.
void PrintTo(const MissingSourceCase& c, std::ostream* out) { *out << "kind " << c.kind; }

// The base fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. Using TestWithParam would bring in a second Test base.
class MissingSourceTest : public ExchangeWriterTest,
                          public ::testing::WithParamInterface<MissingSourceCase> {};

// No source file is no failure: the document describes an empty table.
TEST_P(MissingSourceTest, WritesTheEmptyTable) {
  const MissingSourceCase& c = GetParam();
  const std::string missing = scratch_.Path("brak.dtb");

  EXPECT_EQ(Export(c.kind, missing), Head(missing, c.tableLine) + c.body);
  // The host is asked to save its settings even though the source is missing, since the request
  // depends on the kind and not on the file.
  EXPECT_EQ(host_.Messages(HM_SAVE_SETTINGS).size(), c.kind == TABLE_SETTINGS ? 1u : 0u);
  EXPECT_THAT(host_.MessageTexts(HM_LOG), ::testing::Contains("- Gotowe"));
  ExpectWellFormed(target_);
}

// The two bodies differ because the contacts table always lists its marked columns 0, 1 and 8.
// With no file to name them they appear with an id and type 0, and without a name attribute.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MissingSourceTest,
    ::testing::Values(MissingSourceCase{TABLE_SETTINGS, "\t\t<table>0</table>\r\n",
                                        "\t<descriptor count=\"0\">\r\n"
                                        "\t</descriptor>\r\n"
                                        "\t<rows count=\"0\">\r\n"
                                        "\t</rows>\r\n"
                                        "</data>\r\n"},
                      MissingSourceCase{TABLE_CONTACTS, "\t\t<table>1</table>\r\n",
                                        "\t<descriptor count=\"3\">\r\n"
                                        "\t\t<col id=\"0\" type=\"0\" desc=\"1\" key=\"1\"/>\r\n"
                                        "\t\t<col id=\"1\" type=\"0\" key=\"1\"/>\r\n"
                                        "\t\t<col id=\"8\" type=\"0\" desc=\"1\" key=\"2\"/>\r\n"
                                        "\t</descriptor>\r\n"
                                        "\t<rows count=\"0\">\r\n"
                                        "\t</rows>\r\n"
                                        "</data>\r\n"}));

// Source path, profile name and version texts are written with what XML
// forbids there escaped, and nothing else.
TEST_F(ExchangeWriterTest, InfoTextsAreEscapedWhereXmlRequiresIt) {
  // The folder is created but cfg.dtb is not, so the run describes an empty table. That is enough
  // here, as the checks look at the info head alone.
  const std::filesystem::path folder = scratch_.Dir() / "Dom & Praca";
  std::filesystem::create_directory(folder);
  const std::string source = (folder / "cfg.dtb").string();
  // The same characters are tried in both places on purpose: quotes stay as they are in the text
  // of the owner element but become &quot; in the version attributes.
  host_.SetProfile("<ja> & \"ty\"", "");
  host_.SetVersions("1.0 \"beta\" <x>", "2 & 3");

  const std::string document = Export(kForeignTableKind, source);

  // Replaces the first "&" only, so the expectation relies on the scratch directory's own path
  // having none.
  std::string escapedSource = source;
  escapedSource.replace(escapedSource.find('&'), 1, "&amp;");
  EXPECT_THAT(document, HasSubstr("\t\t<file>" + escapedSource + "</file>\r\n"));
  EXPECT_THAT(document, HasSubstr("\t\t<owner>&lt;ja&gt; &amp; \"ty\"</owner>\r\n"));
  EXPECT_THAT(document,
              HasSubstr("\t\t<version Wendax=\"1.0 &quot;beta&quot; &lt;x&gt;\" quelvin=\"2 &amp; 3\" />\r\n"));
  ExpectWellFormed(target_);
}

TEST_F(ExchangeWriterTest, TargetThatCannotBeCreated) {
  // The source is a valid table file, so the failure can come only from the target, whose
  // directory "brak" does not exist.
  ASSERT_TRUE(dtb::Builder('3').Column(0, COL_INT, "UIN").WriteTo(source_));
  const std::string target = (scratch_.Dir() / "brak" / "out.xml").string();

  EXPECT_EQ(FailureOf(TABLE_CONTACTS, source_, target), kCannotCreate);
  // The single log line and the missing lock calls fix the order of a run: the target is dealt
  // with before the table is locked or its descriptor read.
  EXPECT_THAT(host_.MessageTexts(HM_LOG), ElementsAre("- Export"));
  EXPECT_THAT(LockCalls(), ::testing::IsEmpty());
}

// Naming the source file as the target would empty it before it is read.
TEST_F(ExchangeWriterTest, TargetThatIsTheSourceIsRefusedUntouched) {
  dtb::Builder file('3');
  file.Column(0, COL_INT, "UIN").Row({dtb::Int(1)});
  ASSERT_TRUE(file.WriteTo(source_));
  // The extra "." makes a different string for the same file, so comparing the two paths as plain
  // text would not notice the match.
  const std::string sameFile = (scratch_.Dir() / "." / "cfg.dtb").string();

  EXPECT_EQ(FailureOf(TABLE_SETTINGS, source_, sameFile), kCannotCreate);
  // Build() gives the bytes again for comparison with the disk, which shows that the source was
  // neither emptied nor rewritten.
  EXPECT_EQ(ReadFile(source_), file.Build());
  EXPECT_THAT(host_.MessageTexts(HM_LOG), ElementsAre("- Export"));
  EXPECT_THAT(host_.Messages(HM_SAVE_SETTINGS), ::testing::IsEmpty());
  EXPECT_THAT(LockCalls(), ::testing::IsEmpty());
}

// A full disk, made by a file size limit: the cut document is removed, the
// failure raised, the table unlocked, and "- Gotowe" never logged.
TEST_F(ExchangeWriterTest, WriteFailureRemovesTheCutDocument) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a file size limit";
#else
  dtb::Builder file('3');
  file.Column(0, COL_INT, "UIN").Column(1, COL_TEXT, "Nick");
  // The two cells of a row take at least 75 bytes, so 200 rows need more than 15000, far beyond
  // the limit of 4096. The write is sure to fail in the middle of the document.
  for (int i = 0; i < 200; ++i) file.Row({dtb::Int(i), dtb::Text("kontakt numer " + std::to_string(i))});
  // The source must be on disk before the limit is set, because the limit holds for every file
  // this process writes.
  ASSERT_TRUE(file.WriteTo(source_));

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit limited = saved;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // back afterwards without special rights.
  limited.rlim_cur = 4096;
  // Passing the limit sends SIGXFSZ, which ends the process by default. With the signal ignored
  // the write returns an error instead, just as on a full disk.
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string failure = FailureOf(TABLE_CONTACTS, source_, target_);
  // Limit and signal handler are put back before the first check, so that nothing the test
  // framework writes is cut off. FailureOf has caught the RunFailure by then, so these lines are
  // reached.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(failure, kCannotCreate);
  EXPECT_FALSE(std::filesystem::exists(target_));
  EXPECT_THAT(host_.MessageTexts(HM_LOG), Not(::testing::Contains("- Gotowe")));
  // The failure strikes while the table is locked, so the unlock must happen on the way out of the
  // exception as well.
  EXPECT_THAT(LockCalls(), ElementsAre(HostCall::LockTable, HostCall::UnlockTable));
  EXPECT_EQ(host_.LockDepth(TABLE_CONTACTS), 0);
#endif
}

// The command-line tool's choice: scrambled columns left out and counted.
TEST_F(ExchangeWriterTest, ScrambledColumnsLeftOutOnRequest) {
  dtb::Builder file('3');
  file.ScrambleKey(kKey)
      .Column(0, COL_INT, "UIN")
      .Column(3, COL_TEXT | COLF_SCRAMBLED, "Haslo")
      .Row({dtb::Int(1), dtb::Text("tajne")})
      .Row({dtb::Int(2), dtb::Text("")});
  ASSERT_TRUE(file.WriteTo(source_));

  // Starts at -1, a value no count can have, so the check also proves that the writer filled it
  // in.
  int32_t counted = -1;
  ExportOptions options;
  options.scrambledValues = &counted;
  WriteExchangeDocument(host_, kKey, TABLE_CONTACTS, source_.c_str(), target_.c_str(), {}, options);
  // Two rows hold the scrambled column but the second value is empty, and an empty value is not
  // counted.
  EXPECT_EQ(counted, 1);
  EXPECT_THAT(ReadFile(target_), HasSubstr("<cell name=\"Haslo\">tajne</cell>"));

  options.withoutScrambled = true;
  WriteExchangeDocument(host_, kKey, TABLE_CONTACTS, source_.c_str(), target_.c_str(), {}, options);
  // The same variable goes from 1 to 0, so the writer sets the count anew on each run and does not
  // add to it.
  EXPECT_EQ(counted, 0);
  EXPECT_THAT(ReadFile(target_), Not(HasSubstr("Haslo")));
}

// The key's rules, for the plug-in and the tool alike: exactly 16 bytes, and
// without a usable key the stored bytes of a scrambled column are no values,
// so the column is left out (the log says why) instead of being written as
// if it were clear text.
TEST_F(ExchangeWriterTest, ScrambledColumnsNeedAUsableKey) {
  dtb::Builder file('3');
  file.ScrambleKey(kKey)
      .Column(0, COL_INT, "UIN")
      .Column(3, COL_TEXT | COLF_SCRAMBLED, "Haslo")
      .Row({dtb::Int(1), dtb::Text("tajne")});
  ASSERT_TRUE(file.WriteTo(source_));
  // listed tells whether the scrambled column may appear in the document. extraLog holds the lines
  // expected between reading and writing the descriptor: one for an empty key, two for a key of
  // wrong length, which is first rejected and then treated as absent.
  const struct {
    const char* name;
    std::string key;
    bool listed;
    std::vector<std::string> extraLog;
  } cases[] = {
      {"the key", kKey, true, {}},
      {"no key", "", false, {W("- Brak klucza szyfrowania: pomijam kolumny szyfrowane")}},
      {"one byte short", kKey.substr(1), false,
       {W("- Klucz szyfrowania ma złą długość, pomijam go"), W("- Brak klucza szyfrowania: pomijam kolumny szyfrowane")}},
      {"one byte long", kKey + "x", false,
       {W("- Klucz szyfrowania ma złą długość, pomijam go"), W("- Brak klucza szyfrowania: pomijam kolumny szyfrowane")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one host, so without this the log of the earlier runs would still be in the
    // record and the exact comparison would fail from the second case on.
    host_.ClearEvents();
    WriteExchangeDocument(host_, c.key, TABLE_CONTACTS, source_.c_str(), target_.c_str(), {});
    const std::string document = ReadFile(target_);
    // Checked for every key: losing the scrambled column must not cost the row its other cells.
    EXPECT_THAT(document, HasSubstr("<cell name=\"UIN\">1</cell>"));
    if (c.listed) {
      EXPECT_THAT(document, HasSubstr("<cell name=\"Haslo\">tajne</cell>"));
    } else {
      EXPECT_THAT(document, Not(HasSubstr("Haslo")));
    }
    std::vector<std::string> log = {"- Export", W("- Wczytuję deskryptor z dtb")};
    log.insert(log.end(), c.extraLog.begin(), c.extraLog.end());
    log.insert(log.end(), {W("- Zapisuję deskryptor"), W("- Zapisuję dane"), "- Gotowe"});
    EXPECT_THAT(host_.MessageTexts(HM_LOG), ElementsAreArray(log));
    // An empty string is contained in every text, so the check would fail on the first event of
    // the case without a key.
    if (!c.key.empty()) {
      for (const HostEvent& event : host_.Events()) EXPECT_THAT(event.text, Not(HasSubstr(c.key)));
    }
  }
}

}  // namespace

}  // namespace wendax
