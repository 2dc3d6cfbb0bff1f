// What the tool refuses so that no data is lost or garbled, in-process:
// documents that are not whole or not in the encoding they claim, damaged
// table files, scramble keys of the wrong length; and what it leaves out
// without a key.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/well_formed.h"
#include "profile/profile_files.h"
#include "support/environment.h"
#include "support/readable_text.h"
#include "tables/column_descriptor.h"
#include "tables/dtb_builder.h"
#include "text/cp1250.h"
#include "tool_test_support.h"

namespace wendax {

namespace {

using tool_test::ReadFile;
using tool_test::ReadTree;
using tool_test::ReplaceOnce;
using tool_test::RunResult;
using tool_test::RunTool;
using tool_test::WriteFile;

// The key is exactly 16 bytes, the one length the tool takes. The last test depends on that: it
// drops one byte to get 15 and adds one to get 17.
const std::string kKey = "0123456789abcdef";
const std::string kPassword = "k0t w butach!";  // the sample's password

// Names a failing command in the test output. Each argument is followed by a space, so the error
// text streamed right after it stays apart.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += arg + " ";
  return text;
}

// Looks only at the directory itself, not at directories below it. A name must be longer than the
// four characters of the ending, so a file called just ".bak" is not counted.
std::vector<std::string> Backups(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0) names.push_back(name);
  }
  return names;
}

// The line (from 1) of position `at` in text, and its column in bytes.
int LineAt(const std::string& text, size_t at) {
  int line = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}
int ColumnAt(const std::string& text, size_t at) {
  // The search starts one byte before `at`, so a line feed at `at` counts as the end of its own
  // line, in step with LineAt. In "ab\ncd" position 4 finds the line feed at 2, and 4 - 3 + 1
  // gives column 2.
  const size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
  return static_cast<int>(at - (lineStart == std::string::npos ? 0 : lineStart + 1)) + 1;
}

// A sample profile and its contacts document (Windows-1250, as exported).
class ToolRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tool runs in this process and sees its environment. A key set outside the tests would
    // otherwise reach the runs that are meant to have none.
    test_support::SetEnvironment("WENDAX_SCRAMBLE_KEY", nullptr);
    ASSERT_EQ(RunTool({"sample", profile_, "--scramble-key", kKey}).status, 0);
    const RunResult exported =
        RunTool({"export", "contacts", "--profile", profile_, "-o", contacts_, "--scramble-key", kKey});
    ASSERT_EQ(exported.status, 0) << exported.err;
    document_ = ReadFile(contacts_);
  }

  // Must stay declared before the two paths: members are initialized in the order of declaration,
  // and both paths call dir_.File.
  tool_test::ScratchDir dir_;
  const std::string profile_ = dir_.File("jan");
  const std::string contacts_ = dir_.File("c.xml");
  std::string document_;
};

