// ImportDocument end to end through a recording profile host, with literal
// documents: what a run did (its result and the host's tables), the
// questions and log lines, the messages the host must see in their order,
// and failures.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_interface/run_failure.h"
#include "import/exchange_reader.h"
#include "import_test_files.h"
#include "support/call_renderer.h"
#include "support/host_tables.h"
#include "support/readable_text.h"
#include "support/recording_host.h"
#include "support/scratch_dir.h"

namespace wendax {

namespace {

using test_support::AddColumns;
using test_support::AddTextRow;
using test_support::CellText;
using test_support::RenderCalls;
using test_support::RenderMessages;
using test_support::ScratchDir;

// lines from line `from` (from 0) on.
std::vector<std::string> Tail(const std::vector<std::string>& lines, size_t from) {
  // `from` must not exceed the number of lines, or the first iterator lies past the end; the calls
  // here pass 1 or 2. Iterator arithmetic takes a signed offset, hence the cast.
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
}

// lines with line `index` (from 0) replaced.
std::vector<std::string> ReplaceLine(std::vector<std::string> lines, size_t index, const std::string& line) {
  // at() throws when the document has too few lines, so a shorter head breaks the test instead of
  // writing out of bounds. The vector is taken by value, so the caller's lines stay as they are.
  lines.at(index) = line;
  return lines;
}

// text with the first `from` replaced by `to`; fails the test when there is none.
std::string ReplaceFirst(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // EXPECT_NE does not end the function, so the return below still has to handle npos: it hands
  // the text back unchanged and the test goes on, already marked as failed.
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.substr(0, at) + to + text.substr(at + from.size());
}

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// The expected lines hold message id 1 and its text. The literals are UTF-8 in this source, while
// the host is given Windows-1250, so W converts each one that holds Polish letters; the ASCII
// kLogDone needs no conversion.
const std::string kLogImport = W("msg 1 - Importuję");
const std::string kLogDescriptor = W("msg 1 - Wczytuję deskryptor");
const std::string kLogData = W("msg 1 - Wczytuję dane");
const std::string kLogDone = "msg 1 - Gotowe";
// The number is put in after the conversion, and the same word follows every count, so
// LogColumns(0) and LogColumns(5) differ in the digits alone.
std::string LogColumns(int n) { return W("msg 1 - Wczytałem ") + std::to_string(n) + " kolumn"; }
const std::string kCannotLoad = W("Nie mogłem wczytać pliku!");
const std::string kWrongTable = W("Importowane mogą być tylko tablice ustawień i kontaktów!");

// Only `what` is converted here. Owner, date and comment go in as given, so a caller passing
// Polish letters in them must convert them first. An empty value still leaves its label, or for
// the comment a line of two blanks.
std::string Confirmation(const std::string& what, const std::string& owner, const std::string& date,
                         const std::string& comment) {
  return "Import " + W(what) + "\r\n  Wygenerowany przez: " + owner + "\r\n  Dnia: " + date + "\r\n  " +
         comment + W("\r\nZaimportować?");
}
const std::string kSettingsQuestion =
    "msg 10202 " + Confirmation("konfiguracji", "jan", "15-12-26 10:00:00", "");
// This question has the same message id, 10202, as the confirmation, so queued answers are used up
// across both: the first answer goes to the confirmation, the second to this warning. `list` is
// the rejected columns joined with a comma and a blank.
std::string Warning(const std::string& list) {
  return W("msg 10202 Poniższe kolumny nie zostaną wczytane: \r\n") + list +
         W("\r\n - zmieniłeś coś w xml'u,\r\n - masz włączone nie wszystkie wtyczki\r\n"
           " - wtyczki są w innych wersjach.\r\n\r\nKontynuować?");
}

// The documents below refer to this column by name and give no id for it, so a value that arrives
// here shows that the id was looked up in the host's table.
constexpr int32_t kSkin = COLID_DYNAMIC | 1;

// What each contact row element came to: "<row id> on <key level>".
std::vector<std::string> Matches(const ImportResult& result) {
  // Level 0 means that no key matched and the contact was added; 1 and up is the key level that
  // found it. A row id of -1 stands for an add that failed.
  std::vector<std::string> lines;
  for (const ContactMatch& match : result.contacts) {
    lines.push_back(std::to_string(match.rowId) + " on " + std::to_string(match.level));
  }
  return lines;
}

// The values of a contact row are handed to the host before the host is
// told of that contact (HM_CONTACT_CHANGED), and after the notice of the
// contact before it; none come after the last notice.
void ExpectValuesBeforeTheirNotice(const std::vector<HostEvent>& events) {
  // `start` is the first event after the last contact notice, so each stretch between two notices
  // is checked against the notice that closes it.
  size_t start = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].call != HostCall::Message || events[i].id != HM_CONTACT_CHANGED) continue;
    for (size_t j = start; j < i; ++j) {
      if (events[j].call == HostCall::SetValue) {
        // For a stored value args[1] is the row, for the notice args[0] is the contact; the two
        // must be the same id. A value for the next contact that came too early would show up
        // here.
        EXPECT_EQ(events[j].args[1], events[i].args[0]) << "call " << j;
      }
    }
    start = i + 1;
  }
  for (size_t j = start; j < events.size(); ++j) EXPECT_NE(events[j].call, HostCall::SetValue) << "call " << j;
}

// GoogleTest builds a new fixture for each test, so tables, events and queued answers do not pass
// from one test to another. Within a test they do pass from one import to the next, which is why
// the looping tests clear the events first.
class ImportDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each column serves a case: 6 is a number, 9 has no name and can be reached by id only, 12 is
    // marked as encoded, and the last has a dynamic id.
    AddColumns(host_, TABLE_SETTINGS,
               {{5, COL_TEXT, "lang"}, {6, COL_INT, "volume"}, {9, COL_TEXT, nullptr},
                {12, COL_TEXT | COLF_ENCODED, "sig"}, {kSkin, COL_TEXT, "skin"}});
    // The settings tests read position 0, so the table needs this one row before an import runs.
    host_.Table(TABLE_SETTINGS)->AddRow(-1);
    AddColumns(host_, TABLE_CONTACTS,
               {{0, COL_TEXT, "uid"}, {1, COL_INT, "net"}, {8, COL_TEXT, "display"}, {30, COL_TEXT, "note"}});
    ala_ = AddTextRow(host_, TABLE_CONTACTS, {{0, "100"}, {8, "Ala"}});
    bob_ = AddTextRow(host_, TABLE_CONTACTS, {{0, "200"}, {8, "Bob"}});
    // The net column holds an integer, so it is set apart from the text columns. Both contacts get
    // 1, which leaves uid to tell them apart when uid and net are keys together.
    for (int32_t row : {ala_, bob_}) host_.Table(TABLE_CONTACTS)->SetInt(row, 1, 1);
  }

  // Imports the document made of the lines, written to a file of that name.
  ImportResult Import(const std::string& name, const std::vector<std::string>& lines) {
    // A second import in one test works on the same host, so it finds the rows and values the
    // first one left.
    return ImportDocument(host_, scratch_.Write(name, Document(lines)));
  }

  // The messages the host received, as lines.
  std::vector<std::string> Messages() const { return RenderMessages(host_.Events()); }
  // The values handed to the host, as lines.
  std::vector<std::string> Values() const { return RenderCalls(host_.Events(), {HostCall::SetValue}); }

  // Reads position 0 of the settings table, while Contact takes the row id that the host gave out.
  std::string Setting(int32_t column) { return CellText(host_, TABLE_SETTINGS, 0, column); }
  std::string Contact(int32_t row, int32_t column) { return CellText(host_, TABLE_CONTACTS, row, column); }

  ScratchDir scratch_;
  RecordingHost host_;
  int32_t ala_ = 0, bob_ = 0;
};

