// The wendax tool end to end, in-process, in scratch directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "commands/wendax_cli.h"
#include "profile/profile_files.h"
#include "profile/sample_profile.h"
#include "support/readable_text.h"
#include "tables/column_descriptor.h"
#include "tool_test_support.h"

namespace wendax {

namespace {

using tool_test::Backups;
using tool_test::EditTable;
using tool_test::LoadTable;
using tool_test::ReadFile;
using tool_test::ReadTree;
using tool_test::ReplaceOnce;
using tool_test::RunTool;
using tool_test::RunResult;
using tool_test::WithoutDate;
using tool_test::WriteFile;

// Runs the tool's commands in-process through RunTool and judges each run by its exit status, its
// two output streams and the files it leaves. Each fixture test starts from a freshly written
// sample profile, usually exports it, alters a copy of the profile or the document, imports, and
// compares table snapshots or whole directory trees. The sample is scrambled with this key, so a
// test that reads or writes the scrambled columns has to pass the same one, and the tool takes a
// key of exactly 16 bytes.
const std::string kKey = "0123456789abcdef";
// What the sample settings hold in the column Pass. Tests search output for it both to find it and
// to prove it absent; it has no character that XML would write as a reference, so one spelling
// serves for documents and for show.
const std::string kPassword = "k0t w butach!";

// Counts overlapping occurrences, since the search resumes one byte after each find: "aa" is in
// "aaa" twice.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// gtest builds a new fixture for every test, so a test may edit, rename or import into its profile
// without another test seeing it.
class WendaxTool : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body, so no test works on a profile
  // that was not written.
  void SetUp() override {
    const RunResult result = RunTool({"sample", profile_, "--scramble-key", kKey});
    ASSERT_EQ(result.status, 0) << result.err;
  }

  // Exports table ("settings" or "contacts") of profile to target.
  RunResult Export(const std::string& table, const std::string& profile, const std::string& target,
                   std::vector<std::string> extra = {}) {
    // The extra options go after the fixed ones, so a caller adds a key or a selection without
    // repeating the table, the profile and the target.
    std::vector<std::string> args = {"export", table, "--profile", profile, "-o", target};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTool(args);
  }

  // A copy of the sample profile under name.
  std::string CopyProfile(const std::string& name) {
    // The name must be new within the test: the copy is made without an overwrite option, so files
    // already there make it throw.
    const std::string copy = dir_.File(name);
    std::filesystem::copy(profile_, copy, std::filesystem::copy_options::recursive);
    return copy;
  }

  // Declared before profile_, whose initializer calls it; members are built in the order of
  // declaration, so swapping the two would use a directory object not yet constructed.
  tool_test::ScratchDir dir_;
  const std::string profile_ = dir_.File("jan");
};

// Blanks a copy, imports both documents into it and expects the original tables back, cell by
// cell. A value that the export drops or the import skips would stay 0 or empty in the copy and
// show up as a difference.
TEST_F(WendaxTool, ImportIntoABlankedCopyGivesBackEqualTablesAndTheSameDocuments) {
  const std::string contacts = dir_.File("c.xml");
  const std::string settings = dir_.File("s.xml");
  ASSERT_EQ(Export("contacts", profile_, contacts, {"--scramble-key", kKey}).status, 0);
  ASSERT_EQ(Export("settings", profile_, settings, {"--scramble-key", kKey}).status, 0);

  // The copy keeps its rows and its contacts' keys, and loses every other value.
  const std::string copy = CopyProfile("copy");
  for (const char* name : {"cfg.dtb", "cnt.dtb"}) {
    // Only the contacts have keys to keep; in the settings table the columns with the same ids are
    // blanked like the others.
    const bool isContacts = std::string(name) == "cnt.dtb";
    EditTable(JoinPath(copy, name), kKey, [&](DataTable& table) {
      for (int32_t row = 0; row < table.GetRowCount(); ++row) {
        for (const ColumnDef& column : table.Descriptor().Columns()) {
          // These three columns are what the import finds a contact by. Blanked too, the rows
          // could not be matched to the document's contacts, and the test would no longer be about
          // updating rows in place.
          if (isContacts && (column.id == 0 || column.id == 1 || column.id == 8)) continue;
          // The mask leaves only the kind of the column, without the flags stored beside it in
          // type. Whatever is neither of the two integer kinds is blanked as text.
          switch (column.type & COL_KIND_MASK) {
            case COL_INT: table.SetInt(row, column.id, 0); break;
            case COL_INT64: table.SetInt64(row, column.id, 0); break;
            default: table.SetText(row, column.id, "");
          }
        }
      }
    });
  }
  // Proves that the blanking took effect; otherwise the comparison after the import could succeed
  // with an import that did nothing.
  ASSERT_NE(LoadTable(JoinPath(copy, "cnt.dtb"), kKey), LoadTable(JoinPath(profile_, "cnt.dtb"), kKey));

  for (const std::string& document : {contacts, settings}) {
    const RunResult result = RunTool({"import", document, "--profile", copy, "--yes", "--scramble-key", kKey});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("saved "), std::string::npos) << result.out;
  }
  // One backup for each table file: each document changes one table, and saving it sets the
  // earlier file aside.
  EXPECT_EQ(Backups(copy).size(), 2u);
  for (const char* name : {"cfg.dtb", "cnt.dtb"}) {
    const TableSnapshot original = LoadTable(JoinPath(profile_, name), kKey);
    const TableSnapshot imported = LoadTable(JoinPath(copy, name), kKey);
    // Columns and row counts are asserted first, because the loop below indexes both row lists by
    // the same number and compares cells by position.
    ASSERT_EQ(imported.columns, original.columns) << name;
    ASSERT_EQ(imported.rows.size(), original.rows.size()) << name;
    for (size_t row = 0; row < original.rows.size(); ++row) {
      EXPECT_EQ(imported.rows[row], original.rows[row]) << name << " row " << row;
    }
  }

