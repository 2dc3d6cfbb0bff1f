/*
 * Drives BinaryTableFile from both ends. dtb::Builder composes a file byte by byte, the reader
 * loads it into a DataTable and the test looks at the cells; or a filled table is saved and the
 * bytes are compared with what the builder gives for the same contents. The fixtures share one
 * table, one file object bound to it and one path in a scratch directory, and LoadBytes closes the
 * file object so that a test can load again and again. Damaged and cut files check which rows
 * survive and how the table reports the loss. The last group makes the replacement of the target
 * fail and checks what each answer to whenSaveFails leaves on disk.
 */
#include "tables/binary_table_file.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/file_faults.h"
#include "platform/platform.h"
#include "support/readable_text.h"
#include "tables/data_table.h"
#include "tables/dtb_builder.h"
#include "tables/table_test_util.h"

namespace wendax {

// The header extension a save writes, which only a file read before gives
// otherwise.
struct BinaryTableFileTestAccess {
  // The array has 17 places because a literal of sixteen characters brings its terminating zero.
  // Only the sixteen are copied, and a literal of another length does not compile.
  static void SetExtension(BinaryTableFile& file, uint32_t flags, const char (&block)[17]) {
    file.extensionFlags = flags;
    std::memcpy(file.extensionBlock, block, 16);
  }
};

namespace {

using tables_test::Le32At;
using tables_test::ReadFile;
using tables_test::ScratchDir;

// Sixteen characters. The builder and the table must be given the same key, or the scrambled cells
// read back as other text.
const char kKey[] = "K3y-0f-16-bytes!";

// The raw value of a text cell is a pointer carried in an integer, so this suits text columns
// only: the number in an int column would be followed as an address. Zero, no pointer at all,
// shows as "(none)", which keeps it apart from an empty text.
std::string Text(DataTable& table, int32_t row, int32_t column) {
  intptr_t value = table.GetValueRaw(row, column);
  return value ? reinterpret_cast<const char*>(value) : "(none)";
}

// Built from pointer and size, so zero bytes inside the value survive, which a conversion from a C
// string would cut off.
std::string Bytes(DataTable& table, int32_t row, int32_t column) {
  BinaryValue value = table.GetBinary(row, column);
  return std::string(reinterpret_cast<const char*>(value.data), value.size);
}

// The raw value points to the eight bytes of the number. A missing value gives -1, so a test that
// stores -1 here could not tell the two apart.
int64_t Int64(DataTable& table, int32_t row, int32_t column) {
  intptr_t value = table.GetValueRaw(row, column);
  if (!value) return -1;
  int64_t number;
  std::memcpy(&number, reinterpret_cast<const void*>(value), 8);  // the block may lie unaligned in its row
  return number;
}

// A table bound to a binary file in a scratch directory.
class BinaryFileTest : public ::testing::Test {
 protected:
  // The file object keeps working on this one table; each loading or saving test relies on the
  // binding made here.
  BinaryFileTest() { file.SetTable(&table); }

  // Writes the bytes to the target path and reads them back with the file's own columns merged
  // into the table. The result is taken before Close, so it is the load's own: 0 when the header
  // and columns were read, even if a later row was bad, and 2 when they were not.
  int32_t LoadBytes(const std::string& bytes) {
    dtb::Builder::WriteFile(target, bytes);
    int32_t result = file.LoadMerged(target.c_str());
    file.Close();
    return result;
  }