// The row id in the document, 1073741825, fits no row of the settings table, and the values must
// still land in its single row. The lang cell comes twice, first pl and then en, to show which one
// stays.
TEST_F(ImportDocumentTest, SettingsDocumentGoesIntoRowZeroAndIsSaved) {
  const ImportResult result = Import(
      "settings.xml",
      Concat(DocumentHead("0"),
             {"\t<descriptor count=\"5\">",
              "\t\t<col id=\"5\" name=\"lang\" type=\"1\"/>",
              "\t\t<col id=\"6\" name=\"volume\" type=\"16\"/>",  // differs above the low four bits
              "\t\t<col id=\"9\" type=\"1\"/>",
              "\t\t<col name=\"skin\" type=\"1\"/>",
              "\t\t<col id=\"12\" name=\"sig\" type=\"1025\" encoded=\"1\"/>",
              "\t</descriptor>",
              "\t<rows count=\"1\">",
              "\t\t<row id=\"1073741825\">",
              "\t\t\t<cell name=\"skin\">Zielony</cell>",
              "\t\t\t<cell name=\"lang\">pl</cell>",
              "\t\t\t<cell name=\"volume\">-7</cell>",
              "\t\t\t<cell id=\"9\">a&#60;b &amp; c</cell>",
              "\t\t\t<cell name=\"sig\" encoded=\"1\">WmG&#47;87Pm</cell>",
              "\t\t\t<cell name=\"lang\">en</cell>",
              "\t\t</row>",
              "\t</rows>",
              "</data>"}));
  EXPECT_EQ(result.table, TABLE_SETTINGS);
  EXPECT_TRUE(result.confirmed);
  EXPECT_THAT(result.contacts, IsEmpty());
  // The question before anything is read, the log lines, and once every
  // value is in, the note that the settings changed, then the request to
  // store them.
  EXPECT_THAT(Messages(), ElementsAre(kLogImport, kSettingsQuestion, kLogDescriptor, LogColumns(5), kLogData,
                                      "msg 28", "msg 20", kLogDone));
  // The last event of any kind has to be the closing log line, so nothing reaches the host after
  // the import has said it is done.
  EXPECT_EQ(host_.Events().back().call, HostCall::Message);
  // The scan starts at the first settings notice and runs to the end. at(0) throws if that notice
  // was not sent, so the loop cannot pass by having nothing to look at.
  for (size_t i = host_.Positions(HM_SETTINGS_CHANGED).at(0); i < host_.Events().size(); ++i) {
    EXPECT_NE(host_.Events()[i].call, HostCall::SetValue) << "call " << i;
  }
  // The row goes into row 0, a later cell of a column winning; the column
  // whose type differs above the low four bits is taken; references and
  // base64 are decoded.
  EXPECT_EQ(Setting(5), "en");
  // The descriptor gives type 16, and 16 & 15 is 0, the same low four bits as the type 0 that the
  // integer column net carries in the contacts document below.
  EXPECT_EQ(Setting(6), "-7");
  EXPECT_EQ(Setting(9), "a<b & c");
  // References are resolved before base64: &#47; becomes a slash, giving WmG/87Pm, which decodes
  // to the bytes 5A 61 BF F3 B3 E6. Those are this word in Windows-1250, so the decoded bytes are
  // stored without a further conversion.
  EXPECT_EQ(Setting(12), W("Zażółć"));
  EXPECT_EQ(Setting(kSkin), "Zielony");
}

// uid and net form key level 1, display is level 2. The first row must find Bob by 200 and 1
// although its display name is Robert; the second matches at neither level and has to be added.
TEST_F(ImportDocumentTest, ContactsDocumentUpdatesMatchedContactsAndAddsTheOthers) {
  const ImportResult result = Import(
      "contacts.xml",
      Concat(DocumentHead("1"),
             {"\t<descriptor count=\"4\">",
              "\t\t<col id=\"0\" name=\"uid\" type=\"1\" desc=\"1\" key=\"1\"/>",
              "\t\t<col id=\"1\" name=\"net\" type=\"0\" key=\"1\"/>",
              "\t\t<col id=\"8\" name=\"display\" type=\"1\" desc=\"1\" key=\"2\"/>",
              "\t\t<col id=\"30\" name=\"note\" type=\"1\"/>",
              "\t</descriptor>",
              "\t<rows count=\"2\">",
              // the row id is ignored: it names Ala, the keys name Bob
              "\t\t<row id=\"" + std::to_string(ala_) + "\">",
              "\t\t\t<cell name=\"uid\">200</cell>",
              "\t\t\t<cell name=\"net\">1</cell>",
              "\t\t\t<cell name=\"display\">Robert</cell>",
              "\t\t\t<cell name=\"note\">x</cell>",
              "\t\t</row>",
              "\t\t<row id=\"1073741900\">",
              "\t\t\t<cell name=\"uid\">300</cell>",
              "\t\t\t<cell name=\"net\">1</cell>",
              "\t\t\t<cell name=\"display\">Cyryl</cell>",
              "\t\t</row>",
              "\t</rows>",
              "</data>"}));
  // Two contacts from SetUp and one added. This is an ASSERT because the next line reads the row
  // at position 2, which exists only if the add took place.
  ASSERT_EQ(host_.Table(TABLE_CONTACTS)->GetRowCount(), 3);
  const int32_t cyryl = host_.Table(TABLE_CONTACTS)->GetRowId(2);
  const std::string b = std::to_string(bob_), c = std::to_string(cyryl);
  EXPECT_EQ(result.table, TABLE_CONTACTS);
  EXPECT_TRUE(result.confirmed);
  EXPECT_THAT(Matches(result), ElementsAre(b + " on 1", c + " on 0"));
  // Each contact is reported after its values; a new one is added first.
  EXPECT_THAT(Messages(), ElementsAre(kLogImport,
                                      "msg 10202 " + Confirmation("kontaktów", "jan",
                                                                  "15-12-26 10:00:00", ""),
                                      kLogDescriptor, LogColumns(4), kLogData, "msg 232 " + b, "msg 230",
                                      "msg 232 " + c, kLogDone));
  ExpectValuesBeforeTheirNotice(host_.Events());
  EXPECT_EQ(Contact(bob_, 8), "Robert");
  EXPECT_EQ(Contact(bob_, 30), "x");
  // Ala's row id stands in the document's first row, so a reader that went by row ids would have
  // renamed her to Robert.
  EXPECT_EQ(Contact(ala_, 8), "Ala");
  EXPECT_EQ(Contact(ala_, 30), "");
  EXPECT_EQ(Contact(cyryl, 0), "300");
  EXPECT_EQ(Contact(cyryl, 1), "1");
  EXPECT_EQ(Contact(cyryl, 8), "Cyryl");
}