// Derives each faulty or relabelled document from the exported one, imports it and compares the
// profile with a snapshot. The documents that are accepted hold the values already stored, so even
// a successful import must leave the profile as it was.
TEST_F(ToolRefusal, DocumentsAreImportedOnlyWholeAndInTheEncodingTheyClaim) {
  const std::string declared = "encoding=\"Windows-1250\"";
  // Only the bytes are converted here; the declaration still says Windows-1250. That mismatch is a
  // case of its own, and the next line corrects it for the plain UTF-8 case.
  const std::string utf8Bytes = Cp1250ToUtf8(document_);
  const std::string utf8 = ReplaceOnce(utf8Bytes, declared, "encoding=\"UTF-8\"");
  const std::string name = "Zbyszek Wójcik";
  const size_t nameAt = utf8.find(name);
  // The character is put in after nameAt and on the same line, so LineAt(snowman, nameAt) gives
  // the line the message must name.
  const std::string snowman = utf8.substr(0, nameAt) + "Zbyszek ☃ Wójcik" + utf8.substr(nameAt + name.size());
  // Ends the document four bytes into the name, in the middle of a cell's text, with the elements
  // around it still open. The expected position is one past the last byte, hence cut.size() in the
  // message.
  const std::string cut = document_.substr(0, document_.find(W(name)) + 4);
  const std::string lessThan = "<cell name=\"UID\">";
  const size_t lessThanAt = document_.find(lessThan);
  // Without its "<" the opening tag becomes plain text and its closing tag has no partner. The
  // expected message stops after "column ", so only the line is checked.
  const std::string unopened = document_.substr(0, lessThanAt) + document_.substr(lessThanAt + 1);
  const std::string ascii = ReplaceOnce(document_, declared, "encoding=\"US-ASCII\"");
  // The cast matters where char is signed: bytes from 0x80 up would be negative there, and the
  // comparison would find none.
  const size_t firstOther = static_cast<size_t>(
      std::find_if(ascii.begin(), ascii.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
      ascii.begin());
  // The same faults far into a document of several hundred kilobytes, which
  // the check reads a part at a time.
  std::string padding;
  // Nine bytes a line, so 360,000 bytes in all. Comments add no content, but they push the faults
  // down by 40,000 lines, which is why the expected lines are computed from the padded text.
  for (int i = 0; i < 40000; ++i) padding += "<!-- -->\n";
  // The padding goes in after the first line, because XML allows its declaration only at the very
  // start of a document.
  const size_t prologEnd = document_.find('\n') + 1;
  const std::string padded = document_.substr(0, prologEnd) + padding + document_.substr(prologEnd);
  const std::string longCut = padded.substr(0, padded.find(W(name)) + 4);
  const size_t longLessThanAt = padded.find(lessThan);
  const std::string longUnopened = padded.substr(0, longLessThanAt) + padded.substr(longLessThanAt + 1);
  const std::string notExchange =
      "it is not an exchange document (it has no <data> element holding <info> and <table>); nothing changed";
  // Wrongly decoded values would differ from the stored ones and be counted as updated, so this
  // line also shows that the text was read correctly.
  const std::string unchanged = "contacts: 0 updated, 30 unchanged, 0 added";

  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> extra;
    int status;
    std::string message;  // in err, or in out on success
    bool needsLibxml2;    // the message comes from the well-formedness check
    std::string withoutLibxml2;  // the import's own message then ("": no refusal)
  } cases[] = {
      {"utf8", utf8, {}, 0, unchanged, false, ""},
      {"utf8bom", "\uFEFF" + ReplaceOnce(utf8Bytes, " " + declared, ""), {}, 0, unchanged, false, ""},
      {"windows1250", document_, {}, 0, unchanged, false, ""},
      // An editor saved it as UTF-8 and kept the declaration: read as UTF-8
      // (the line that says so is checked by the program's tests).
      {"utf8declared1250", utf8Bytes, {}, 0, unchanged, false, ""},
      // Read as Windows-1250 after all, its UTF-8 bytes hold one that
      // Windows-1250 does not assign (the second of "Ł"): no value is garbled.
      {"utf8declared1250forced", utf8Bytes, {"--force", "--dry-run"}, 1,
       "the value holds a byte that Windows-1250 assigns no character; nothing changed", false, ""},
      {"notinwindows1250", snowman, {}, 1,
       "line " + std::to_string(LineAt(snowman, nameAt)) + " holds a character that Windows-1250 lacks (U+2603)",
       false, ""},
      {"notutf8", ReplaceOnce(document_, declared, "encoding=\"UTF-8\""), {}, 1,
       "it is said to be UTF-8, but line 2 is not valid UTF-8", false, ""},
      {"usascii", ascii, {}, 1,
       "it is said to be US-ASCII, but line " + std::to_string(LineAt(ascii, firstOther)) + " holds other bytes",
       false, ""},
      {"cutinarow", cut, {}, 1,
       "not well-formed XML: line " + std::to_string(LineAt(cut, cut.size())) + ", column " +
           std::to_string(ColumnAt(cut, cut.size())) + ": the document ends before its elements are closed",
       true, "the document ends before its elements are closed"},
      {"lessthanremoved", unopened, {}, 1,
       "not well-formed XML: line " + std::to_string(LineAt(unopened, lessThanAt)) + ", column ", true,
       "line " + std::to_string(LineAt(unopened, lessThanAt)) + ": the document is not well-formed XML"},
      {"longcutinarow", longCut, {}, 1,
       "not well-formed XML: line " + std::to_string(LineAt(longCut, longCut.size())) + ", column " +
           std::to_string(ColumnAt(longCut, longCut.size())) + ": the document ends before its elements are closed",
       true, "the document ends before its elements are closed"},
      {"longlessthanremoved", longUnopened, {}, 1,
       "not well-formed XML: line " + std::to_string(LineAt(longUnopened, longLessThanAt)) + ", column ", true,
       "line " + std::to_string(LineAt(longUnopened, longLessThanAt)) + ": the document is not well-formed XML"},
      {"hello", "hello\n", {}, 1, "not well-formed XML: line 1, column 1", true, "it is no exchange document"},
      {"notable", "<?xml version=\"1.0\"?>\n<data><info><owner>x</owner></info></data>\n", {}, 1, notExchange,
       false, ""},
  };
  // Taken once for all cases, since they share one profile. A case that changed it would make the
  // later ones fail too, so look at the first failure.
  const auto profileBefore = ReadTree(profile_);
  for (const auto& c : cases) {
    // In a build without the check, a case with no message of the import's own has nothing to be
    // compared with.
    if (c.needsLibxml2 && !kWellFormedCheck && c.withoutLibxml2.empty()) continue;
    const std::string message = c.needsLibxml2 && !kWellFormedCheck ? c.withoutLibxml2 : c.message;
    const std::string path = dir_.File(std::string(c.name) + ".xml");
    WriteFile(path, c.bytes);
    std::vector<std::string> args = {"import", path, "--profile", profile_, "--yes", "--scramble-key", kKey};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult result = RunTool(args);
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.err;
    if (c.status == 0) {
      EXPECT_NE(result.out.find(message), std::string::npos) << c.name << "\n" << result.out;
    } else {
      EXPECT_NE(result.err.find("wendax: cannot import " + path + ": "), std::string::npos) << c.name << result.err;
      EXPECT_NE(result.err.find(message), std::string::npos) << c.name << "\n" << result.err;
      EXPECT_EQ(result.out, "") << c.name;
    }
    // Compared inside EXPECT_TRUE, so a failure prints the case's name and not the contents of the
    // files.
    EXPECT_TRUE(ReadTree(profile_) == profileBefore) << c.name;
    EXPECT_TRUE(Backups(profile_).empty()) << c.name;
  }
}