  // The order of these members matters. The target path is made from dir, and destruction runs
  // backwards, so the file object goes before the table it points to and before the scratch
  // directory it may have a file in.
  ScratchDir dir;
  std::string target = dir.Path("cnt.dtb");
  DataTable table;
  BinaryTableFile file;
};

// Columns 0 int "uin", 1 text "nick", 2 int64, 3 binary, 4 string; two rows.
dtb::Builder AllKinds(char version) {
  // The values are picked for their edges: -5000000000 does not fit in 32 bits, the binary value
  // starts with a zero byte and so needs its length given, and the second row has an empty text
  // and an empty binary value. No row ids are stored, so the reader has to number the rows.
  dtb::Builder b(version);
  b.Column(0, COL_INT, "uin")
      .Column(1, COL_TEXT, "nick")
      .Column(2, COL_INT64, "big")
      .Column(3, COL_BINARY, "blob")
      .Column(4, COL_STRING, "str")
      .Row({dtb::Int(1001), dtb::Text("Ala"), dtb::Int64(-5000000000LL), dtb::Binary(std::string("\0\1\2", 3)),
            dtb::Text("s1")})
      .Row({dtb::Int(-7), dtb::Text(""), dtb::Int64(1), dtb::Binary(""), dtb::Text("s2")});
  return b;
}

// Runs a test once for each format version character, which the test passes on to the builder.
class EveryVersion : public BinaryFileTest, public ::testing::WithParamInterface<char> {};

// The table starts without columns, so all five come from the file and carry COLF_LOADED beside
// their type. Column names come back only from version 3; the older two give an empty name.
TEST_P(EveryVersion, ReadsColumnsAndCellsOfEveryKind) {
  const char version = GetParam();
  ASSERT_EQ(LoadBytes(AllKinds(version).Build()), 0);
  EXPECT_EQ(file.Version(), version);
  ASSERT_EQ(table.Descriptor().GetColumnCount(), 5u);
  EXPECT_EQ(table.Descriptor().Columns()[1].type, COL_TEXT | COLF_LOADED);
  EXPECT_EQ(table.Descriptor().Columns()[1].name, version == '3' ? "nick" : "");
  ASSERT_EQ(table.GetRowCount(), 2);
  EXPECT_EQ(table.FileRowCount(), 2);
  EXPECT_EQ(table.Row(0)->Id(), 2);  // the counter starts at 1 and rises before each row
  EXPECT_EQ(table.Row(1)->Id(), 3);
  EXPECT_EQ(table.GetValueRaw(0, 0), 1001);
  EXPECT_EQ(Text(table, 0, 1), "Ala");
  EXPECT_EQ(Int64(table, 0, 2), -5000000000LL);
  EXPECT_EQ(Bytes(table, 0, 3), std::string("\0\1\2", 3));
  EXPECT_EQ(*reinterpret_cast<const std::string*>(table.GetValueRaw(0, 4)), "s1");
  EXPECT_EQ(table.GetValueRaw(1, 0), -7);
  EXPECT_EQ(Text(table, 1, 1), "");
  EXPECT_EQ(table.GetBinary(1, 3).size, 0u);
  EXPECT_FALSE(table.Loading());
}

// The cells read from a file (held in one block per row) change as any other
// cell: to the same length, longer, shorter and empty; the changed table is
// saved and reads back with the new values.
TEST_P(EveryVersion, CellsReadFromTheFileChangeAsAnyOther) {
  // The new values cover the ways a cell's size can change: "Ala" to "Ola" keeps its length,
  // "Aleksandra" outgrows it, the empty text of row 1 becomes "Ewa", and a one-byte-or-more binary
  // value becomes longer. Cells not touched, such as "s2" and the int64 of row 1, must come
  // through the save unchanged.
  ASSERT_EQ(LoadBytes(AllKinds(GetParam()).Build()), 0);
  table.SetText(0, 1, "Ola");
  EXPECT_EQ(Text(table, 0, 1), "Ola");
  table.SetText(0, 1, "Aleksandra");
  table.SetText(1, 1, "Ewa");
  table.SetInt64(0, 2, 77);
  const uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e'};
  const BinaryValue longer{5, bytes};
  table.SetBinary(0, 3, &longer);
  const BinaryValue none{0, nullptr};
  table.SetBinary(1, 3, &none);
  table.SetString(0, 4, "a longer string");
  table.SetInt(1, 0, 8);
  ASSERT_EQ(file.Save(target.c_str()), 0);

  // A second table and reader are used so that nothing still held in the first table can hide a
  // value missing from the saved file.
  DataTable loaded;
  BinaryTableFile reader;
  reader.SetTable(&loaded);
  ASSERT_EQ(reader.LoadMerged(target.c_str()), 0);
  ASSERT_EQ(loaded.GetRowCount(), 2);
  EXPECT_EQ(Text(loaded, 0, 1), "Aleksandra");
  EXPECT_EQ(Text(loaded, 1, 1), "Ewa");
  EXPECT_EQ(Int64(loaded, 0, 2), 77);
  EXPECT_EQ(Int64(loaded, 1, 2), 1);
  EXPECT_EQ(Bytes(loaded, 0, 3), "abcde");
  EXPECT_EQ(loaded.GetBinary(1, 3).size, 0u);
  EXPECT_EQ(*reinterpret_cast<const std::string*>(loaded.GetValueRaw(0, 4)), "a longer string");
  EXPECT_EQ(*reinterpret_cast<const std::string*>(loaded.GetValueRaw(1, 4)), "s2");
  EXPECT_EQ(loaded.GetValueRaw(1, 0), 8);
  // Rows of the file go one by one and all at once alike.
  EXPECT_TRUE(loaded.DeleteRow(0));
  // With row 0 gone, the former row 1 has moved up to index 0. ClearRows then releases what is
  // left in one go.
  EXPECT_EQ(Text(loaded, 0, 1), "Ewa");
  loaded.ClearRows();
}

INSTANTIATE_TEST_SUITE_P(BinaryTableFile, EveryVersion, ::testing::Values('1', '2', '3'));

TEST_F(BinaryFileTest, HeaderExtensionAndStoredRowIds) {
  // The header gives 10 as the last row id, but one row stores the higher id 11. The fourth row
  // stores none, so the reader must choose one that is not taken.
  dtb::Builder b('3');
  b.HeaderValue(0xCAFE)
      .Revision('7')
      .Extension(dtb::EXT_LAST_ROW_ID | dtb::EXT_BLOCK | dtb::EXT_HEADER_EXTRA, 10, "0123456789abcdef", 77,
                 "extra")
      .Column(0, COL_INT, "n")
      .Row({dtb::Int(1)}, dtb::RowId(3))
      .Row({dtb::Int(2)}, dtb::RowId(7))
      .Row({dtb::Int(3)}, dtb::RowId(11))
      .Row({dtb::Int(4)});
  ASSERT_EQ(LoadBytes(b.Build()), 0);
  EXPECT_EQ(file.HeaderValue(), 0xCAFEu);
  EXPECT_EQ(file.Revision(), '7');
  // 33 bytes: four for the flags, four for the last row id, sixteen for the block, four for the
  // number 77 and five for the trailing "extra".
  EXPECT_EQ(file.ExtensionSize(), 4 + 4 + 16 + 4 + 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.ExtensionBlock()), 16), "0123456789abcdef");
  EXPECT_EQ(table.HeaderExtra(), 77);
  ASSERT_EQ(table.GetRowCount(), 4);
  EXPECT_EQ(table.Row(0)->Id(), 3);
  EXPECT_EQ(table.Row(1)->Id(), 7);
  EXPECT_EQ(table.Row(2)->Id(), 11);
  // Counting on from the header's 10 would give 11, which the row before already has. The counter
  // must follow a higher stored id, which makes this row 12.
  EXPECT_EQ(table.Row(3)->Id(), 12);
  EXPECT_EQ(table.LastRowId(), 12u);
  EXPECT_EQ(table.GetValueRaw(3, 0), 4);
}

// Deleted records stand between the live rows and at the end, with and without cells. The live
// rows still get the ids 2 and 3, and the counter stops at 3, so a deleted record neither becomes
// a row nor uses up a number.
TEST_F(BinaryFileTest, DeletedRecordsArePassedOverAndTakeNoId) {
  dtb::Builder b('2');
  b.Column(0, COL_INT)
      .Column(1, COL_TEXT)
      .Row({dtb::Int(1), dtb::Text("a")}, dtb::RowFlags(0x30))
      .DeletedRow({dtb::Int(2), dtb::Text("gone")})
      .DeletedRow()
      .Row({dtb::Int(3), dtb::Text("c")})
      .DeletedRow();
  ASSERT_EQ(LoadBytes(b.Build()), 0);
  ASSERT_EQ(table.GetRowCount(), 2);
  EXPECT_EQ(table.Row(0)->Flags(), 0x30u);
  EXPECT_EQ(table.Row(1)->Id(), 3);
  EXPECT_EQ(Text(table, 1, 1), "c");
  EXPECT_EQ(table.LastRowId(), 3u);
}