// Rows wait, read, until every one is checked: long values, far column
// ids, rows of other columns than the one before them, and a column given
// twice in a row all arrive as written.
TEST_F(ImportDocumentTest, EveryRowsValuesArriveAsWrittenWhateverTheirLengthAndColumns) {
  // The ids 200 and 20000 lie far from the fixture's highest contact column, 30, so storage sized
  // by the small ids, or by the columns of a single row, would not hold them.
  AddColumns(host_, TABLE_CONTACTS, {{200, COL_TEXT, "far"}, {20000, COL_TEXT, "farther"}});
  std::string longText;
  // The phrase has 18 characters, one byte each in Windows-1250, so 40 copies and the bar make 721
  // bytes. The bar keeps the final blank inside the value and makes a lost end show in the
  // comparison.
  for (int i = 0; i < 40; ++i) longText += W("Zażółć gęślą jaźń ");
  const std::string longValue = longText + "|";
  // There is no descriptor and so no key column; each of the three rows therefore becomes a new
  // contact, in document order, at positions 2, 3 and 4.
  const ImportResult result = Import(
      "values.xml",
      Concat(DocumentHead("1"),
             {"\t<rows count=\"3\">",
              "\t\t<row>",
              "\t\t\t<cell name=\"farther\">" + longValue + "</cell>",
              "\t\t\t<cell name=\"uid\">400</cell>",
              "\t\t\t<cell name=\"far\">pierwszy</cell>",
              "\t\t</row>",
              "\t\t<row>",
              "\t\t\t<cell name=\"uid\">500</cell>",
              "\t\t\t<cell name=\"note\">x</cell>",
              "\t\t\t<cell name=\"note\">" + W("ostatnia notatka") + "</cell>",
              "\t\t</row>",
              "\t\t<row>",
              "\t\t\t<cell name=\"uid\">600</cell>",
              "\t\t\t<cell name=\"far\"></cell>",
              "\t\t\t<cell name=\"farther\">" + W("krótko") + "</cell>",
              "\t\t</row>",
              "\t</rows>",
              "</data>"}));
  ASSERT_TRUE(result.confirmed);
  ASSERT_EQ(host_.Table(TABLE_CONTACTS)->GetRowCount(), 5);
  const int32_t first = host_.Table(TABLE_CONTACTS)->GetRowId(2);
  const int32_t second = host_.Table(TABLE_CONTACTS)->GetRowId(3);
  const int32_t third = host_.Table(TABLE_CONTACTS)->GetRowId(4);
  EXPECT_EQ(Contact(first, 0), "400");
  // The long cell is the first one of its row, so its text has to outlast the reading of the cells
  // and rows after it.
  EXPECT_EQ(Contact(first, 20000), longValue);
  EXPECT_EQ(Contact(first, 200), "pierwszy");
  EXPECT_EQ(Contact(second, 0), "500");
  // The note cell is given as x and then again, and the later value stands.
  EXPECT_EQ(Contact(second, 30), W("ostatnia notatka"));
  // The second row has no far cell. An empty result shows that pierwszy from the row before did
  // not carry over.
  EXPECT_EQ(Contact(second, 200), "");
  EXPECT_EQ(Contact(third, 0), "600");
  EXPECT_EQ(Contact(third, 200), "");
  EXPECT_EQ(Contact(third, 20000), W("krótko"));
}

TEST_F(ImportDocumentTest, ConfirmationTextHasEveryLabelInItsOrder) {
  // `table` is the text of the table element as written, `info` the further lines inside the info
  // element. A label whose element is missing must still appear, with nothing after it.
  const struct {
    const char* table;
    std::vector<std::string> info;
    std::string question;
    int32_t read;  // the table the document is taken for
  } cases[] = {
      {"1",
       {"\t\t<comment>Kopia z pracy</comment>"},
       Confirmation("kontaktów", "", "", "Kopia z pracy"),
       TABLE_CONTACTS},
      {"abc",  // no number reads as 0: the settings table
       {"\t\t<owner>Jan &amp; Ewa</owner>", "\t\t<date>01-02-03 04:05:06</date>"},
       Confirmation("konfiguracji", "Jan & Ewa", "01-02-03 04:05:06", ""),
       TABLE_SETTINGS},
      {" 1st", {}, Confirmation("kontaktów", "", "", ""), TABLE_CONTACTS},
  };
  for (const auto& c : cases) {
    host_.ClearEvents();
    // Answer 0 ends the run at the confirmation, so these short documents need neither a
    // descriptor nor rows.
    host_.QueueAnswers({0});
    std::vector<std::string> lines = {"<data>", "\t<info>", std::string("\t\t<table>") + c.table + "</table>"};
    lines = Concat(Concat(lines, c.info), {"\t</info>", "</data>"});
    const ImportResult result = Import("question.xml", lines);
    EXPECT_THAT(Messages(), ElementsAre(kLogImport, "msg 10202 " + c.question)) << c.table;
    // The table is set in the result even when the import is declined. The text \" 1st\" counts as
    // 1: the leading blank is skipped and reading stops at the first character that is no digit.
    EXPECT_EQ(result.table, c.read) << c.table;
    EXPECT_FALSE(result.confirmed) << c.table;
  }
}

