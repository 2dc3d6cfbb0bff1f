// How the tool writes things down, in-process: progress lines, values of a
// change, CSV records and the names of backups.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "host_interface/host_control.h"
#include "output/cell_format.h"
#include "output/table_csv.h"
#include "profile/backups.h"
#include "tables/column_descriptor.h"
#include "terminal/console.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

// Windows-1250 bytes of a readable UTF-8 text.
std::string Cp(const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(Utf8ToCp1250(utf8, bytes)) << utf8;
  return bytes;
}

TEST(ProgressLine, TellsDoneTotalShareAndTimeLeft) {
  const struct {
    size_t done, total;
    double secondsLeft;
    const char* line;
  } cases[] = {
      {0, 3030, -1, "importing contacts: 0/3030 (0%)"},
      {1204, 3030, 11.2, "importing contacts: 1204/3030 (39%), about 12 s left"},
      {1204, 3030, 58.4, "importing contacts: 1204/3030 (39%), about 59 s left"},
      {1204, 3030, 59.5, "importing contacts: 1204/3030 (39%), about 1 min 00 s left"},
      {10, 3030, 65, "importing contacts: 10/3030 (0%), about 1 min 05 s left"},
      {1, 300000, 7380, "importing contacts: 1/300000 (0%), about 2 h 03 min left"},
      {3030, 3030, 0, "importing contacts: 3030/3030 (100%)"},
      {40, 31, 1, "importing contacts: 40/40 (100%)"},  // more rows than counted
      {5, 0, 2, "importing contacts: 5/5 (100%)"},
      {0, 0, -1, "importing contacts: 0/0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressLine("importing contacts", c.done, c.total, c.secondsLeft), c.line);
  }
}

TEST(Console, CountsAreDrawnInPlaceWithTheTimeLeftAndClearedAtTheEnd) {
  const std::string erase = "\x1b[K";  // erases the rest of the line
  const struct {
    bool erasesLine;
    std::string drawn;
  } cases[] = {
      // Each line erases what is left of the one before; the end erases all.
      {true, "\rimporting contacts: 1/10 (10%)" + erase +
                 "\rimporting contacts: 2/10 (20%), about 16 s left" + erase +
                 "\rimporting contacts: 10/10 (100%)" + erase + "\r" + erase},
      // Without that: the last line is padded to the 47 characters of the
      // one before, and the end blanks out its own 32.
      {false, "\rimporting contacts: 1/10 (10%)"
              "\rimporting contacts: 2/10 (20%), about 16 s left"
              "\rimporting contacts: 10/10 (100%)" + std::string(15, ' ') +
              "\r" + std::string(32, ' ') + "\r"},
  };
  std::istringstream in;
  for (const auto& c : cases) {
    std::ostringstream out, err;
    TerminalInfo terminal;
    terminal.errorIsTerminal = true;
    terminal.erasesLine = c.erasesLine;
    Console console(in, out, err, terminal);
    std::chrono::steady_clock::time_point now{};
    console.SetClock([&now] { return now; });

    console.CountProgress("importing contacts", 1, 10);
    now += std::chrono::seconds(2);  // one contact took two seconds
    console.CountProgress("importing contacts", 2, 10);
    now += std::chrono::milliseconds(50);  // too soon to draw again
    console.CountProgress("importing contacts", 3, 10);
    now += std::chrono::seconds(1);
    console.CountProgress("importing contacts", 10, 10);
    console.EndProgress();
    EXPECT_EQ(err.str(), c.drawn) << c.erasesLine;
    EXPECT_EQ(out.str(), "");
  }

  // A line never fills the terminal's width (the cursor would wrap to the
  // next line, out of reach of "\r"): it is cut one character short,
  // counted in characters, not bytes.
  {
    std::ostringstream out, err;
    TerminalInfo narrow;
    narrow.errorIsTerminal = true;
    narrow.errorColumns = 12;
    Console console(in, out, err, narrow);
    console.Progress("reading żółw.xml (kB): 1/2", true);
    console.EndProgress();
    EXPECT_EQ(err.str(), "\rreading żół" + erase + "\r" + erase);
  }
  std::ostringstream out;

  // Quiet, or without a terminal: nothing.
  for (bool quiet : {true, false}) {
    std::ostringstream none;
    TerminalInfo plain;
    plain.errorIsTerminal = quiet;
    Console other(in, out, none, plain);
    other.SetQuiet(quiet);
    other.CountProgress("importing contacts", 1, 10);
    other.Log("- Gotowe");
    other.EndProgress();
    EXPECT_EQ(none.str(), "");
  }
}

TEST(ChangeForTerminal, ShowsBothSidesAroundTheFirstDifferenceWhenLong) {
  const std::string longNote = std::string(70, 'a') + "Zmiana tutaj" + std::string(30, 'b');
  const std::string otherNote = std::string(70, 'a') + "Inna tu" + std::string(30, 'b');
  const struct {
    uint32_t type;
    std::string before, after;
    std::string shownBefore;
    std::string shownAfter;
  } cases[] = {
      {COL_TEXT, Cp("Zaraz wracam"), Cp("Zaraz wrócę"), "\"Zaraz wracam\"", "\"Zaraz wrócę\""},
      {COL_TEXT, "", "a\r\nb\"c\\", "\"\"", "\"a\\r\\nb\\\"c\\\\\""},
      {COL_INT, "1", "", "1", "(none)"},
      {COL_INT64, "1765710000123", "0", "1765710000123", "0"},
      {COL_BINARY, std::string("\x01\xFF", 2), "", "2 bytes: 01 FF", "0 bytes"},
      // 70 equal characters: the view starts 20 before the first difference.
      // 60 characters of each from there; the shorter one ends before.
      {COL_TEXT, longNote, otherNote,
       "...\"" + std::string(20, 'a') + "Zmiana tutaj" + std::string(28, 'b') + "\"...",
       "...\"" + std::string(20, 'a') + "Inna tu" + std::string(30, 'b') + "\""},
      // A long value against an empty one: its start, cut.
      {COL_TEXT, "", std::string(61, 'x'), "\"\"", "\"" + std::string(60, 'x') + "\"..."},
      // A difference near the end of a long value: the view reaches its end.
      {COL_TEXT, std::string(90, 'y') + "1", std::string(90, 'y') + "2",
       "...\"" + std::string(20, 'y') + "1\"", "...\"" + std::string(20, 'y') + "2\""},
  };
  for (const auto& c : cases) {
    const auto shown = ChangeForTerminal(c.type, c.before, c.after);
    EXPECT_EQ(shown.first, c.shownBefore) << c.before;
    EXPECT_EQ(shown.second, c.shownAfter) << c.after;
  }
  // Without a limit nothing is cut.
  EXPECT_EQ(ChangeForTerminal(COL_TEXT, "", std::string(100, 'z'), 1000).second, "\"" + std::string(100, 'z') + "\"");
}

TEST(CsvRecord, QuotesOnlyWhatNeedsItAndEndsInCrLf) {
  const struct {
    std::vector<std::string> fields;
    const char* record;
  } cases[] = {
      {{"id", "Display", "Sms/Gate"}, "id,Display,Sms/Gate\r\n"},
      {{"2", "Zbyszek Wójcik", ""}, "2,Zbyszek Wójcik,\r\n"},
      {{"Kowalski, Jan", "Ma psa \"Burek\"."}, "\"Kowalski, Jan\",\"Ma psa \"\"Burek\"\".\"\r\n"},
      {{"Brat taty.\r\nImieniny", "a\nb", "c\rd"}, "\"Brat taty.\r\nImieniny\",\"a\nb\",\"c\rd\"\r\n"},
      {{""}, "\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvRecord(c.fields), c.record);
}

TEST(BackupNames, OnlyTheToolsOwnBackupNamesCount) {
  const struct {
    const char* name;
    bool backup;
    int32_t table;
    const char* date;
    int sequence;
  } cases[] = {
      {"cnt.dtb.20261215-031500.bak", true, TABLE_CONTACTS, "2026-12-15 03:15:00", 1},
      {"cfg.dtb.20270101-000001-3.bak", true, TABLE_SETTINGS, "2027-01-01 00:00:01", 3},
      {"cnt.dtb.20261215-031500-1.bak", false, 0, "", 0},
      {"cnt.dtb.20261215-031500-x.bak", false, 0, "", 0},
      {"cnt.dtb.2026121-031500.bak", false, 0, "", 0},
      {"cnt.dtb.20261215_031500.bak", false, 0, "", 0},
      {"cnt.dtb.20261215-031500.bak.tmp", false, 0, "", 0},
      {"abc.dtb.20261215-031500.bak", false, 0, "", 0},
      {"cnt.dtb", false, 0, "", 0},
      {"cnt.dtb.bak", false, 0, "", 0},
  };
  for (const auto& c : cases) {
    TableBackup backup;
    ASSERT_EQ(ParseBackupName(c.name, backup), c.backup) << c.name;
    if (!c.backup) continue;
    EXPECT_EQ(backup.table, c.table) << c.name;
    EXPECT_EQ(backup.Date(), c.date) << c.name;
    EXPECT_EQ(backup.sequence, c.sequence) << c.name;
  }
}

}  // namespace

}  // namespace wendax