TEST_F(BinaryFileTest, NotStoredColumnHasNoCellAndScrambledTextIsRead) {
  const std::string nick = W("Żoka przez 20+ bajtów");
  dtb::Builder b('3');
  b.ScrambleKey(kKey)
      .Column(0, COL_INT, "a")
      .Column(1, COL_TEXT | COLF_NOT_STORED, "hidden")
      .Column(2, COL_TEXT | COLF_SCRAMBLED, "nick")
      .Row({dtb::Int(5), dtb::Text("never written"), dtb::Text(nick)});
  // The builder leaves the hidden cell out: 4 + 1 + 4 + n + 1 cell bytes.
  ASSERT_EQ(b.Cells({dtb::Int(5), dtb::Text("x"), dtb::Text(nick)}).size(), 10 + nick.size());
  // The key must be set before the load, since the text is unscrambled with it while the rows are
  // read.
  table.SetScrambleKey(kKey);
  ASSERT_EQ(LoadBytes(b.Build()), 0);
  ASSERT_EQ(table.GetRowCount(), 1);
  EXPECT_EQ(table.GetValueRaw(0, 0), 5);
  // The hidden column exists in the table but its cell was not in the file, so it reads as empty.
  // The text column behind it still comes out right, which shows that the reader did not take
  // bytes for the hidden one.
  EXPECT_EQ(Text(table, 0, 1), "");
  EXPECT_EQ(Text(table, 0, 2), nick);
}

// With no key set, each byte is raised by its position: 0x61 + 0, 0x62 + 1 and 0x63 + 2 give 0x61,
// 0x63 and 0x65. The second half scrambles forty equal bytes, more than the sixteen of the key, so
// file and builder must also agree on what happens past the key's end.
TEST(BinaryTableFileScramble, EmptyKeyAddsThePositionAndUnscrambleUndoes) {
  DataTable table;
  BinaryTableFile file;
  file.SetTable(&table);
  uint8_t text[] = {'a', 'b', 'c'};
  file.Scramble(text, 3);
  EXPECT_EQ(std::vector<uint8_t>(text, text + 3), (std::vector<uint8_t>{0x61, 0x63, 0x65}));
  file.Unscramble(text, 3);
  EXPECT_EQ(std::string(text, text + 3), "abc");
  table.SetScrambleKey(kKey);
  std::string plain(40, 'q');
  std::string bytes = plain;
  file.Scramble(reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size());
  EXPECT_EQ(bytes, dtb::ScrambleText(plain, kKey));
}

// A table as the host keeps it: fixed columns, a dynamic one with a long
// name, a hidden one, a scrambled one; two rows.
void FillContacts(DataTable& table, const std::string& longName, const std::string& longText) {
  // The column ids, types and names here are repeated in the builder calls of
  // SaveWritesVersion3ByteForByte; a change to one needs the same change to the other.
  ColumnDescriptor& d = table.Descriptor();
  d.SetColumn(0, COL_INT, 0, "uin");
  d.SetColumn(1, COL_TEXT | COLF_SCRAMBLED, 0, "nick");
  d.SetColumn(2, COL_INT64, 0, "big");
  d.SetColumn(3, COL_BINARY, 0, "blob");
  d.SetColumn(4, COL_STRING | COLF_ENCODED, 0, "");
  d.SetColumn(5, COL_TEXT | COLF_NOT_STORED, 0, "hidden");
  d.SetColumn(COLID_DYNAMIC | 0x77, COL_TEXT, 0, longName.c_str());
  table.SetScrambleKey(kKey);
  const uint8_t blob[] = {0xFF, 0x00, 0x7F};
  BinaryValue binary{3, blob};
  int r = table.AddRow(-1);
  table.SetInt(r, 0, 123);
  table.SetText(r, 1, "Ala");
  // 1 << 33 has its low 32 bits all zero, so a save that kept only the lower half would read back
  // as 0.
  table.SetInt64(r, 2, 1LL << 33);
  table.SetBinary(r, 3, &binary);
  table.SetString(r, 4, "PL");
  table.SetText(r, 5, "not saved");
  table.SetText(r, COLID_DYNAMIC | 0x77, longText.c_str());
  // The second row sets only its flags and first cell. The save has to write something for the
  // cells never set, and the comparison with the builder fixes what.
  r = table.AddRow(-1);
  table.Row(r)->SetFlags(0x20);
  table.SetInt(r, 0, -1);
}