// The descriptor gives the text column lang the type 0, which is rejected and so brings up the
// second question. Column 9 is acceptable, so its cell would be written if the run went on after a
// 0.
TEST_F(ImportDocumentTest, AnswerZeroAtEitherQuestionWritesNothingAndLogsNoMore) {
  const auto lines = Concat(DocumentHead("0"),
                            {"\t<descriptor>", "\t\t<col id=\"5\" name=\"lang\" type=\"0\"/>", "\t</descriptor>",
                             "\t<rows>", "\t\t<row id=\"1\">", "\t\t\t<cell id=\"9\">v</cell>", "\t\t</row>",
                             "\t</rows>", "</data>"});
  // An answer has to be queued before the import that uses it. With nothing queued the host's
  // reply lets the import go on, which the tests that queue no answer rely on.
  host_.QueueAnswers({0});
  EXPECT_FALSE(Import("answer0a.xml", lines).confirmed);
  EXPECT_THAT(Messages(), ElementsAre(kLogImport, kSettingsQuestion));

  host_.ClearEvents();
  // 1 accepts the confirmation, then 0 declines the warning about the rejected column.
  host_.QueueAnswers({1, 0});
  EXPECT_FALSE(Import("answer0b.xml", lines).confirmed);
  // The run stops between the descriptor and the data: neither the column count nor the data line
  // is logged, and no settings notice or store request is sent.
  EXPECT_THAT(Messages(), ElementsAre(kLogImport, kSettingsQuestion, kLogDescriptor, Warning("lang")));
  EXPECT_THAT(Values(), IsEmpty());
  // The event list was cleared between the two runs, so the table itself is checked here; it
  // covers both of them.
  EXPECT_EQ(Setting(9), "");
}

// A column is listed in the warning when the host has it but with another type, once for each time
// the descriptor names it. A column the host does not have, or whose id and name disagree, is left
// out without a word.
TEST_F(ImportDocumentTest, RejectedColumnsAreListedAndTheirCellsSkipped) {
  const ImportResult result = Import(
      "rejected.xml",
      Concat(DocumentHead("0"),
             {"\t<descriptor>",
              "\t\t<col id=\"5\" name=\"lang\" type=\"0\"/>",        // low four bits differ
              "\t\t<col id=\"9\" type=\"2\"/>",                      // nameless: listed by id
              "\t\t<col name=\"nope\" type=\"1\"/>",                 // unknown: left out silently
              "\t\t<col id=\"6\" name=\"lang\" type=\"1\"/>",        // id disagrees with name: left out
              "\t\t<col id=\"6\" name=\"volume\" type=\"32\"/>",     // accepted
              "\t\t<col id=\"5\" name=\"lang\" type=\"1\"/>",        // rejected before: listed again
              "\t</descriptor>",
              "\t<rows>",
              "\t\t<row>",
              "\t\t\t<cell name=\"lang\">pl</cell>",
              "\t\t\t<cell id=\"9\">nine</cell>",
              "\t\t\t<cell name=\"volume\">3</cell>",
              "\t\t\t<cell name=\"skin\">Czarny</cell>",  // not in the descriptor: imported
              "\t\t\t<cell name=\"nope\">?</cell>",
              "\t\t</row>",
              "\t</rows>",
              "</data>"}));
  EXPECT_TRUE(result.confirmed);
  // Six col elements less the three listed in the warning make the logged 3, so the two that are
  // dropped silently are still part of the count.
  EXPECT_THAT(Messages(), ElementsAre(kLogImport, kSettingsQuestion, kLogDescriptor, Warning("lang, 9, lang"),
                                      LogColumns(3), kLogData, "msg 28", "msg 20", kLogDone));
  // Cells of rejected columns are skipped even though the host has those columns, while skin is
  // written because the descriptor does not mention it. The order of the two writes is left open.
  EXPECT_THAT(Values(), UnorderedElementsAre("set 0 6 3", "set 0 " + std::to_string(kSkin) + " Czarny"));
  EXPECT_EQ(Setting(5), "");
  EXPECT_EQ(Setting(9), "");
}

// The presence of the encoded attribute decides, not the column's own flag: YWJj becomes abc even
// with encoded=\"0\", and stays YWJj without the attribute although sig is an encoded column.
TEST_F(ImportDocumentTest, EncodedCellsAreDecodedByTheirOwnAttribute) {
  const std::string notBase64 = W("Rekord 1 dokumentu, kolumna sig: wartość nie jest poprawnym tekstem base64.");
  // `value` is the stored text or, when `refused` is set, the whole failure text. Padding is
  // required and must come last: YWJjYW lacks it, YQ==YWJj goes on after it, and a lone Y carries
  // 6 bits, too few for a byte.
  const struct {
    const char* cell;
    std::string value;  // or the failure
    bool refused;
  } cases[] = {
      {"<cell name=\"sig\" encoded=\"1\">WmG&#47;87Pm</cell>", W("Zażółć"), false},
      {"<cell name=\"sig\" encoded=\"0\">YWJj</cell>", "abc", false},    // the value is not looked at
      {"<cell name=\"sig\">YWJj</cell>", "YWJj", false},                 // no attribute: taken as it stands
      {"<cell name=\"sig\" encoded=\"1\">YQBi</cell>", "a", false},      // up to the zero byte
      {"<cell name=\"sig\" encoded=\"1\">+ YWJj</cell>", "abc", false},
      {"<cell name=\"sig\" encoded=\"1\">YQ==</cell>", "a", false},
      {"<cell name=\"sig\" encoded=\"1\"></cell>", "", false},  // what the writer writes for no value
      // What is no base64 is refused, never stored in part.
      {"<cell name=\"sig\" encoded=\"1\">YWJjZG!!</cell>", notBase64, true},
      {"<cell name=\"sig\" encoded=\"1\">+ YWJjYW</cell>", notBase64, true},
      {"<cell name=\"sig\" encoded=\"1\">Y</cell>", notBase64, true},
      {"<cell name=\"sig\" encoded=\"1\">YQ==YWJj</cell>", notBase64, true},
      {"<cell name=\"sig\" encoded=\"1\">Y=Jj</cell>", notBase64, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    host_.ClearEvents();
    const std::vector<std::string> lines =
        Concat(DocumentHead("0"), {"\t<rows>", "\t\t<row>", std::string("\t\t\t") + c.cell, "\t\t</row>", "\t</rows>", "</data>"});
    // Both outcomes are checked against the flag: an import that succeeds must not be marked as
    // refused, and a failure must be. A case with the wrong outcome therefore fails on either
    // path.
    try {
      Import("encoded.xml", lines);
      EXPECT_FALSE(c.refused);
      // One write is expected even for the empty cell, whose line then ends after the blank behind
      // the column number. An empty value is stored, not skipped.
      EXPECT_THAT(Values(), ElementsAre(std::string("set 0 12 ") + c.value));
    } catch (const RunFailure& failure) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(failure.Text(), c.value);
      EXPECT_THAT(Values(), IsEmpty());
    }
  }
}