  // Exported again from the same place, the documents are the same apart
  // from the date.
  std::filesystem::rename(profile_, dir_.File("original"));
  // The copy takes over the original's path, which the line above has just freed. The export takes
  // the default owner from the profile directory's name, so a document made from "copy" would
  // differ from the first one for that reason alone.
  std::filesystem::rename(copy, profile_);
  ASSERT_EQ(Export("contacts", profile_, dir_.File("c2.xml"), {"--scramble-key", kKey}).status, 0);
  ASSERT_EQ(Export("settings", profile_, dir_.File("s2.xml"), {"--scramble-key", kKey}).status, 0);
  EXPECT_EQ(WithoutDate(ReadFile(dir_.File("c2.xml"))), WithoutDate(ReadFile(contacts)));
  EXPECT_EQ(WithoutDate(ReadFile(dir_.File("s2.xml"))), WithoutDate(ReadFile(settings)));
}

// A value holding every byte (control bytes too, which users paste into the
// messenger) is exported as references and imported back byte for byte.
TEST_F(WendaxTool, EveryByteValueComesBackFromTheToolsOwnExport) {
  // Starts at 1 because SetText is given a C string, which a zero byte would end. The counter is
  // an int, as a char could not reach the limit of 256; the result is 255 bytes long.
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  EditTable(JoinPath(profile_, "cnt.dtb"), kKey, [&](DataTable& table) { table.SetText(0, 10, every.c_str()); });
  const std::string contacts = dir_.File("c.xml");
  ASSERT_EQ(Export("contacts", profile_, contacts, {"--scramble-key", kKey}).status, 0);
  // Copied after the edit, so that the cell emptied next is the only difference between the two
  // tables, and whole rows can be compared at the end.
  const std::string copy = CopyProfile("copy");
  EditTable(JoinPath(copy, "cnt.dtb"), kKey, [&](DataTable& table) { table.SetText(0, 10, ""); });
  const RunResult result = RunTool({"import", contacts, "--profile", copy, "--yes", "--scramble-key", kKey});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(LoadTable(JoinPath(copy, "cnt.dtb"), kKey).rows, LoadTable(JoinPath(profile_, "cnt.dtb"), kKey).rows);
}