TEST_F(BinaryFileTest, SaveWritesVersion3ByteForByte) {
  // A name's length is held in one byte in the file, so a name of 300 goes past what that byte can
  // count. The expected file is built from the same long name, which ties the save to the
  // builder's treatment of it.
  const std::string longName(300, 'N'), longText(300, 'T');
  FillContacts(table, longName, longText);
  ASSERT_EQ(file.Save(target.c_str()), 0);
  const std::string saved = ReadFile(target);

  // The offsets add up from the start: six bytes of magic with the version, one of revision and
  // four of header value make 11, and each number after that takes four bytes.
  EXPECT_EQ(Le32At(saved, 11), 2u);   // row count
  EXPECT_EQ(Le32At(saved, 15), 8u);   // extension size
  EXPECT_EQ(Le32At(saved, 19), 1u);   // extension flags
  // The counter starts at 1 and two rows were added, so the last id is 3.
  EXPECT_EQ(Le32At(saved, 23), 3u);   // last row id
  std::string blob("\xFF\x00\x7F", 3);
  dtb::Builder exact('3');
  exact.ScrambleKey(kKey)
      .Extension(dtb::EXT_LAST_ROW_ID, 3)
      .Column(0, COL_INT, "uin")
      .Column(1, COL_TEXT | COLF_SCRAMBLED, "nick")
      .Column(2, COL_INT64, "big")
      .Column(3, COL_BINARY, "blob")
      .Column(4, COL_STRING | COLF_ENCODED, "")
      .Column(5, COL_TEXT | COLF_NOT_STORED, "hidden")
      .Column(COLID_DYNAMIC | 0x77, COL_TEXT, longName)
      .Row({dtb::Int(123), dtb::Text("Ala"), dtb::Int64(1LL << 33), dtb::Binary(blob), dtb::Text("PL"), dtb::Empty(),
            dtb::Text(longText)},
           dtb::RowId(2))
      .Row({dtb::Int(-1)}, dtb::RowFlags(0x20, 3));
  EXPECT_EQ(saved, exact.Build());
  // Row length = 16 + the bytes of the cells.
  const size_t firstRow = exact.Header().size();
  EXPECT_EQ(Le32At(saved, firstRow + 1), 16 + exact.Cells({dtb::Int(123), dtb::Text("Ala"), dtb::Int64(1LL << 33),
                                                             dtb::Binary(blob), dtb::Text("PL"), dtb::Empty(),
                                                             dtb::Text(longText)})
                                                     .size());
  // The table's own text stays plain.
  EXPECT_EQ(Text(table, 0, 1), "Ala");
}

TEST_F(BinaryFileTest, SavedTableReadsBackAlike) {
  // 255 is the longest name that the one-byte length can count, so here the whole name must come
  // back and the column can be looked up by it.
  const std::string longName(255, 'N'), longText(300, 'T');
  FillContacts(table, longName, longText);
  table.SetHeaderExtra(5);
  BinaryTableFileTestAccess::SetExtension(file, dtb::EXT_LAST_ROW_ID | dtb::EXT_BLOCK | dtb::EXT_HEADER_EXTRA,
                                          "block of sixteen");
  ASSERT_EQ(file.Save(target.c_str()), 0);

  DataTable loaded;
  loaded.SetScrambleKey(kKey);
  BinaryTableFile reader;
  reader.SetTable(&loaded);
  ASSERT_EQ(reader.LoadMerged(target.c_str()), 0);
  EXPECT_EQ(loaded.HeaderExtra(), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.ExtensionBlock()), 16), "block of sixteen");
  ASSERT_EQ(loaded.GetRowCount(), 2);
  EXPECT_EQ(loaded.Row(1)->Flags(), 0x20u);
  EXPECT_EQ(loaded.Row(1)->Id(), 3);
  EXPECT_EQ(loaded.LastRowId(), 3u);
  EXPECT_EQ(loaded.GetValueRaw(0, 0), 123);
  EXPECT_EQ(Text(loaded, 0, 1), "Ala");
  EXPECT_EQ(Int64(loaded, 0, 2), 1LL << 33);
  EXPECT_EQ(Bytes(loaded, 0, 3), std::string("\xFF\x00\x7F", 3));
  EXPECT_EQ(*reinterpret_cast<const std::string*>(loaded.GetValueRaw(0, 4)), "PL");
  // The cell held "not saved" when the table was written; COLF_NOT_STORED keeps it out of the
  // file, so it is empty after loading.
  EXPECT_EQ(Text(loaded, 0, 5), "");
  int32_t dynamic = loaded.Descriptor().GetIdByName(longName.c_str());
  EXPECT_EQ(Text(loaded, 0, dynamic), longText);
}

// ---- Damaged files ------------------------------------------------------------

struct DamageCase {
  // Also the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::string bytes;
  int32_t result;   // of LoadMerged
  int32_t rows;     // rows kept
};

// Two outcomes are expected. Damage in the header or the columns refuses the file with 2 and no
// rows; damage in a record gives 0 and keeps the rows before it.
class DamagedFile : public BinaryFileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFile, IsRefusedWithoutReadingPastItsEnd) {
  const DamageCase& c = GetParam();
  EXPECT_EQ(LoadBytes(c.bytes), c.result);
  EXPECT_EQ(table.GetRowCount(), c.rows);
  if (c.rows > 0) {
    EXPECT_EQ(table.GetValueRaw(0, 0), 1);
  }
  // A refused load must also leave the loading state, or the table would stay marked as being
  // read.
  EXPECT_FALSE(table.Loading());
  if (c.result == 0) {
    // The rows before the bad record are kept, and the table says that the
    // rest was lost.
    EXPECT_TRUE(table.FileReadStopped());
    EXPECT_TRUE(table.FileDamaged());
    EXPECT_EQ(table.FileRowsRead(), c.rows);
  }
}

// A version-3 file with a good first row and the given second row.
std::string SecondRowDamaged(std::vector<dtb::Cell> cells, dtb::RowOptions options = {}, char version = '3') {
  // The third row is good, yet it must not appear: the reader stops at the first bad record and
  // does not look for the next one. One row kept is therefore the expected count in these cases.
  dtb::Builder b(version);
  b.Column(0, COL_INT, "n").Column(1, COL_TEXT, "t").Column(2, COL_BINARY, "b");
  b.Row({dtb::Int(1), dtb::Text("ok"), dtb::Binary("x")}).Row(std::move(cells), std::move(options));
  b.Row({dtb::Int(3), dtb::Text("never reached")});
  return b.Build();
}

// Replaces the length in front of a record, the one behind it, or both. An empty optional leaves
// the length that the builder works out, so a case can make just one of them wrong.
dtb::RowOptions Lengths(std::optional<uint32_t> length, std::optional<uint32_t> trailer) {
  dtb::RowOptions o;
  o.length = length;
  o.trailer = trailer;
  return o;
}

// Size and bytes are given apart so that they can disagree, as in a size of 5000 with four bytes
// behind it.
dtb::RowOptions RowExtension(uint32_t size, std::string bytes) {
  dtb::RowOptions o;
  o.extension = std::move(bytes);
  o.extensionSize = size;
  return o;
}