// The value of a row is the text the host receives, up to the first zero
// byte of a decoded cell: that is also the value its keys are matched by.
TEST_F(ImportDocumentTest, DecodedKeyValuesMatchAsTheHostReceivesThem) {
  // MjAwAHg= decodes to the bytes 32 30 30 00 78. Compared as five bytes the key would not equal
  // Bob's 200 and a second contact would be added; cut at the zero byte it matches him at level 1.
  const ImportResult result = Import("decodedkey.xml",
         Concat(DocumentHead("1"),
                {"\t<descriptor>", "\t\t<col id=\"0\" name=\"uid\" type=\"1\" key=\"1\"/>", "\t</descriptor>",
                 "\t<rows>", "\t\t<row>",
                 "\t\t\t<cell name=\"uid\" encoded=\"1\">MjAwAHg=</cell>",  // "200", a zero byte, "x"
                 "\t\t\t<cell name=\"note\">n</cell>", "\t\t</row>", "\t</rows>", "</data>"}));
  EXPECT_THAT(Matches(result), ElementsAre(std::to_string(bob_) + " on 1"));
  EXPECT_TRUE(host_.Messages(HM_CONTACT_ADD).empty());
  // The key cell is written to the contact as well, so the stored uid must not have grown by the
  // bytes behind the zero.
  EXPECT_EQ(Contact(bob_, 0), "200");
  EXPECT_EQ(Contact(bob_, 30), "n");
}

TEST_F(ImportDocumentTest, DocumentWithoutDescriptorImportsTheCellsTheHostKnows) {
  Import("nodescriptor.xml",
         Concat(DocumentHead("0"), {"\t<rows>", "\t\t<row>", "\t\t\t<cell name=\"lang\">de</cell>",
                                    "\t\t\t<cell id=\"6\">12</cell>", "\t\t</row>", "\t</rows>", "</data>"}));
  // The descriptor line is logged even though there is no descriptor element, and the count is
  // then 0. Cells are found in the host's table, one by name and one by id.
  EXPECT_THAT(Messages(), ElementsAre(kLogImport, kSettingsQuestion, kLogDescriptor, LogColumns(0), kLogData,
                                      "msg 28", "msg 20", kLogDone));
  EXPECT_EQ(Setting(5), "de");
  EXPECT_EQ(Setting(6), "12");
}

TEST_F(ImportDocumentTest, ContactRowsWithoutValuesOrWithAFailedAddStillReportTheContact) {
  // Without a descriptor no column is a key, so both rows lead to an add. The first row holds only
  // a column the host does not know and so has no value to store; the second has one.
  const auto lines =
      Concat(DocumentHead("1"), {"\t<rows>", "\t\t<row id=\"1\">", "\t\t\t<cell name=\"nope\">x</cell>",
                                 "\t\t</row>", "\t\t<row id=\"2\">", "\t\t\t<cell name=\"display\">Ewa</cell>",
                                 "\t\t</row>", "\t</rows>", "</data>"});
  host_.SetContactAddFails(true);
  // A failed add does not stop the run. Both rows appear in the result as -1, and the contact
  // notice goes out with -1 too.
  EXPECT_THAT(Matches(Import("addfails.xml", lines)), ElementsAre("-1 on 0", "-1 on 0"));
  EXPECT_THAT(Messages(), ElementsAre(kLogImport, ::testing::_, kLogDescriptor, LogColumns(0), kLogData, "msg 230",
                                      "msg 232 -1", "msg 230", "msg 232 -1", kLogDone));
  // The second row does have a display value, but with no row to put it in, it must not be handed
  // to the host.
  EXPECT_THAT(Values(), IsEmpty());
  EXPECT_EQ(host_.Table(TABLE_CONTACTS)->GetRowCount(), 2);

  host_.ClearEvents();
  // The same document again, now with adds that work. The failed run left no rows behind, so the
  // new ones take positions 2 and 3.
  host_.SetContactAddFails(false);
  const ImportResult added = Import("addempty.xml", lines);
  ASSERT_EQ(host_.Table(TABLE_CONTACTS)->GetRowCount(), 4);
  const std::string first = std::to_string(host_.Table(TABLE_CONTACTS)->GetRowId(2));
  const std::string second = std::to_string(host_.Table(TABLE_CONTACTS)->GetRowId(3));
  EXPECT_THAT(Matches(added), ElementsAre(first + " on 0", second + " on 0"));
  // The first row stores nothing, yet it is added and reported just as the second one is.
  EXPECT_THAT(Messages(), ElementsAre(kLogImport, ::testing::_, kLogDescriptor, LogColumns(0), kLogData, "msg 230",
                                      "msg 232 " + first, "msg 230", "msg 232 " + second, kLogDone));
  ExpectValuesBeforeTheirNotice(host_.Events());
  EXPECT_EQ(Contact(host_.Table(TABLE_CONTACTS)->GetRowId(3), 8), "Ewa");
}

// A contacts document in UTF-8 as an editor saves it, its first line as given
// (with or without a byte order mark before it): one contact, found by its
// display name, with a note.
const std::string kPolishName = "Zbyszek Wójcik";
// The dash and the Polish letters take several bytes each in UTF-8 but one byte each in
// Windows-1250, so a missed conversion changes the stored text.
const std::string kPolishNote = "Brat taty – imieniny 17 marca, ul. Łąkowa 3";
std::string PolishContact(const std::string& firstLine) {
  return Document({firstLine, "<data>", "\t<info><table>1</table><owner>Jan Wójcik</owner></info>",
                   "\t<descriptor>", "\t\t<col id=\"8\" name=\"display\" type=\"1\" key=\"1\"/>",
                   "\t\t<col id=\"30\" name=\"note\" type=\"1\"/>", "\t</descriptor>", "\t<rows>",
                   "\t\t<row id=\"1073741826\">", "\t\t\t<cell name=\"display\">" + kPolishName + "</cell>",
                   "\t\t\t<cell name=\"note\">" + kPolishNote + "</cell>", "\t\t</row>", "\t</rows>",
                   "</data>"});
}