// Puts each damaged contacts table into the profile and runs four commands on it. Only the export
// with --salvage may succeed, and none of them may alter the profile.
TEST_F(ToolRefusal, DamagedTablesAreRefusedUnlessAnExportSalvagesWhatCanBeRead) {
  dtb::Builder contacts('3');
  contacts.Column(0, COL_INT, "Net")
      .Column(1, COL_TEXT, "UID")
      .Column(8, COL_TEXT, "Display")
      .Row({dtb::Int(1), dtb::Text("100"), dtb::Text("Ala")})
      .Row({dtb::Int(1), dtb::Text("200"), dtb::Text("Bob")})
      .Row({dtb::Int(1), dtb::Text("300"), dtb::Text("Cezary")});
  const std::string whole = contacts.Build();
  // Dropping the last 5 bytes cuts into the third record, which leaves 2 readable while the header
  // still says 3. RowCount(5) keeps all three records whole and changes only what the header
  // claims; it works on a copy, so `contacts` stays as built.
  const struct {
    const char* name;
    std::string bytes;
    std::string damage;
    int readable;
  } files[] = {
      {"cutinarecord", whole.substr(0, whole.size() - 5),
       "cnt.dtb is damaged: 2 rows could be read, then a record could not be read; its header counts 3", 2},
      {"cutbetweenrecords", dtb::Builder(contacts).RowCount(5).Build(),
       "cnt.dtb is damaged: 3 rows could be read; its header counts 5", 3},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string cnt = JoinPath(profile_, "cnt.dtb");
    WriteFile(cnt, file.bytes);
    // Taken after the damaged table is written, so that the damage itself does not count as a
    // change.
    const auto profileBefore = ReadTree(profile_);
    const std::string out = dir_.File(std::string(file.name) + ".xml");
    const std::string readable = std::to_string(file.readable) + " rows";
    // The salvaging export must stay last: the document it writes is read after the loop, and each
    // case begins by removing that file.
    const struct {
      std::vector<std::string> args;
      int status;
      std::string message;
      bool written;
    } cases[] = {
        {{"show", cnt}, 1, file.damage, false},
        {{"export", "contacts", "--profile", profile_, "-o", out}, 1,
         file.damage + "; nothing written (--salvage exports the " + readable + " that can be read)", false},
        {{"import", contacts_, "--profile", profile_, "--yes"}, 1, file.damage + "; nothing changed", false},
        {{"export", "contacts", "--profile", profile_, "-o", out, "--salvage"}, 0,
         file.damage + "; --salvage: exporting the " + readable + " that can be read", true},
    };
    for (const auto& c : cases) {
      // Whether the file exists afterwards then depends on this run alone. Removing a file that is
      // not there is no error.
      std::filesystem::remove(out);
      const RunResult result = RunTool(c.args);
      EXPECT_EQ(result.status, c.status) << Joined(c.args) << result.err;
      EXPECT_NE(result.err.find(c.message), std::string::npos) << Joined(c.args) << result.err;
      EXPECT_EQ(std::filesystem::exists(out), c.written) << Joined(c.args);
      EXPECT_TRUE(ReadTree(profile_) == profileBefore) << Joined(c.args);
    }
    // The document counts the rows it holds, 2 or 3, not the 3 or 5 that the damaged header
    // claims.
    EXPECT_NE(ReadFile(out).find("<rows count=\"" + std::to_string(file.readable) + "\">"), std::string::npos);
    // The whole settings table of the same profile is exported as ever.
    EXPECT_EQ(RunTool({"export", "settings", "--profile", profile_, "-o", dir_.File("s.xml")}).status, 0);
  }
}