std::vector<DamageCase> DamageCases() {
  // A whole good file. Cutting its first six characters and putting others in front changes the
  // magic or the version and nothing else.
  dtb::Builder good = AllKinds('3');
  // The bytes up to the column count: magic and version, revision, then zero for the header value,
  // the row count and the extension size. A case appends its own column count and what follows, so
  // the damage sits exactly there.
  std::string twoColumns = "DTBIN3" "4" + dtb::Le32(0) + dtb::Le32(0) + dtb::Le32(0);
  // The large numbers are of two sorts. Those with the top bit set are negative as signed 32-bit
  // values, 0xFFFFFFF0 being -16; those like 0x7FFFFFFF are positive but far beyond the file, and
  // adding an offset to them can overflow. In RowLengthBeyondFile both lengths agree, so a
  // comparison of the two cannot catch it and the file's size must. In
  // HeaderExtensionTooSmallForFlags, flags of 7 set three bits, while eight bytes hold only the
  // flags and one number.
  return {
      {"WrongMagic", "DTBIX3" + good.Build().substr(6), 2, 0},
      {"Version4", "DTBIN4" + good.Build().substr(6), 2, 0},
      {"Empty", "", 2, 0},
      {"NegativeColumnCount", twoColumns + dtb::Le32(0xFFFFFFFF), 2, 0},
      {"ColumnCountBeyondFile", twoColumns + dtb::Le32(1000000) + std::string(100, '\0'), 2, 0},
      // A name of 240 bytes, of which the file holds 3.
      {"NameBeyondFile", twoColumns + dtb::Le32(1) + dtb::Le32(0) + dtb::Le32(0) + std::string(1, char(240)) + "abc" +
                             std::string(9, '\0'), 2, 0},
      {"NegativeColumnExtension", twoColumns + dtb::Le32(1) + dtb::Le32(0) + dtb::Le32(0) + std::string(1, '\0') +
                                      dtb::Le32(0xFFFFFFF0), 2, 0},
      {"ColumnExtensionBeyondFile", twoColumns + dtb::Le32(1) + dtb::Le32(0) + dtb::Le32(0) +
                                        std::string(1, '\0') + dtb::Le32(0x7FFFFFFF) + "abcd", 2, 0},
      {"HeaderExtensionBeyondFile", dtb::Builder('3').RawExtension(0x7FFFFFFF, "").Column(0, 0).Build(), 2, 0},
      {"NegativeHeaderExtension", dtb::Builder('2').RawExtension(0xFFFFFFFC, "").Column(0, 0).Build(), 2, 0},
      {"HeaderExtensionTooSmallForFlags",
       dtb::Builder('3').RawExtension(8, dtb::Le32(7) + dtb::Le32(1)).Column(0, 0).Build(), 2, 0},
      {"NegativeRowLength", SecondRowDamaged({dtb::Int(2)}, Lengths(0xFFFFFFFF, std::nullopt)), 0, 1},
      {"RowLengthBeyondFile", SecondRowDamaged({dtb::Int(2)}, Lengths(0x7FFFFFF0, 0x7FFFFFF0)), 0, 1},
      {"TrailingLengthDiffers", SecondRowDamaged({dtb::Int(2)}, Lengths(std::nullopt, 3)), 0, 1},
      {"NegativeTextLength", SecondRowDamaged({dtb::Int(2), dtb::Raw(dtb::Le32(0xFFFFFFFF))}), 0, 1},
      {"TextLongerThanRecord", SecondRowDamaged({dtb::Int(2), dtb::Raw(dtb::Le32(1000) + "abc")}), 0, 1},
      {"BinaryBeyondFile", SecondRowDamaged({dtb::Int(2), dtb::Text(""), dtb::Raw(dtb::Le32(0x40000000))}), 0, 1},
      {"RowExtensionBeyondRecord", SecondRowDamaged({dtb::Int(2)}, RowExtension(5000, dtb::Le32(0))), 0, 1},
      {"RowExtensionWithoutFlags", SecondRowDamaged({dtb::Int(2)}, RowExtension(2, "ab")), 0, 1},
      {"Version1TextBeyondFile", SecondRowDamaged({dtb::Int(2), dtb::Raw(dtb::Le32(0x7FFFFFFF))}, {}, '1'), 0, 1},
      {"Version1NegativeBinary",
       SecondRowDamaged({dtb::Int(2), dtb::Text(""), dtb::Raw(dtb::Le32(0x80000000) + "abc")}, {}, '1'), 0, 1},
  };
}