TEST_F(ImportDocumentTest, DocumentsInUtf8ArriveWithTheirPolishLetters) {
  // Some cases have the mark as their only sign of UTF-8: in one the declaration names no
  // encoding, in the other there is no declaration at all.
  const std::string bom = "\uFEFF";  // the byte order mark, U+FEFF, in UTF-8
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"declared", PolishContact("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")},
      {"declaredcase", PolishContact("<?xml version='1.0' encoding = 'utf-8' standalone='yes'?>")},
      {"bom", bom + PolishContact("<?xml version=\"1.0\"?>")},
      {"bomonly", bom + PolishContact("<!-- bez deklaracji -->")},
      {"windows1250", W(PolishContact("<?xml version=\"1.0\" encoding=\"Windows-1250\"?>"))},
      // zero bytes and the end-of-file mark (Ctrl+Z) behind </data> do not make it a cut document
      {"trailingfill", W(PolishContact("<?xml version=\"1.0\" encoding=\"Windows-1250\"?>")) +
                           std::string(3, '\0') + std::string(1, static_cast<char>(0x1A))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A host of its own for each case keeps a note stored by one encoding from making the next one
    // pass.
    RecordingHost host;
    AddColumns(host, TABLE_CONTACTS, {{8, COL_TEXT, "display"}, {30, COL_TEXT, "note"}});
    // The name is stored in Windows-1250, as the host holds it. Since display is the document's
    // only key, an unconverted name would match nothing and the contact would be added as a second
    // row.
    const int32_t row = AddTextRow(host, TABLE_CONTACTS, {{8, W(kPolishName)}});
    ImportDocument(host, scratch_.Write(std::string("utf8_") + c.name + ".xml", c.bytes));
    // The contact is found by its Polish name, not added a second time.
    EXPECT_TRUE(host.Messages(HM_CONTACT_ADD).empty());
    EXPECT_EQ(host.Table(TABLE_CONTACTS)->GetRowCount(), 1);
    EXPECT_EQ(CellText(host, TABLE_CONTACTS, row, 8), W(kPolishName));
    EXPECT_EQ(CellText(host, TABLE_CONTACTS, row, 30), W(kPolishNote));
    // The owner's name goes through the same conversion before it reaches the question. The
    // document has no date or comment, so those places stay empty.
    EXPECT_THAT(host.MessageTexts(HM_QUESTION_BOX),
                ElementsAre(W("Import kontaktów\r\n  Wygenerowany przez: Jan Wójcik\r\n  Dnia: "
                                     "\r\n  \r\nZaimportować?")));
  }
}

// What a user writes by hand or with an XML tool arrives as XML reads it.
TEST_F(ImportDocumentTest, WhatXmlReadsIsWhatArrives) {
  // The rows with uid 999 and 998 sit inside a comment and a CDATA section, so they are text and
  // not markup. Taking either for a row would add a contact, which the checks below rule out.
  const ImportResult result = Import(
      "xml.xml",
      Concat(DocumentHead("1"),
             {"\t<descriptor>", "\t\t<col id='0' name='uid' type='1' key='1'/>", "\t</descriptor>", "\t<rows>",
              "\t\t<!-- <row><cell name=\"uid\">999</cell></row> -->",
              "\t\t<row><cell name=\"uid\">100</cell>"
              "<cell name='display'>Ma&#322;gorzata &#x141;&#8211;&#8364; O&apos;Neill</cell>"
              "<cell name=\"note\"><![CDATA[<row><cell name=\"uid\">998</cell></row> &#60;]]></cell></row>",
              "\t</rows>", "</data>"}));
  EXPECT_THAT(Matches(result), ElementsAre(std::to_string(ala_) + " on 1"));
  EXPECT_TRUE(host_.Messages(HM_CONTACT_ADD).empty());
  // Decimal and hexadecimal references name Unicode characters: 322 is ł, x141 is Ł, 8211 the dash
  // and 8364 the euro sign. Each must arrive as its single Windows-1250 byte.
  EXPECT_EQ(Contact(ala_, 8), W("Małgorzata Ł–€ O'Neill"));
  // References are not resolved inside CDATA, so &#60; stays as its five characters and does not
  // become a less-than sign.
  EXPECT_EQ(Contact(ala_, 30), "<row><cell name=\"uid\">998</cell></row> &#60;");
}