// Two row elements of one key: each tells its own step, and a warning names
// the key; columns the table lacks are named as left out.
TEST_F(WendaxTool, RepeatedKeysTellEachStepAndColumnsLeftOutAreNamed) {
  // One selected contact gives a document with a single row element, so the plain searches below
  // can only find that one.
  const std::string one = dir_.File("one.xml");
  ASSERT_EQ(Export("contacts", profile_, one, {"--select", "3"}).status, 0);
  std::string document = ReadFile(one);
  const size_t rowStart = document.find("\t\t<row ");
  // The 10 is the length of the searched text: two tabs, six characters of the closing tag, and CR
  // LF. rowEnd is thus the start of the line after the row.
  const size_t rowEnd = document.find("\t\t</row>\r\n") + 10;
  const std::string row = document.substr(rowStart, rowEnd - rowStart);
  // The two copies differ in the phone number, so each step of the import has a change of its own
  // to tell; the second also carries a cell for a column that the table lacks.
  const std::string first = ReplaceOnce(row, "+48 512 908 331", "111");
  const std::string second = ReplaceOnce(ReplaceOnce(row, "+48 512 908 331", "222"), "\t\t</row>",
                                         "\t\t\t<cell name=\"Fax\">1</cell>\r\n\t\t</row>");
  // Puts both rows where the single one stood, leaving everything before and after it as exported.
  document = document.substr(0, rowStart) + first + second + document.substr(rowEnd);
  const std::string twice = dir_.File("twice.xml");
  WriteFile(twice, document);

  // The second step is expected to start from "111", not from the number in the table file: a dry
  // run carries each change on to the next step, though it writes nothing.
  const RunResult dry = RunTool({"import", twice, "--profile", profile_, "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("  columns the table lacks, left out: \"Fax\"\n"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("(contact 1 of the document): updates row id 3, matched on key level 1\n"
                         "      Cellphone: \"+48 512 908 331\" -> \"111\"\n"),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("(contact 2 of the document): updates row id 3, matched on key level 1\n"
                         "      Cellphone: \"111\" -> \"222\"\n"),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("warning: contacts 1 and 2 of the document have one key (Net 1, UID \"220871\"): each "
                         "changes row id 3 in turn, the last one's values stay\n"),
            std::string::npos)
      << dry.out;
  // Counts elements of the document, not rows of the table: row id 3 alone is changed, twice,
  // which makes 2 updated.
  EXPECT_NE(dry.out.find("contacts: 2 updated, 0 unchanged, 0 added\n"), std::string::npos) << dry.out;

  // The same facts in JSON. The expected strings include line breaks and indentation, so a change
  // in the layout of the output fails here too.
  const RunResult json = RunTool({"-q", "import", twice, "--profile", profile_, "--dry-run", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"leftOutColumns\": [\n    \"Fax\"\n  ]"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"old\": \"111\",\n          \"new\": \"222\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"repeatedKeys\": [\n    {\n      \"elements\": [\n        1,\n        2\n      ],\n"
                          "      \"rowId\": 3,\n      \"key\": {\n        \"Net\": 1,\n        \"UID\": \"220871\"\n      }\n"),
            std::string::npos)
      << json.out;
}

// Compares the complete report of a dry run, then runs the same import for real and once more, so
// the counts foretold, the counts done and the state left behind are checked against each other.
TEST_F(WendaxTool, DryRunLeavesEveryFileAsItWasAndTellsWhatTheImportWouldDo) {
  const std::string contacts = dir_.File("c.xml");
  ASSERT_EQ(Export("contacts", profile_, contacts).status, 0);
  // The copy lacks "Taxi Barbakan" (a phone-only entry) and "Aga Szczęsna",
  // and Gosia has another e-mail address.
  const std::string copy = CopyProfile("copy");
  // Row indexes count from 0 while row ids here start at 2, so index 29 is row id 31 and index 3
  // is row id 5. The higher index is deleted first: the other way round, the later rows would move
  // up and 29 would be past the end. Index 1 lies before both and still means row id 3.
  EditTable(JoinPath(copy, "cnt.dtb"), "", [](DataTable& table) {
    table.DeleteRow(29);
    table.DeleteRow(3);
    table.SetText(1, SAMPLE_EMAIL, "gosia@nowa.example.pl");
  });
  const auto before = ReadTree(copy);

  // The added contacts are expected as row ids 32 and 33, although 5 and 31 were freed by the
  // deletions: new ids continue after the last one given out, 31. The counts cover the whole
  // document: 1 + 27 + 2 = 30.
  const RunResult dry = RunTool({"import", contacts, "--profile", copy, "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(ReadTree(copy), before);
  // The changed contact with its change, the added ones with their keys;
  // the unchanged ones only counted.
  EXPECT_EQ(dry.out,
            "dry run: import of " + contacts + " into " + JoinPath(copy, "cnt.dtb") + "\n"
            "  \"Gosia Kowalczyk\" (contact 2 of the document): updates row id 3, matched on key level 1\n"
            "      Email: \"gosia@nowa.example.pl\" -> \"gosia.k@example.pl\"\n"
            "  \"Aga Szczęsna\" (contact 4 of the document): added as row id 32\n"
            "      Net: 1, UID: \"451209\", Display: \"Aga Szczęsna\"\n"
            "  \"Taxi Barbakan\" (contact 30 of the document): added as row id 33\n"
            "      Net: 0, UID: \"\", Display: \"Taxi Barbakan\"\n"
            "contacts: 1 updated, 27 unchanged, 2 added\n"
            "dry run: nothing was written\n");

  // --verbose adds the unchanged contacts; the phone-only entries without a
  // user id match by their display name.
  const RunResult verbose = RunTool({"import", contacts, "--profile", copy, "--dry-run", "--verbose"});
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_NE(verbose.out.find("  \"Zbyszek Wójcik\" (contact 1 of the document): matches row id 2 on key level 1, "
                             "no change\n"),
            std::string::npos)
      << verbose.out;
  // Of the 28 contacts that match, 2 do so by display name. The next count is 26 because its
  // pattern leaves out "no change" and so takes in the updated contact as well as the 25 unchanged
  // ones.
  EXPECT_EQ(Count(verbose.out, "on key level 2, no change"), 2u);
  EXPECT_EQ(Count(verbose.out, "on key level 1"), 26u);
  const RunResult summary = RunTool({"import", contacts, "--profile", copy, "--dry-run", "--summary"});
  EXPECT_EQ(summary.out, "dry run: import of " + contacts + " into " + JoinPath(copy, "cnt.dtb") +
                             "\ncontacts: 1 updated, 27 unchanged, 2 added\ndry run: nothing was written\n");
  EXPECT_EQ(ReadTree(copy), before);
  EXPECT_NE(dry.out.find("dry run: nothing was written"), std::string::npos);

  const RunResult real = RunTool({"import", contacts, "--profile", copy, "--yes"});
  ASSERT_EQ(real.status, 0) << real.err;
  EXPECT_NE(real.out.find("contacts: 1 updated, 27 unchanged, 2 added\n"), std::string::npos) << real.out;
  const std::vector<std::string> backups = Backups(copy);
  ASSERT_EQ(backups.size(), 1u);
  // The backup holds the bytes of the table as they were before the import, and the settings file,
  // which this document does not concern, keeps its own.
  EXPECT_EQ(ReadFile(JoinPath(copy, backups[0])), before.at("cnt.dtb"));
  EXPECT_EQ(ReadFile(JoinPath(copy, "cfg.dtb")), before.at("cfg.dtb"));
  EXPECT_EQ(LoadTable(JoinPath(copy, "cnt.dtb")).rows.size(), 30u);

  // Once more: nothing changes, nothing is saved, no second backup.
  const RunResult again = RunTool({"import", contacts, "--profile", copy, "--yes"});
  ASSERT_EQ(again.status, 0) << again.err;
  // All 30 contacts now match without a change, so the table is not saved, and the number of
  // backups stays at 1.
  EXPECT_NE(again.out.find("contacts: 0 updated, 30 unchanged, 0 added"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("nothing changes"), std::string::npos);
  EXPECT_EQ(Backups(copy).size(), 1u);
}

// Changes one ordinary value and one scrambled value in the document, to show that the report
// prints the first in full and of the second only that it changes.
TEST_F(WendaxTool, SettingsDryRunListsOldAndNewValuesButNoSecrets) {
  const std::string settings = dir_.File("s.xml");
  ASSERT_EQ(Export("settings", profile_, settings, {"--scramble-key", kKey}).status, 0);
  std::string document = ReadFile(settings);
  document = ReplaceOnce(document, ">Tahoma, 8pt<", ">Verdana, 9pt<");
  // The reference gives the number of a byte in Windows-1250, not of a Unicode character: 179 is
  // 0xB3, which is "ł" there, while U+00B3 would be a superscript three. The last check of this
  // test reads it back as "ł".
  document = ReplaceOnce(document, ">" + kPassword + "<", ">nowe has&#179;o<");  // "nowe hasło"
  WriteFile(settings, document);
  const auto before = ReadTree(profile_);

  const RunResult dry = RunTool({"import", settings, "--profile", profile_, "--dry-run", "--scramble-key", kKey});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("  Msg/Font: \"Tahoma, 8pt\" -> \"Verdana, 9pt\"\n"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("  Pass: (scrambled value changes)\n"), std::string::npos);
  EXPECT_NE(dry.out.find("settings: 2 values change\n"), std::string::npos);
  // Searches for the first word only, so that even a part of the new password in the report fails
  // the test.
  EXPECT_EQ(dry.out.find("nowe"), std::string::npos);
  EXPECT_EQ(ReadTree(profile_), before);

  // Without the key the new password cannot be stored as the messenger reads it.
  const RunResult keyless = RunTool({"import", settings, "--profile", profile_, "--yes"});
  // The document also sets the font, which needs no key, yet the whole import is refused and the
  // profile stays as it was: a document goes in entirely or not at all.
  EXPECT_EQ(keyless.status, 1);
  EXPECT_NE(keyless.err.find("sets scrambled columns (Pass) and no scramble key was given"), std::string::npos)
      << keyless.err;
  EXPECT_EQ(ReadTree(profile_), before);

  const RunResult real = RunTool({"import", settings, "--profile", profile_, "--yes", "--scramble-key", kKey});
  ASSERT_EQ(real.status, 0) << real.err;
  const TableSnapshot saved = LoadTable(JoinPath(profile_, "cfg.dtb"), kKey);
  // Cells lie in the order of the table's columns, so the column id, 2 for Pass, is first turned
  // into a position. The snapshot was loaded with the key and holds Windows-1250 text, hence the
  // converted literal.
  EXPECT_EQ(saved.rows[0].cells[static_cast<size_t>(saved.ColumnIndex(2))], W("nowe hasło"));
}

// Follows the password through export and show, with the key, without it, and with the options
// that leave it out or reveal it. Each check that a text is absent has a partner showing that the
// neighbouring output is still there.
TEST_F(WendaxTool, SecretsAreCountedOrLeftOutAndShownOnlyWithTheKey) {
  const auto profileBefore = ReadTree(profile_);
  const std::string withSecrets = dir_.File("s.xml");
  const RunResult exported = Export("settings", profile_, withSecrets, {"--scramble-key", kKey});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // The export's request to store the settings first does not touch the profile.
  EXPECT_EQ(ReadTree(profile_), profileBefore);
  // The message names both scrambled columns but counts 1 value, since the sample's Proxy/Pass is
  // empty and an empty value gives nothing away.
  EXPECT_NE(exported.err.find("holds 1 value of scrambled columns (Pass, Proxy/Pass) in the clear"),
            std::string::npos)
      << exported.err;
  EXPECT_NE(ReadFile(withSecrets).find("<cell name=\"Pass\">" + kPassword + "</cell>"), std::string::npos);

  const std::string without = dir_.File("s-safe.xml");
  const RunResult safe = Export("settings", profile_, without, {"--scramble-key", kKey, "--without-secrets"});
  ASSERT_EQ(safe.status, 0) << safe.err;
  EXPECT_EQ(safe.err, "");
  const std::string document = ReadFile(without);
  // The closing quote makes the pattern fit the end of both names, "Pass" and "Proxy/Pass". The
  // check after it makes sure that the rest of the Proxy group was not dropped along with them.
  EXPECT_EQ(document.find("Pass\""), std::string::npos);
  EXPECT_NE(document.find("name=\"Proxy/Port\""), std::string::npos);

  const RunResult keyless = Export("settings", profile_, dir_.File("s-keyless.xml"));
  // Without a key the export still writes a document and says so on standard error; what must not
  // be in it is the password in the clear.
  EXPECT_NE(keyless.err.find("no scramble key was given"), std::string::npos) << keyless.err;
  EXPECT_EQ(ReadFile(dir_.File("s-keyless.xml")).find(kPassword), std::string::npos);

  const std::string cfg = JoinPath(profile_, "cfg.dtb");
  const RunResult hidden = RunTool({"show", cfg});
  ASSERT_EQ(hidden.status, 0) << hidden.err;
  // Without the key a filled scrambled value reads "(scrambled)", and with the key but without
  // --show-secrets it reads "(hidden)". An empty one is printed as "" in both cases.
  EXPECT_NE(hidden.out.find("    Pass = (scrambled)\n"), std::string::npos) << hidden.out;
  EXPECT_NE(hidden.out.find("    Proxy/Pass = \"\"\n"), std::string::npos);
  EXPECT_NE(hidden.err.find("scrambled columns (Pass, Proxy/Pass)"), std::string::npos);
  // With the key a secret is still hidden unless asked for; an empty one
  // hides nothing.
  const RunResult withKey = RunTool({"show", cfg, "--scramble-key", kKey});
  ASSERT_EQ(withKey.status, 0) << withKey.err;
  EXPECT_NE(withKey.out.find("    Pass = (hidden)\n"), std::string::npos) << withKey.out;
  EXPECT_NE(withKey.out.find("    Proxy/Pass = \"\"\n"), std::string::npos);
  EXPECT_EQ(withKey.out.find(kPassword), std::string::npos);
  EXPECT_EQ(withKey.err, "");
  const RunResult shown = RunTool({"show", cfg, "--scramble-key", kKey, "--show-secrets"});
  EXPECT_NE(shown.out.find("    Pass = \"" + kPassword + "\"\n"), std::string::npos);
  // Even with --show-secrets only the column's value may appear; the key itself must be on neither
  // stream.
  EXPECT_EQ(shown.out.find(kKey), std::string::npos);
  EXPECT_EQ(shown.err.find(kKey), std::string::npos);
}

TEST_F(WendaxTool, ShowPrintsHeaderColumnsAndRowsInUtf8) {
  const RunResult shown = RunTool({"show", JoinPath(profile_, "cnt.dtb")});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("version:      3 (revision '4')\n"), std::string::npos) << shown.out;
  // 30 rows and a last row id of 31 agree, because the ids of the sample's contacts begin at 2.
  EXPECT_NE(shown.out.find("rows:         30 read, 30 in the header\n"), std::string::npos);
  EXPECT_NE(shown.out.find("last row id:  31\n"), std::string::npos);
  EXPECT_NE(shown.out.find("extension:    8 bytes, flags 0x1, last row id\n"), std::string::npos);
  EXPECT_NE(shown.out.find("\"Status\"  not-stored"), std::string::npos);
  EXPECT_NE(shown.out.find("\"Sms/Gate\"  dynamic-id"), std::string::npos);
  // The id used in documents is the row id plus 1073741824 (2 to the power of 30), so row id 2
  // becomes 1073741826.
  EXPECT_NE(shown.out.find("row id 2 (1 of 30, document id 1073741826)\n"), std::string::npos);
  // A name in UTF-8 and a note with its line break.
  EXPECT_NE(shown.out.find("    Display = \"Zbyszek Wójcik\"\n"), std::string::npos);
  // The backslashes are doubled in this literal: show prints the two characters \r and \n for a
  // line break, which keeps every value on a single line.
  EXPECT_NE(shown.out.find("    Info = \"Brat taty.\\r\\nImieniny 17 marca.\"\n"), std::string::npos);
  EXPECT_NE(shown.out.find("    LastMessage = 1765710000123\n"), std::string::npos);
}

// One import is run three times: with no terminal, with the answer no and with the answer yes. The
// first two must leave the tree untouched, so the third starts from the same state.
TEST_F(WendaxTool, QuestionsAreAskedOnTheTerminalAndAnsweredNoWithoutOne) {
  const std::string contacts = dir_.File("c.xml");
  ASSERT_EQ(Export("contacts", profile_, contacts).status, 0);
  const std::string copy = CopyProfile("copy");
  // Removes one contact so that the import has something to add; with nothing to change there
  // would be no table to save and no backup to count.
  EditTable(JoinPath(copy, "cnt.dtb"), "", [](DataTable& table) { table.DeleteRow(0); });
  const auto before = ReadTree(copy);

  const RunResult unattended = RunTool({"import", contacts, "--profile", copy});
  EXPECT_EQ(unattended.status, 1);
  EXPECT_NE(unattended.err.find("Import of contacts"), std::string::npos) << unattended.err;
  EXPECT_NE(unattended.err.find("no terminal to answer on, so the answer is no (--yes answers yes)"),
            std::string::npos);
  EXPECT_NE(unattended.err.find("wendax: the import was not confirmed; nothing changed\n"), std::string::npos);
  EXPECT_EQ(ReadTree(copy), before);

  TerminalInfo terminal;
  // RunTool without this argument acts as a run with no terminal. Here the text passed as input is
  // taken as what the user types.
  terminal.inputIsTerminal = true;
  terminal.errorIsTerminal = true;  // progress lines are drawn
  const RunResult declined = RunTool({"import", contacts, "--profile", copy}, "n\n", terminal);
  EXPECT_EQ(declined.status, 1);
  EXPECT_EQ(ReadTree(copy), before);

  const RunResult accepted = RunTool({"import", contacts, "--profile", copy}, "t\n", terminal);
  EXPECT_EQ(accepted.status, 0) << accepted.err;
  EXPECT_NE(accepted.out.find("1 added"), std::string::npos) << accepted.out;
  // The carriage return in front shows that progress is drawn over the same line, which happens
  // when standard error is a terminal.
  EXPECT_NE(accepted.err.find("\r- Reading the data"), std::string::npos);
  // Only the accepted import saved the table, so there is one backup after three runs.
  EXPECT_EQ(Backups(copy).size(), 1u);
}

TEST_F(WendaxTool, OwnerNamesGoIntoDocumentsInWindows1250AndTheProfileNamesTheDefaultFile) {
  // The tool runs inside the test process, so its working directory is the test's own. It is moved
  // so that the relative target and the default file name both land in the scratch directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  const RunResult named =
      RunTool({"export", "contacts", "--profile", profile_, "--owner", "Łukasz", "-o", "owner.xml"});
  const RunResult unnamed = RunTool({"export", "settings", "--profile", profile_});
  const RunResult foreign = RunTool({"export", "settings", "--profile", profile_, "--owner", "日"});
  // Put back before the first assertion: a failed ASSERT leaves the function at once, and the
  // tests that follow would run in the wrong directory.
  std::filesystem::current_path(previous);

  ASSERT_EQ(named.status, 0) << named.err;
  const std::string document = ReadFile(dir_.File("owner.xml"));
  EXPECT_NE(document.find(W("<owner>Łukasz</owner>")), std::string::npos);
  ASSERT_EQ(unnamed.status, 0) << unnamed.err;
  // Without -o and --owner, both the file name and the owner come from the name of the profile
  // directory, "jan".
  EXPECT_NE(ReadFile(dir_.File("quelvin_jan_ustawienia.xml")).find("<owner>jan</owner>"), std::string::npos);
  // A character with no place in Windows-1250 makes the option itself wrong, hence status 2 as for
  // other mistakes on the command line.
  EXPECT_EQ(foreign.status, 2);
  EXPECT_NE(foreign.err.find("has characters that Windows-1250 cannot hold"), std::string::npos);
}

// The list names row id 2 twice, once as document id 1073741826 and once as 2, and row id 5 once.
// Two rows must come out, both under their document ids: 1073741824 + 5 is 1073741829.
TEST_F(WendaxTool, SelectionTakesRowIdsInEitherFormOnceEach) {
  const std::string target = dir_.File("sel.xml");
  const RunResult result =
      Export("contacts", profile_, target, {"--select", "1073741826, 5,2", "--verbose"});
  ASSERT_EQ(result.status, 0) << result.err;
  // With --verbose and no terminal, progress goes to standard error as ordinary lines, without the
  // carriage returns, while the count of contacts goes to standard output.
  EXPECT_NE(result.err.find("- Exporting\n- Reading the descriptor from the table file\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("- Done\n"), std::string::npos);
  EXPECT_NE(result.out.find("2 selected of 30 contacts"), std::string::npos) << result.out;
  const std::string document = ReadFile(target);
  EXPECT_NE(document.find("<chosenData>1</chosenData>"), std::string::npos);
  EXPECT_EQ(Count(document, "<row id="), 2u);
  EXPECT_NE(document.find("<row id=\"1073741826\">"), std::string::npos);
  EXPECT_NE(document.find("<row id=\"1073741829\">"), std::string::npos);
}

// With --noout xmllint parses the file and prints no copy of it, so its exit status tells whether
// the document is well-formed. Machines without the program skip the test instead of failing it.
TEST_F(WendaxTool, DocumentsOfTheSamplePassXmllint) {
  if (!tool_test::HaveXmllint()) GTEST_SKIP() << "xmllint is not on PATH";
  for (const char* table : {"contacts", "settings"}) {
    const std::string target = dir_.File(std::string(table) + ".xml");
    ASSERT_EQ(Export(table, profile_, target, {"--scramble-key", kKey}).status, 0);
    EXPECT_EQ(std::system(("xmllint --noout '" + target + "'").c_str()), 0) << table;
  }
}

TEST_F(WendaxTool, EveryFailureIsOneLineAndAStatus) {
  const std::string empty = dir_.File("empty");
  // The broken profiles and documents are prepared before the table of cases, whose entries refer
  // to them by path.
  std::filesystem::create_directories(empty);
  const std::string broken = dir_.File("broken");
  std::filesystem::create_directories(broken);
  WriteFile(JoinPath(broken, "cnt.dtb"), "not a table file at all");
  WriteFile(JoinPath(broken, "cfg.dtb"), "DTBIN9");
  WriteFile(dir_.File("empty.xml"), "");
  WriteFile(dir_.File("other.xml"), "<?xml version=\"1.0\"?>\r\n<data><info><table>2</table></info></data>\r\n");
  WriteFile(dir_.File("notable.xml"), "<?xml version=\"1.0\"?>\r\n<data><info><table></table></info></data>\r\n");
  WriteFile(dir_.File("root.xml"), "<?xml version=\"1.0\"?>\r\n<root><info><table>1</table></info></root>\r\n");
  ASSERT_EQ(Export("contacts", profile_, dir_.File("contacts.xml")).status, 0);
  const std::string cnt = JoinPath(profile_, "cnt.dtb");
  // Kept for the end of the test, since one case names this very table as the target of its own
  // export.
  const std::string cntBytes = ReadFile(cnt);

  // Status 2 stands for a command line that cannot be carried out as written, and 1 for a command
  // that was understood but failed on its files. The message is a part of the expected line, not
  // the whole of it.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--verbose"}, 2, "no command given"},
      {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
      {{"export"}, 2, "export: TABLE is required"},
      {{"export", "contacts"}, 2, "export: --profile is required"},
      {{"export", "contacts", "--profile", ""}, 2, "export: --profile is empty"},
      {{"export", "tables", "--profile", profile_}, 2, "unknown table \"tables\""},
      {{"export", "contacts", "--profile", profile_, "--bogus"}, 2, "unknown option --bogus"},
      {{"export", "contacts", "--profile", profile_, "--select", "99", "-o", dir_.File("sel.xml")}, 1,
       "no contact in " + cnt + " has the row id 99 "},
      {{"export", "contacts", "--profile", profile_, "--select", "2,99, 98", "-o", dir_.File("sel.xml")}, 1,
       "has the row ids 99, 98 "},
      {{"export", "contacts", "--profile", profile_, "--select", "x"}, 2, "\"x\" is not a row id"},
      {{"export", "settings", "--profile", profile_, "--select", "2"}, 2, "--select applies to contacts only"},
      {{"export", "contacts", "--profile", dir_.File("nowhere")}, 1, "no profile directory"},
      {{"export", "contacts", "--profile", empty}, 1, "it holds neither cfg.dtb nor cnt.dtb"},
      {{"export", "contacts", "--profile", broken}, 1, "cnt.dtb is not a table file"},
      {{"export", "settings", "--profile", broken}, 1, "cfg.dtb is not a table file"},
      {{"export", "contacts", "--profile", profile_, "-o", cnt}, 1, "it is the table file being exported"},
      {{"export", "contacts", "--profile", profile_, "-o", dir_.File("no/such/dir/c.xml")}, 1, "cannot write"},
      {{"import", dir_.File("missing.xml"), "--profile", profile_}, 1, "no such file"},
      {{"import", dir_.File("empty.xml"), "--profile", profile_, "--yes"}, 1,
       "cannot import " + dir_.File("empty.xml") + ": it is empty; nothing changed"},
      {{"import", dir_.File("other.xml"), "--profile", profile_, "--yes"}, 1,
       ": it is for table 2, and only settings (0) and contacts (1) can be imported; nothing changed"},
      {{"import", dir_.File("notable.xml"), "--profile", profile_, "--yes"}, 1,
       ": it names no table, and only settings (0) and contacts (1) can be imported; nothing changed"},
      {{"import", dir_.File("root.xml"), "--profile", profile_, "--dry-run"}, 1,
       ": it is not an exchange document (it has no <data> element holding <info> and <table>); nothing changed"},
      {{"import", dir_.File("contacts.xml"), "--profile", broken, "--yes"}, 1, "cnt.dtb is not a table file"},
      {{"import", dir_.File("empty.xml")}, 2, "import: --profile is required"},
      {{"show"}, 2, "show: PATH is required"},
      {{"show", JoinPath(broken, "cnt.dtb")}, 1, "is not a table file"},
      {{"show", dir_.File("nothing.dtb")}, 1, "no such file"},
      {{"sample", profile_}, 1, "already holds a profile (cfg.dtb); --force replaces it"},
      {{"sample", JoinPath(cnt, "x")}, 1, "cannot create the directory"},
  };
  for (const auto& c : cases) {
    const RunResult result = RunTool(c.args);
    std::string command;
    for (const std::string& arg : c.args) command += arg + " ";
    EXPECT_EQ(result.status, c.status) << command << result.err;
    // rfind with position 0 can only match at the start, so this demands that the line begins with
    // the program's name. Together with the count of one line end it rules out a second message or
    // progress output.
    EXPECT_EQ(result.err.rfind("wendax: ", 0), 0u) << command << result.err;
    EXPECT_EQ(Count(result.err, "\n"), 1u) << command << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << command << result.err;
    EXPECT_EQ(result.out, "") << command;
  }
  // What all the failures together must leave alone: the table named as an export target keeps its
  // bytes, no directory is made for a target, no file is written when a selected id is missing,
  // even where another one exists, and no backup appears.
  EXPECT_EQ(ReadFile(cnt), cntBytes);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("no/such/dir")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("sel.xml")));
  EXPECT_EQ(Backups(profile_).size(), 0u);
}

// The key from a file of the user's own, its first line without the line
// end; a file that others may read, or another user's, is refused before
// anything is read from it.
TEST_F(WendaxTool, ScrambleKeyComesFromAPrivateFileOrTheTerminalOneSourceAtATime) {
  namespace fs = std::filesystem;
  const std::string cfg = JoinPath(profile_, "cfg.dtb");
  // A space and a letter outside ASCII in the name check that the path reaches the file and the
  // messages unchanged. The u8path calls below are needed because the name is UTF-8, which a
  // narrow path is not on every platform.
  const std::string keyFile = dir_.File("klucz Łucji.txt");
  const std::string secret = "    Pass = \"" + kPassword + "\"\n";
  const struct {
    const char* what;
    std::string contents;
    fs::perms permissions;
    int status;
    std::string found;  // in stdout when status is 0, else in stderr
  } cases[] = {
      {"a private file, the line ended", kKey + "\n", fs::perms::owner_read | fs::perms::owner_write, 0, secret},
      {"a private file written on Windows", kKey + "\r\nnext line", fs::perms::owner_read, 0, secret},
      {"a private file without a line end", kKey, fs::perms::owner_read, 0, secret},
      {"its group may read it", kKey + "\n", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, 1,
       "wendax: cannot take the scramble key from " + keyFile + ": other users may read it; make it private: "
       "chmod 600 " + keyFile + "\n"},
      {"everyone may read it", kKey + "\n", fs::perms::owner_read | fs::perms::others_read, 1, "chmod 600 " + keyFile},
      {"a key of the wrong length", "krótki\n", fs::perms::owner_read, 2,
       "wendax: the scramble key (--scramble-key-file " + keyFile + ") must be exactly 16 bytes, not 7\n"},
  };
  // In the last case the length is counted in bytes without the line end: "krótki" has six
  // letters, but "ó" takes two bytes in UTF-8, which gives 7.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the case before may be read-only, and writing over it would then fail for an
    // ordinary user; removing it first needs only rights to the directory.
    fs::remove(fs::u8path(keyFile));
    WriteFile(keyFile, c.contents);
#ifdef _WIN32
    // Windows has no permission bits to look at: only what the file holds.
    if (c.status == 1) continue;
#else
    // Set after writing, for the same reason: several cases leave the owner no right to write. The
    // call replaces all the permission bits, so the process's umask has no say in them.
    fs::permissions(fs::u8path(keyFile), c.permissions);
#endif
    const RunResult result = RunTool({"show", cfg, "--show-secrets", "--scramble-key-file", keyFile});
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE((c.status == 0 ? result.out : result.err).find(c.found), std::string::npos) << result.out << result.err;
    EXPECT_EQ(result.err.find(kKey), std::string::npos);
  }
#ifndef _WIN32
  // Another user's file, however private: root may give a file away.
  if (geteuid() == 0) {
    // Readable by its owner alone, the file would pass the check of its permissions, so the
    // refusal can only come from who owns it. Giving a file away needs root, so other users do not
    // run this part.
    fs::remove(fs::u8path(keyFile));
    WriteFile(keyFile, kKey + "\n");
    fs::permissions(fs::u8path(keyFile), fs::perms::owner_read);
    ASSERT_EQ(chown(keyFile.c_str(), 65534, 65534), 0);
    const RunResult foreign = RunTool({"show", cfg, "--scramble-key-file", keyFile});
    EXPECT_EQ(foreign.status, 1);
    EXPECT_EQ(foreign.err, "wendax: cannot take the scramble key from " + keyFile +
                               ": it belongs to another user; keep the key in a file of your own that only you can "
                               "read (chmod 600 FILE)\n");
  }
#endif
  const RunResult missing = RunTool({"show", cfg, "--scramble-key-file", dir_.File("brak.txt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("brak.txt: No such file or directory"), std::string::npos) << missing.err;

  // On the terminal, without showing it; refused without one.
  TerminalInfo terminal;
  std::string prompt;
  // Stands in for the terminal: it keeps the prompt for the check below and hands over the key as
  // the typed line. It alone makes asking possible here; the run further down without it is
  // refused.
  terminal.readSecret = [&prompt](const std::string& shown, std::string& line, std::error_code&) {
    prompt = shown;
    line = kKey;
    return true;
  };
  const RunResult asked = tool_test::RunTool({"show", cfg, "--show-secrets", "--ask-scramble-key"}, "", terminal);
  EXPECT_EQ(asked.status, 0) << asked.err;
  EXPECT_NE(asked.out.find(secret), std::string::npos);
  EXPECT_EQ(prompt, "scramble key (not shown): ");
  const RunResult noTerminal = RunTool({"show", cfg, "--ask-scramble-key"});
  EXPECT_EQ(noTerminal.status, 2);
  EXPECT_EQ(noTerminal.err, "wendax: --ask-scramble-key needs a terminal to ask on; give the key with "
                            "--scramble-key-file FILE or WENDAX_SCRAMBLE_KEY\n");

  // One source at a time.
  const std::vector<std::string> twoSources[] = {
      {"show", cfg, "--scramble-key", kKey, "--scramble-key-file", keyFile},
      {"--ask-scramble-key", "show", cfg, "--scramble-key-file", keyFile},
      {"show", cfg, "--scramble-key=" + kKey, "--ask-scramble-key"},
  };
  // The key file still holds what the checks above left in it, which is no usable key. The message
  // about the options therefore also shows that two sources are refused before the file is read.
  for (const std::vector<std::string>& args : twoSources) {
    const RunResult result = RunTool(args);
    EXPECT_EQ(result.status, 2) << args.back();
    EXPECT_NE(result.err.find(" excludes --"), std::string::npos) << result.err;
  }
}

// The key given on the command line is overwritten in the process's own
// arguments, in both spellings; operands after "--" are left alone.
TEST(HideScrambleKey, OverwritesTheKeyInPlace) {
  // The key is overwritten with as many asterisks as it has bytes, so the argument keeps its
  // length: 16 for the separate form, 5 for "tajny" after the equals sign.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> after;
    // The expected return value: true when a key was overwritten. It is false for an empty key, an
    // option with nothing after it, operands after "--", and --scramble-key-file, whose value is a
    // path.
    bool shown;
  } cases[] = {
      {{"wendax", "show", "p/cfg.dtb", "--scramble-key", "tajny-klucz-16bt"},
       {"wendax", "show", "p/cfg.dtb", "--scramble-key", "****************"}, true},
      {{"wendax", "--scramble-key=tajny", "show", "x"}, {"wendax", "--scramble-key=*****", "show", "x"}, true},
      {{"wendax", "--scramble-key", "", "show", "x"}, {"wendax", "--scramble-key", "", "show", "x"}, false},
      {{"wendax", "show", "--", "--scramble-key", "plik"}, {"wendax", "show", "--", "--scramble-key", "plik"}, false},
      {{"wendax", "show", "--scramble-key"}, {"wendax", "show", "--scramble-key"}, false},
      {{"wendax", "show", "--scramble-key-file", "klucz.txt"}, {"wendax", "show", "--scramble-key-file", "klucz.txt"},
       false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so the loop must take them by reference, and
    // args must not grow or be reassigned while argv is in use.
    for (std::string& arg : args) argv.push_back(&arg[0]);
    // Ends the array with a null pointer, as main's argv ends; the count passed on leaves it out.
    argv.push_back(nullptr);
    EXPECT_EQ(HideScrambleKey(static_cast<int>(args.size()), argv.data()), c.shown) << c.args.back();
    std::vector<std::string> after;
    // Read back through argv, as a listing of the process's arguments would see them: up to the
    // zero byte, so a shortened or lengthened argument would differ.
    for (size_t i = 0; i < args.size(); ++i) after.push_back(argv[i]);
    EXPECT_EQ(after, c.after);
  }
}

// Takes three names for one moment, creating the file after each of the first two, so each call
// must step past the files already there.
TEST(BackupName, NeverNamesAnExistingBackup) {
  tool_test::ScratchDir dir;
  const std::string path = dir.File("cnt.dtb");
  // One time for all the calls; with a clock read for each, a new second could give a new name and
  // the suffix would not be tested.
  const std::time_t when = std::time(nullptr);
  const std::string first = BackupName(path, when);
  // The stamp depends on the clock and the time zone, so only the length of the name is compared
  // with that of a sample suffix.
  EXPECT_EQ(first.size(), path.size() + std::string(".20261215-031500.bak").size());
  WriteFile(first, "old");
  const std::string second = BackupName(path, when);
  // The 4 is the length of ".bak": the number goes between the stamp and the ending, so that a
  // numbered backup still ends in ".bak".
  EXPECT_EQ(second, first.substr(0, first.size() - 4) + "-2.bak");
  WriteFile(second, "older");
  EXPECT_EQ(BackupName(path, when), first.substr(0, first.size() - 4) + "-3.bak");
}

}  // namespace

}  // namespace wendax