TEST_F(ToolRefusal, KeysOfAnotherLengthAreRefusedAndWithoutAKeySecretsAreLeftOut) {
  const std::string cfg = JoinPath(profile_, "cfg.dtb");
  const std::string target = dir_.File("s.xml");
  const auto profileBefore = ReadTree(profile_);
  // The message must say where the key came from, the option or the variable, and its length: 15,
  // 17, or 9 for "short key". A null environment leaves the variable unset.
  const struct {
    std::vector<std::string> args;
    const char* environment;
    std::string message;
  } cases[] = {
      {{"show", cfg, "--scramble-key", kKey.substr(0, 15)}, nullptr,
       "the scramble key (--scramble-key) must be exactly 16 bytes, not 15"},
      {{"export", "settings", "--profile", profile_, "-o", target, "--scramble-key", kKey + "!"}, nullptr,
       "the scramble key (--scramble-key) must be exactly 16 bytes, not 17"},
      {{"import", contacts_, "--profile", profile_, "--yes"}, "short key",
       "the scramble key (WENDAX_SCRAMBLE_KEY) must be exactly 16 bytes, not 9"},
  };
  for (const auto& c : cases) {
    test_support::SetEnvironment("WENDAX_SCRAMBLE_KEY", c.environment);
    const RunResult result = RunTool(c.args);
    // Cleared before the checks, so that neither the next case nor the keyless export below finds
    // a key.
    test_support::SetEnvironment("WENDAX_SCRAMBLE_KEY", nullptr);
    // A bad key gives status 2, while refused documents and damaged tables give 1.
    EXPECT_EQ(result.status, 2) << Joined(c.args) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << Joined(c.args) << result.err;
    // The key must not be repeated in the message. Its first 15 bytes are part of both the short
    // and the long key given by option, so one search serves both cases.
    EXPECT_EQ(result.err.find(c.environment != nullptr ? c.environment : kKey.substr(0, 15)), std::string::npos);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  // Has to come before the import below, as it covers only the refused runs.
  EXPECT_TRUE(ReadTree(profile_) == profileBefore);

  // Without a key the scrambled columns are left out of the export, so that
  // importing the document with the key cannot scramble stored bytes again.
  const RunResult keyless = RunTool({"export", "settings", "--profile", profile_, "-o", target});
  ASSERT_EQ(keyless.status, 0) << keyless.err;
  EXPECT_NE(keyless.err.find("left out 2 scrambled columns (Pass, Proxy/Pass): no scramble key was given"),
            std::string::npos)
      << keyless.err;
  const std::string document = ReadFile(target);
  // The quotes are part of the search: "Proxy/Pass" does not contain "Pass" with a quote in front,
  // so the two columns are checked separately. Finding Proxy/Port shows that the unscrambled proxy
  // columns are still exported.
  EXPECT_EQ(document.find("\"Pass\""), std::string::npos);
  EXPECT_EQ(document.find("\"Proxy/Pass\""), std::string::npos);
  EXPECT_NE(document.find("\"Proxy/Port\""), std::string::npos);
  const RunResult imported = RunTool({"import", target, "--profile", profile_, "--yes", "--scramble-key", kKey});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const RunResult shown = RunTool({"show", cfg, "--scramble-key", kKey, "--show-secrets"});
  // The password still reads correctly with the key, so importing a document that lacks the column
  // left the stored value alone.
  EXPECT_NE(shown.out.find("    Pass = \"" + kPassword + "\"\n"), std::string::npos) << shown.out;
  EXPECT_NE(RunTool({"show", cfg}).out.find("    Pass = (scrambled)\n"), std::string::npos);
}

}  // namespace

}  // namespace wendax
