// Cards and CSV rows become the import's rows as the file is read, card by
// card and record by record, with no document between them and the table:
// through the program as a user runs it, a file is still judged as a whole
// (a fault of the file named before a fault of one of its values, wherever
// each lies), and what goes in is what the file says, to the byte. Every
// file is written here, and every expected value typed as a person reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"
#include "tools/tool_test_support.h"

namespace wendax {

namespace {

using program_test::Program;
using program_test::ProgramResult;
using tool_test::WriteFile;

const std::string kKey = "wendax-sample-16";

class WendaxBookRows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Program().empty()) << "WENDAX_PROGRAM names the program under test";
    const ProgramResult sample = Run({"sample", "profile"});
    ASSERT_EQ(sample.status, 0) << sample.err;
  }

  ProgramResult Run(const std::vector<std::string>& args) const {
    return program_test::RunProgramIn(dir_.Path(), args, kKey);
  }

  // Imports bytes saved as name, answering yes.
  ProgramResult Import(const std::string& name, const std::string& bytes) const {
    WriteFile(dir_.File(name), bytes);
    return Run({"import", name, "--profile", "profile", "--yes"});
  }

  tool_test::ScratchDir dir_;
};

std::string Card(const std::string& lines) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n"; }

TEST_F(WendaxBookRows, AFaultOfTheFileIsNamedBeforeAFaultOfAValueThatComesEarlier) {
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"a card with a Cyrillic name, then a line outside every card", "ludzie.vcf",
       Card("FN:Олег\r\n") + Card("FN:Ola\r\n") + "NOTE:zgubiona\r\n",
       "wendax: cannot import ludzie.vcf: as vCard, line 9 is outside every card (BEGIN:VCARD ... END:VCARD); "
       "nothing changed\n"},
      {"a card with a Cyrillic name, then a card never closed: that card is only skipped, the name refuses",
       "ludzie.vcf", Card("FN:Олег\r\n") + "BEGIN:VCARD\r\nFN:Ola\r\n",
       "wendax: cannot import ludzie.vcf: card 1 \"Олег\" (line 1): FN holds \"О\" (U+041E), which Windows-1250 "
       "lacks (--replace-unmappable puts a near character in its place); nothing changed\n"},
      {"a header with a column no one knows, then a quote never closed", "ludzie.csv",
       "Display,Kolor\r\nOla,zielony\r\nEwa,\"niebieski\r\n",
       "wendax: cannot import ludzie.csv: as CSV, line 3 opens a quoted field that is never closed; nothing "
       "changed\n"},
      {"a record of too few fields, then text after a closing quote", "ludzie.csv",
       "Display,Info\r\nOla\r\nEwa,\"tak\"nie\r\n",
       "wendax: cannot import ludzie.csv: as CSV, line 3 has text after the closing quote of a field; nothing "
       "changed\n"},
      {"a Cyrillic value, then a record of too few fields", "ludzie.csv", "Display,Info\r\nOla,Олег\r\nEwa\r\n",
       "wendax: cannot import ludzie.csv: as CSV, line 3 has 1 fields, the header 2; nothing changed\n"},
      {"a header with a column no one knows, then a record of too few fields", "ludzie.csv",
       "Display,Kolor\r\nOla\r\n",
       "wendax: cannot import ludzie.csv: as CSV, line 2 has 1 fields, the header 2; nothing changed\n"},
      {"empty lines alone", "ludzie.csv", "\r\n\r\n",
       "wendax: cannot import ludzie.csv: as CSV, it holds no header of column names; nothing changed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult imported = Import(c.name, c.bytes);
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.err, c.refusal);
  }
}

TEST_F(WendaxBookRows, ValuesGoInAsTheFileHoldsThem) {
  // What a document would have had to write as references: markup, quotes,
  // line breaks, a tab, trailing blanks and a control character; and empty
  // lines at the end of a file of one column, which are no records.
  const ProgramResult imported =
      Import("ludzie.csv",
             "Display,Info,Group\r\n"
             "\"<Ola & Ewa>\",\"\"\"cytat\"\" i 'apostrof'\r\nnowa linia\ttab  \",a]]>b\r\n"
             "Zośka,\x01 sterujący,\r\n");
  ASSERT_EQ(imported.status, 0) << imported.err;
  const ProgramResult shown =
      Run({"show", "profile/cnt.dtb", "--csv", "--columns", "Display,Info,Group", "--rows", "32,33"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "id,Display,Info,Group\r\n"
            "32,<Ola & Ewa>,\"\"\"cytat\"\" i 'apostrof'\r\nnowa linia\ttab  \",a]]>b\r\n"
            "33,Zośka,\x01 sterujący,\r\n");

  WriteFile(dir_.File("jedna.csv"), "Display\r\nAla\r\nBela\r\n\r\n\r\n");
  const ProgramResult one = Run({"import", "jedna.csv", "--profile", "profile", "--yes", "--dry-run"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("contacts: 0 updated, 0 unchanged, 2 added"), std::string::npos) << one.out;
}

}  // namespace

}  // namespace wendax