TEST_F(ImportDocumentTest, DocumentsInOtherEncodingsAreConvertedOrRefusedByName) {
  // "Ścibor" in ISO-8859-2 (Ś is A6 there, 8C in Windows-1250).
  const std::string latin2 = Bytes({0xA6}) + "cibor";
  // The row is the second of these four lines, so once they end the document it sits at
  // lines.size() - 3. The assignments further down rely on that to swap the note.
  const std::vector<std::string> rows = {"\t<rows>", "\t\t<row><cell name=\"uid\">100</cell><cell name=\"note\">" +
                                                         latin2 + "</cell></row>", "\t</rows>", "</data>"};
  std::vector<std::string> lines = Concat(DocumentHead("1"), Concat({"\t<descriptor><col id='0' name='uid' type='1' key='1'/></descriptor>"}, rows));
  lines[0] = "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>";
  lines[1] = "<!-- -->";
  Import("latin2.xml", lines);
  EXPECT_EQ(Contact(ala_, 30), W("Ścibor"));
  // Windows-1252: é is E9 there and in Windows-1250; the native build
  // converts it with the system's converter, the Windows build names it.
  lines[0] = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
  lines[lines.size() - 3] = "\t\t<row><cell name=\"uid\">100</cell><cell name=\"note\">caf" + Bytes({0xE9}) + "</cell></row>";
#ifndef _WIN32
  Import("cp1252.xml", lines);
  EXPECT_EQ(Contact(ala_, 30), W("café"));
#else
  EXPECT_THROW(Import("cp1252.xml", lines), RunFailure);
#endif
  lines[0] = "<?xml version=\"1.0\" encoding=\"X-NIEZNANE\"?>";
  try {
    Import("unknown.xml", lines);
    ADD_FAILURE() << "imported";
  } catch (const RunFailure& failure) {
    // The failure quotes the encoding's name just as the declaration spells it.
    EXPECT_EQ(failure.Text(), W("Dokument jest zapisany w kodowaniu X-NIEZNANE, którego nie umiem odczytać."));
  }
  // A byte order mark decides over the declaration: an editor that saved the
  // document as UTF-8 or UTF-16 wrote the mark and kept the old declaration.
  lines[lines.size() - 3] = "\t\t<row><cell name=\"uid\">100</cell><cell name=\"note\">Łukasz é</cell></row>";
  // The row now holds UTF-8 text while the declaration names a single-byte encoding. Read by the
  // declaration, each byte would become a letter of its own and the note would come out longer and
  // wrong.
  for (const char* declared : {"ISO-8859-2", "Windows-1250"}) {
    SCOPED_TRACE(declared);
    lines[0] = std::string("<?xml version=\"1.0\" encoding=\"") + declared + "\"?>";
    // The note is emptied before each import; otherwise the text from the round before would
    // satisfy the check even if this import stored nothing.
    host_.Table(TABLE_CONTACTS)->SetText(ala_, 30, "");
    Import("bom.xml", Concat({"\uFEFF" + lines[0]}, Tail(lines, 1)));
    EXPECT_EQ(Contact(ala_, 30), W("Łukasz é"));
    // UTF-16 as Notepad saves "Unicode": little endian behind FF FE; and big endian.
    for (const bool little : {true, false}) {
      host_.Table(TABLE_CONTACTS)->SetText(ala_, 30, "");
      // The lines are UTF-8 here and are turned into UTF-16 behind its mark, so the declaration
      // they carry is wrong for the bytes in the file.
      ImportDocument(host_, scratch_.Write("utf16.xml", Utf16WithMark(Document(lines), little)));
      EXPECT_EQ(Contact(ala_, 30), W("Łukasz é"));
    }
  }
  // A declaration that names no encoding at all is the document's error,
  // mark or not (an XML parser refuses it too).
  lines[0] = "<?xml version=\"1.0\" encoding=\"UTF-4\"?>";
  for (const std::string& bytes : {"\uFEFF" + Document(lines)}) {
    try {
      ImportDocument(host_, scratch_.Write("utf4.xml", bytes));
      ADD_FAILURE() << "imported";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.Text(), W("Dokument jest zapisany w kodowaniu UTF-4, którego nie umiem odczytać."));
    }
  }
  lines[0] = "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>";
  // Half a character at its end: refused by the line.
  try {
    // UTF-16 text has an even number of bytes; the added x is one byte, half a unit. It comes
    // after the end of the last line and so counts as line lines.size() + 1, which is 16 for these
    // 15 lines.
    ImportDocument(host_, scratch_.Write("utf16cut.xml", Utf16WithMark(Document(lines), true) + "x"));
    ADD_FAILURE() << "imported";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.Text(), W("Dokument jest zapisany w UTF-16, ale wiersz ") +
                                  std::to_string(lines.size() + 1) + W(" nie jest poprawnym tekstem UTF-16."));
  }
}

// A document that does not fit its table, or a value that does not fit its
// column, is refused before anything is written.
TEST_F(ImportDocumentTest, RowsThatDoNotFitTheirTableOrValuesTheirColumnsAreRefused) {
  // With uid as a key, a failure about a contact row can name it by its value, as in \"klucz: uid
  // 300\"; the settings cases have no key and give the record number alone.
  const std::vector<std::string> keys = {"\t<descriptor>", "\t\t<col id='0' name='uid' type='1' key='1'/>",
                                         "\t</descriptor>"};
  // Wraps the rows in their element and closes the document. An empty list gives a rows element
  // with nothing in it, which is the case of no settings row.
  const auto Rows = [](std::vector<std::string> rows) {
    rows.insert(rows.begin(), "\t<rows>");
    rows.insert(rows.end(), {"\t</rows>", "</data>"});
    return rows;
  };
  const std::string row = "\t\t<row><cell name=\"lang\">pl</cell></row>";
  // 0x98 has no character in Windows-1250. The cast is needed because the value does not fit a
  // signed char.
  const char unassigned = static_cast<char>(0x98);
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string failure;
  } cases[] = {
      {"two settings rows", Concat(DocumentHead("0"), Rows({row, row})),
       W("Dokument ustawień musi zawierać dokładnie jeden rekord, a zawiera 2.")},
      {"no settings row", Concat(DocumentHead("0"), Rows({})),
       W("Dokument ustawień musi zawierać dokładnie jeden rekord, a zawiera 0.")},
      {"contacts under 0", Concat(DocumentHead("0"), Rows({"\t\t<row><cell name=\"uid\">1</cell><cell name=\"display\">Ala</cell></row>"})),
       W("Rekord 1 dokumentu zawiera kolumny kluczowe kontaktów, a dokument jest oznaczony jako ustawienia "
         "(<table>0</table>).")},
      {"settings under 1", Concat(Concat(DocumentHead("1"), keys), Rows({"\t\t<row><cell name=\"lang\">pl</cell></row>"})),
       W("Rekord 1 dokumentu zawiera kolumnę ustawień lang, a dokument jest oznaczony jako kontakty "
         "(<table>1</table>).")},
      {"no number", Concat(Concat(DocumentHead("1"), keys),
                           Rows({"\t\t<row><cell name=\"uid\">100</cell><cell name=\"net\">2</cell></row>",
                                 "\t\t<row><cell name=\"uid\">300</cell><cell name=\"net\">x</cell></row>"})),
       W("Rekord 2 dokumentu (klucz: uid 300), kolumna net: wartość nie jest liczbą z zakresu tej kolumny.")},
      {"number too large", Concat(DocumentHead("0"), Rows({"\t\t<row><cell name=\"volume\">99999999999999999999</cell></row>"})),
       W("Rekord 1 dokumentu, kolumna volume: wartość nie jest liczbą z zakresu tej kolumny.")},
      {"number just too large", Concat(DocumentHead("0"), Rows({"\t\t<row><cell name=\"volume\">2147483648</cell></row>"})),
       W("Rekord 1 dokumentu, kolumna volume: wartość nie jest liczbą z zakresu tej kolumny.")},
      {"unassigned byte in a cell", Concat(Concat(DocumentHead("1"), keys),
                                          Rows({"\t\t<row><cell name=\"uid\">300</cell><cell name=\"note\">a" +
                                                std::string(1, unassigned) + "</cell></row>"})),
       W("Rekord 1 dokumentu (klucz: uid 300), kolumna note: wartość zawiera bajt, któremu Windows-1250 nie "
         "przypisuje znaku.")},
      {"unassigned byte elsewhere", Concat(ReplaceLine(DocumentHead("1"), 7, "\t\t<owner>" + std::string(1, unassigned) + "</owner>"), Rows({})),
       W("Wiersz 8 dokumentu zawiera bajt, któremu Windows-1250 nie przypisuje znaku.")},
      {"own entities", Concat(Concat({"<?xml version=\"1.0\"?>", "<!DOCTYPE data [<!ENTITY firma \"Acme\">]>"},
                                     Tail(DocumentHead("1"), 2)),
                              Rows({"\t\t<row><cell name=\"note\">&firma;</cell></row>"})),
       W("Wiersz 2: dokument deklaruje własne encje; takiego dokumentu nie importuję.")},
      {"outside document type", Concat(Concat({"<?xml version=\"1.0\"?>", "<!DOCTYPE data SYSTEM \"file:///etc/hostname\">"},
                                              Tail(DocumentHead("1"), 2)),
                                       Rows({})),
       W("Wiersz 2: dokument wskazuje zewnętrzny opis swojego typu; nie wczytuję niczego spoza dokumentu.")},
      {"unknown entity", Concat(DocumentHead("1"), Rows({"\t\t<row><cell name=\"note\">&firma;</cell></row>"})),
       W("Wiersz 12: dokument używa nieznanej encji &firma;.")},
      {"no Windows-1250 form", Concat(DocumentHead("1"), Rows({"\t\t<row><cell name=\"note\">&#256;</cell></row>"})),
       W("Wiersz 12 dokumentu odwołuje się do znaku, którego nie ma w kodowaniu Windows-1250.")},
      {"not XML", Concat(DocumentHead("1"), Rows({"\t\t<row><cell name=\"note\">a & b</cell></row>"})),
       W("Wiersz 12: dokument nie jest poprawnym dokumentem XML.")},
  };
  // In the case \"no number\" the first row is valid and would change Ala's net to 2; the fault is
  // in the second. That no value arrives shows that all rows are checked before the first one is
  // written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.ClearEvents();
    try {
      Import("unfit.xml", c.lines);
      ADD_FAILURE() << "imported";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.Text(), c.failure);
    }
    EXPECT_THAT(Values(), IsEmpty());
    EXPECT_TRUE(host_.Messages(HM_CONTACT_ADD).empty());
  }
  // The ends of a column's range fit it; blanks around a number are no part of it.
  Import("range.xml", Concat(DocumentHead("0"), Rows({"\t\t<row><cell name=\"volume\"> -2147483648\n</cell></row>"})));
  // The blank before the number and the line break after it are dropped before it is read.
  EXPECT_EQ(Setting(6), "-2147483648");
}