INSTANTIATE_TEST_SUITE_P(BinaryTableFile, DamagedFile, ::testing::ValuesIn(DamageCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Cuts one file at every possible length, once per format version.
class TruncatedFile : public BinaryFileTest, public ::testing::WithParamInterface<char> {};

TEST_P(TruncatedFile, EveryPrefixKeepsOnlyWholeRecords) {
  const char version = GetParam();
  dtb::Builder b(version);
  b.ScrambleKey(kKey)
      .Column(0, COL_INT, "n")
      .Column(1, COL_TEXT | COLF_SCRAMBLED, "t")
      .Column(2, COL_INT64, "w")
      .Column(3, COL_BINARY, "b")
      .Row({dtb::Int(1), dtb::Text("first"), dtb::Int64(10), dtb::Binary("bin")}, dtb::RowId(5));
  // Version 1 gets no deleted record here, so its file has three records and those of the other
  // versions have four.
  if (version > '1') b.DeletedRow({dtb::Int(9)});
  b.Row({dtb::Int(2), dtb::Text("second"), dtb::Int64(20), dtb::Binary("")})
      .Row({dtb::Int(3), dtb::Text(""), dtb::Int64(30), dtb::Binary("more bytes")});
  const std::string whole = b.Build();
  const size_t header = b.Header().size();
  std::vector<size_t> liveEnds;    // where each live record ends
  std::vector<size_t> recordEnds;  // where each record ends, deleted ones too
  size_t at = header;
  for (size_t i = 0; i < b.RecordCount(); ++i) {
    at += b.Record(i).size();
    recordEnds.push_back(at);
    // Index 1 is the deleted record, present above version 1 only. Its end counts as a record
    // boundary but adds no live row.
    if (!(version > '1' && i == 1)) liveEnds.push_back(at);
  }
  ASSERT_EQ(at, whole.size());
  table.SetScrambleKey(kKey);
  // The same table is loaded again for each prefix, so the row count below also shows that a load
  // replaces the earlier rows and does not add to them.
  for (size_t n = 0; n <= whole.size(); ++n) {
    SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
    int32_t result = LoadBytes(whole.substr(0, n));
    int32_t expectedRows = 0;
    for (size_t end : liveEnds) expectedRows += end <= n ? 1 : 0;
    // Without a complete header and column list nothing can be read, so the result is 2. From the
    // header's last byte on, the load succeeds with however many whole live rows there are.
    EXPECT_EQ(result, n < header ? 2 : 0);
    ASSERT_EQ(table.GetRowCount(), expectedRows);
    // A cut inside a record is reported by the record; a cut between records
    // when fewer records are left than the header counts (3, the live rows:
    // only the cut just behind the third record, the deleted one among them,
    // passes for a whole file).
    if (n >= header) {
      // Counts the records that lie wholly within the prefix and notes whether the cut falls on a
      // boundary. In version 3, a cut behind the second record gives two whole records, fewer than
      // the header's three, so the table is damaged; one byte later the cut is inside a record and
      // it is damaged for that reason.
      int32_t wholeRecords = 0;
      bool betweenRecords = n == header;
      for (size_t end : recordEnds) {
        wholeRecords += end <= n ? 1 : 0;
        betweenRecords = betweenRecords || end == n;
      }
      EXPECT_EQ(table.FileDamaged(), !betweenRecords || wholeRecords < 3);
      EXPECT_EQ(table.FileRowsRead(), expectedRows);
    }
    if (expectedRows > 0) {
    EXPECT_EQ(Text(table, 0, 1), "first");
  }
    // The last live record ends the file, so three rows mean that the prefix is the whole file.
    if (expectedRows == 3) {
      EXPECT_EQ(Bytes(table, 2, 3), "more bytes");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BinaryTableFile, TruncatedFile, ::testing::Values('1', '2', '3'));

// Whole files whose header counts its rows in either way (with or without the
// deleted records) are not damaged; a header that counts more records than
// the file holds is.
struct RowCountCase {
  // Doubles as the name of the test instance, as in DamageCase.
  const char* name;
  std::optional<uint32_t> headerCount;  // none: the rows not deleted
  bool deletedAtTheEnd;
  bool damaged;
};

class RowCountInTheHeader : public BinaryFileTest, public ::testing::WithParamInterface<RowCountCase> {};

TEST_P(RowCountInTheHeader, DecidesWhetherRowsWereLost) {
  const RowCountCase& c = GetParam();
  // Two live rows and one deleted between them make three records, or four with the deleted one at
  // the end. Without a count given, the header says 2.
  dtb::Builder b('3');
  b.Column(0, COL_INT, "n").Row({dtb::Int(1)}).DeletedRow({dtb::Int(2)}).Row({dtb::Int(3)});
  if (c.deletedAtTheEnd) b.DeletedRow();
  if (c.headerCount) b.RowCount(*c.headerCount);
  ASSERT_EQ(LoadBytes(b.Build()), 0);
  EXPECT_EQ(table.GetRowCount(), 2);
  // Every record is good, so reading is never broken off. Damage reported here can only come from
  // the header's count.
  EXPECT_FALSE(table.FileReadStopped());
  EXPECT_EQ(table.FileDamaged(), c.damaged);
}

// With four records a header count of 4 passes and 5 does not; with three records 3 passes and 4
// does not.
INSTANTIATE_TEST_SUITE_P(
    BinaryTableFile, RowCountInTheHeader,
    ::testing::Values(RowCountCase{"LiveRows", std::nullopt, false, false},
                      RowCountCase{"LiveRowsDeletedAtTheEnd", std::nullopt, true, false},
                      RowCountCase{"EveryRecord", 4u, true, false},
                      RowCountCase{"EveryRecordDeletedInside", 3u, false, false},
                      RowCountCase{"MoreThanTheFileHolds", 5u, true, true},
                      RowCountCase{"OneMoreThanTheRecords", 4u, false, true}),
    [](const ::testing::TestParamInfo<RowCountCase>& info) { return std::string(info.param.name); });

TEST_F(BinaryFileTest, StreamsAreReadAndWrittenAsNamedFilesAre) {
  const std::string bytes = AllKinds('2').Build();
  // Opened for writing and reading, because the same stream is first filled and then handed to the
  // reader. After the write its position is at the end, so OpenStream has to move it back.
  std::FILE* in = std::fopen(dir.Path("stream.dtb").c_str(), "w+b");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), in), bytes.size());
  ASSERT_EQ(file.OpenStream(in, OPEN_READ), 0);  // read from its start
  // The table has no columns yet, so they must come from the file. The load leaves the file object
  // closed without a call to Close, which the next check confirms.
  ASSERT_EQ(file.LoadOpenFile(true), 0);
  EXPECT_EQ(file.IsOpen(), 0);
  ASSERT_EQ(table.GetRowCount(), 2);
  EXPECT_EQ(Text(table, 0, 1), "Ala");
  EXPECT_FALSE(table.FileDamaged());

  // Written to a stream, the table is the file that Save writes.
  const std::string streamed = dir.Path("streamed.dtb");
  BinaryTableFile writer;
  writer.SetTable(&table);
  ASSERT_EQ(writer.OpenStream(std::fopen(streamed.c_str(), "wb"), OPEN_WRITE), 0);
  ASSERT_EQ(writer.SaveOpenFile(), 0);
  const std::string saved = dir.Path("saved.dtb");
  BinaryTableFile named;
  named.SetTable(&table);
  ASSERT_EQ(named.Save(saved.c_str()), 0);
  // No Close comes between SaveOpenFile and this comparison, so the save itself must have brought
  // its last bytes to the file.
  EXPECT_EQ(ReadFile(streamed), ReadFile(saved));
  // A null stream is refused with 1, so the result of a failed fopen can be handed over as it is.
  EXPECT_EQ(writer.OpenStream(nullptr, OPEN_READ), 1);
}

TEST_F(BinaryFileTest, CellOfAnotherKindThanTheTableColumnIsSkipped) {
  // The table keeps its own kinds; a file cell that does not fit is not stored.
  table.Descriptor().SetColumn(0, COL_INT, 0, "n");
  // Only the third pair fits: a text from the file goes into a string column. The text for an int
  // column and the int64 for a text column are dropped, and those cells read as 0 and as empty.
  table.Descriptor().SetColumn(1, COL_INT, 0, "was text");
  table.Descriptor().SetColumn(2, COL_STRING, 0, "text as string");
  table.Descriptor().SetColumn(3, COL_TEXT, 0, "was int64");
  dtb::Builder b('3');
  b.Column(0, COL_INT, "n").Column(1, COL_TEXT).Column(2, COL_TEXT).Column(3, COL_INT64);
  b.Row({dtb::Int(4), dtb::Text("12345678"), dtb::Text("fits"), dtb::Int64(77)});
  dtb::Builder::WriteFile(target, b.Build());
  // Load, not LoadMerged: the columns set above are to keep their types.
  ASSERT_EQ(file.Load(target.c_str()), 0);
  ASSERT_EQ(table.GetRowCount(), 1);
  EXPECT_EQ(table.GetValueRaw(0, 0), 4);
  EXPECT_EQ(table.GetValueRaw(0, 1), 0);
  EXPECT_EQ(*reinterpret_cast<const std::string*>(table.GetValueRaw(0, 2)), "fits");
  EXPECT_EQ(Text(table, 0, 3), "");
}

TEST_F(BinaryFileTest, ColumnAtTheRowIdPseudoIdIsNeverReadAsAPointer) {
  // At COLID_ROW_ID the table answers the row id; the text and binary cells
  // stored under that id must not be taken for it, nor it for them.
  dtb::Builder b('3');
  // The file gives a column the id under which the table answers the row id. Taking that small
  // number for the address of a text would read memory that is not the cell's.
  b.Column(COLID_ROW_ID, COL_TEXT, "t").Column(1, COL_BINARY, "b").Row({dtb::Text("cell"), dtb::Binary("z")});
  ASSERT_EQ(LoadBytes(b.Build()), 0);
  char buffer[60];
  ValueRecord record{};
  // Neither the starting type nor the row id is what the call should leave, so the 0 below shows
  // that it filled in the record. The buffer is there in case a text were written.
  record.type = -1;
  record.text = buffer;
  ASSERT_TRUE(table.GetTypedValue(0, COLID_ROW_ID, record));
  EXPECT_EQ(record.type, 0);
  // The first row of a fresh table has the id 2.
  EXPECT_EQ(int32_t{record.intValue}, 2);  // a copy: the record is packed
  std::string copy = dir.Path("copy.dtb");
  ASSERT_EQ(file.Save(copy.c_str()), 0);
  dtb::Builder expected('3');
  expected.Extension(dtb::EXT_LAST_ROW_ID, 2)
      .Column(COLID_ROW_ID, COL_TEXT | COLF_LOADED, "t")
      .Column(1, COL_BINARY | COLF_LOADED, "b")
      .Row({dtb::Text("cell"), dtb::Binary("z")}, dtb::RowId(2));
  // The save must write "cell" for the column and 2 as the row's own id, each in its place.
  EXPECT_EQ(ReadFile(copy), expected.Build());
}

// ---- Saving through the temporary file ---------------------------------------------

class SaveQuestion : public BinaryFileTest {
 protected:
  SaveQuestion() {
    // Expected builds the same column and row again; a change here must be made there too, or the
    // comparisons of saved files fail.
    table.Descriptor().SetColumn(0, COL_TEXT, 0, "t");
    table.SetText(table.AddRow(-1), 0, "new contents");
    // Notes the path and passes on how many times the question has been asked, starting at 1. A
    // test in which a replacement can fail must set answer first, because calling an empty
    // std::function throws.
    file.whenSaveFails = [this](const std::string& fullPath) {
      asked.push_back(fullPath);
      return answer(static_cast<int>(asked.size()));
    };
  }

  // The target cannot be replaced while it is a directory.
  void BlockTarget() { std::filesystem::create_directory(target); }
  void UnblockTarget() { std::filesystem::remove(target); }
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
      if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before tests compare them.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Saves an equal table to another path where nothing is in the way and returns its bytes. The
  // file stays in the scratch directory but does not end in .tmp, so TempFiles does not list it.
  std::string Expected() {
    DataTable copy;
    copy.Descriptor().SetColumn(0, COL_TEXT, 0, "t");
    copy.SetText(copy.AddRow(-1), 0, "new contents");
    BinaryTableFile writer;
    writer.SetTable(&copy);
    std::string other = dir.Path("expected.dtb");
    writer.Save(other.c_str());
    return ReadFile(other);
  }

  // Gets the number of the question, 1 for the first.
  std::function<SaveFailureAnswer(int)> answer;
  std::vector<std::string> asked;  // the full paths the decision was asked with
};

TEST_F(SaveQuestion, AbortKeepsTheTemporaryFileUnderANameNoOneCouldForetell) {
  // The plain temporary name is already taken and the target cannot be replaced. The save
  // therefore writes under another name, and after Abort both files must still be there, the older
  // one untouched.
  dtb::Builder::WriteFile(target + "_.tmp", "someone else's");
  BlockTarget();
  answer = [](int) { return SaveFailureAnswer::Abort; };
  EXPECT_EQ(file.Save(target.c_str()), 1);
  EXPECT_THAT(asked, ::testing::ElementsAre(platform::FullPath(target)));
  std::vector<std::string> names = TempFiles();
  ASSERT_EQ(names.size(), 2u);
  // The two names are equal up to the dot, and then a random letter stands against the "t" of
  // "tmp". Either may sort first, so they are put in a known order.
  if (names[0] == "cnt.dtb_.tmp") std::swap(names[0], names[1]);
  EXPECT_EQ(names[1], "cnt.dtb_.tmp");
  // The plain name, a dot, letters no one can foretell, ".tmp".
  EXPECT_THAT(names[0], ::testing::MatchesRegex("cnt\\.dtb_\\.\\w+\\.tmp"));
  // Eight characters stand between the dots; the digits in the literal only count them.
  EXPECT_EQ(names[0].size(), std::string("cnt.dtb_.12345678.tmp").size()) << names[0];
  EXPECT_EQ(ReadFile(target + "_.tmp"), "someone else's");
  EXPECT_EQ(ReadFile(dir.Path(names[0])), Expected());
}

TEST_F(SaveQuestion, NextSaveRemovesTheTemporaryFileAKilledSaveLeft) {
  // What a killed save left: its temporary file under the plain name.
  dtb::Builder::WriteFile(target + "_.tmp", "half of a table");
  answer = [](int) { return SaveFailureAnswer::Abort; };
  // The same taken name as in the test before, but here the target is free. Once the save
  // succeeds, the leftover goes as well as the save's own file; after the failed save above it had
  // to stay.
  EXPECT_EQ(file.Save(target.c_str()), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_EQ(ReadFile(target), Expected());
  EXPECT_FALSE(file.Later());
}

TEST_F(SaveQuestion, WithoutADecisionNobodyIsAskedAndTheNewFileStaysBeside) {
  file.whenSaveFails = nullptr;
  int boxes = 0;
  // The handler serves the whole program and refers to the local counter, so the earlier one is
  // put back right after the save, before the counter goes out of scope.
  platform::QuestionHandler previous =
      platform::SetQuestionHandler([&boxes](const std::string&, const std::string&) {
        ++boxes;
        return SaveFailureAnswer::Ignore;
      });
  BlockTarget();
  const int32_t result = file.Save(target.c_str());
  platform::SetQuestionHandler(previous);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(boxes, 0);
  EXPECT_TRUE(std::filesystem::is_directory(target));
  // The plain name was free, so the new file has it without random letters, and it holds the
  // complete table.
  EXPECT_THAT(TempFiles(), ::testing::ElementsAre("cnt.dtb_.tmp"));
  EXPECT_EQ(ReadFile(target + "_.tmp"), Expected());
}

TEST_F(SaveQuestion, RetryReplacesOnceTheTargetIsFree) {
  BlockTarget();
  answer = [this](int) {
    // The obstacle goes away while the question is open, so the second attempt succeeds: one
    // question, result 0 and no temporary file left.
    UnblockTarget();
    return SaveFailureAnswer::Retry;
  };
  EXPECT_EQ(file.Save(target.c_str()), 0);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(ReadFile(target), Expected());
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(SaveQuestion, IgnoreKeepsTheTemporaryFileUnlessTheTargetHoldsItsContents) {
  BlockTarget();
  answer = [](int) { return SaveFailureAnswer::Ignore; };
  EXPECT_EQ(file.Save(target.c_str()), 1);
  EXPECT_THAT(TempFiles(), ::testing::ElementsAre("cnt.dtb_.tmp"));
  // The plain name must be free again. With the first file still there, the next save would pick a
  // random name, and the copy in the answer below would take the older file.
  std::filesystem::remove(target + "_.tmp");

  // Someone put the new contents in place while the question was open.
  answer = [this](int) {
    // The target now holds the same bytes as the temporary file. Ignore then counts as success:
    // the save returns 0 and removes the temporary file it would otherwise keep.
    UnblockTarget();
    std::filesystem::copy_file(target + "_.tmp", target);
    return SaveFailureAnswer::Ignore;
  };
  EXPECT_EQ(file.Save(target.c_str()), 0);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_EQ(ReadFile(target), Expected());
}

TEST_F(SaveQuestion, OldFileStaysUntilTheNewOneIsComplete) {
  dtb::Builder::WriteFile(target, "old");
  answer = [](int) { return SaveFailureAnswer::Abort; };
  // An existing ordinary file is replaced without a question; the answer is set only in case one
  // came.
  ASSERT_EQ(file.Save(target.c_str()), 0);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(ReadFile(target), Expected());
  EXPECT_EQ(file.Save(dir.Path("missing/x.dtb").c_str()), 1);  // cannot be opened
}

// A save that an exception cuts short (memory runs out while rows are
// written) leaves its file object open when it is destroyed.
TEST_F(SaveQuestion, SaveLeftUnfinishedNeverReplacesTheTarget) {
  dtb::Builder::WriteFile(target, "old");
  {
    BinaryTableFile unfinished;
    unfinished.SetTable(&table);
    // Writes the columns but no rows and never finishes the save. Leaving the block destroys the
    // object, which must drop its temporary file and keep the old target.
    ASSERT_EQ(unfinished.Open(target.c_str(), OPEN_WRITE), 0);
    ASSERT_EQ(unfinished.WriteDescriptor(), 0);
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_TRUE(TempFiles().empty());
}

#ifndef _WIN32
TEST_F(SaveQuestion, FailedWriteNeverReplacesTheTarget) {
  dtb::Builder::WriteFile(target, "old");
  // 500 rows of 34 characters are at least 17000 bytes, well above the limit of 4096 set below, so
  // the write fails partway.
  for (int i = 0; i < 500; ++i) table.SetText(table.AddRow(-1), 0, "a text that fills the file quickly");
  answer = [](int) { return SaveFailureAnswer::Retry; };
  int32_t result;
  {
    // The limit holds only within this block, so the checks and file reads after it run without
    // it.
    file_faults::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Active());
    result = file.Save(target.c_str());
  }
  EXPECT_EQ(result, 1);
  // The reason for the failure is still there after Save has returned.
  EXPECT_EQ(file.Error(), std::errc::file_too_large);
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_TRUE(TempFiles().empty());
  // The question is for a complete file that cannot be put in place. An incomplete one is thrown
  // away without asking, even though the answer set here is Retry.
  EXPECT_TRUE(asked.empty());
}
#endif

}  // namespace

}  // namespace wendax