TEST_F(ImportDocumentTest, UnreadableCutAndForeignDocumentsAreRefusedWithNothingChanged) {
  const std::string missing = scratch_.Path("missing/none.xml");
  const std::string notExchange =
      W("To nie jest dokument wymiany danych Wendax: brak elementu <data> z <info> i <table>.");
  const std::string cut =
      W("Dokument jest niekompletny: element <data> nie jest zamknięty (plik został ucięty?).");
  // A complete contacts document, from which the cut ones are made. One ends inside the uid after
  // 30, one inside the closing data tag, and one has that tag's first character missing.
  const std::string whole = Document(Concat(DocumentHead("1"), {"\t<rows>", "\t\t<row id=\"1\">",
                                                                 "\t\t\t<cell name=\"uid\">300</cell>",
                                                                 "\t\t</row>", "\t</rows>", "</data>"}));
  // The Polish note (line 11) with a character that Windows-1250 lacks, and
  // with a Windows-1250 letter that is no UTF-8.
  const std::string utf8 = PolishContact("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  const std::string snowman = ReplaceFirst(utf8, "imieniny", "imieniny ☃");
  const std::string notUtf8 = ReplaceFirst(utf8, "Łąkowa", W("Łąkowa"));
  // The tool's English, in which what the run knows is put.
  const std::string unreadable = "it cannot be read, or it is empty";
  const std::string onlyTwo = ", and only settings (0) and contacts (1) can be imported";
  // `logged` tells how far the run came: the file's form is checked before the first log line, the
  // table number after it. The files are written while this array is built, so they all exist
  // before the loop begins.
  const struct {
    std::string path;
    std::string failure;
    bool logged;
    std::string english;  // a part of the English form
  } cases[] = {
      {missing, kCannotLoad, false, unreadable},
      {scratch_.Write("empty.xml", ""), kCannotLoad, false, unreadable},
      {scratch_.Write("table2.xml", Document(Concat(DocumentHead("2"), {"</data>"}))), kWrongTable, true,
       "it is for table 2" + onlyTwo},
      {scratch_.Write("tableminus.xml", Document(Concat(DocumentHead("-1"), {"</data>"}))), kWrongTable, true,
       "it is for table -1" + onlyTwo},
      {scratch_.Write("tableempty.xml", Document(Concat(DocumentHead(""), {"</data>"}))), kWrongTable, true,
       "it names no table" + onlyTwo},
      {scratch_.Write("huge.xml", Document(Concat(DocumentHead("4294967296"), {"</data>"}))), kWrongTable, true,
       onlyTwo},
      {scratch_.Write("notable.xml", Document({"<data>", "\t<info>", "\t</info>", "</data>"})), notExchange, false,
       "exchange document"},
      {scratch_.Write("hello.xml", "hello"), notExchange, false, "exchange document"},
      {scratch_.Write("nodata.xml", Document({"<?xml version=\"1.0\"?>", "<table>1</table>"})), notExchange, false,
       "exchange document"},
      {scratch_.Write("cutrow.xml", whole.substr(0, whole.find("300") + 2)), cut, false, "line "},
      {scratch_.Write("cutend.xml", whole.substr(0, whole.size() - 3)), cut, false, "line "},
      {scratch_.Write("nolt.xml", ReplaceFirst(whole, "</data>", "/data>")), cut, false, "line "},
      {scratch_.Write("snowman.xml", snowman),
       W("Wiersz 11 dokumentu zawiera znak, którego nie ma w kodowaniu Windows-1250."), false,
       "it holds a character that Windows-1250 lacks"},
      {scratch_.Write("notutf8.xml", notUtf8),
       W("Dokument jest zapisany w UTF-8, ale wiersz 11 nie jest poprawnym tekstem UTF-8."), false,
       "it is said to be UTF-8, but is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    host_.ClearEvents();
    try {
      ImportDocument(host_, c.path);
      ADD_FAILURE() << c.path << " was imported";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.Text(), c.failure) << c.path;
      // The Polish text is compared whole, the English one only for the part given, since it may
      // say more around it.
      EXPECT_NE(std::string(failure.English()).find(c.english), std::string::npos) << c.path << failure.English();
    }
    if (c.logged) {
      EXPECT_THAT(Messages(), ElementsAre(kLogImport)) << c.path;
    } else {
      // The check covers events of every kind, so such a document leads to no question and not
      // even a log line.
      EXPECT_THAT(host_.Events(), IsEmpty()) << c.path;
    }
  }
}

}  // namespace

}  // namespace wendax
