// The in-memory data table: a column descriptor, the rows, the row id counter,
// a last-error code and a recursive lock.
//
// Rows keep one cell per column index. A cell owns its value and remembers the
// kind it was stored with: the integer of a COL_INT column, or a block that
// the cell owns (the text array of COL_TEXT, the string object of COL_STRING,
// the 8-byte block of COL_INT64, the size-prefixed block of COL_BINARY), or
// none. A cell is read, changed and released by that kind alone, so no change
// of the columns can make a cell's value be taken for another kind; and the
// table's descriptor refuses to change the kind of a column while rows hold
// cells for it. Invalid rows and cells answer 0, null or false and set the
// table's error to TABLE_ERROR_NOT_FOUND where documented. The one exception
// is std::bad_alloc, when memory runs out: it passes on to the command that
// runs (which reports it), and the table stays whole: a cell that was to
// change keeps its value, a row that was to be added is not there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "tables/value_record.h"
#include "tables/column_descriptor.h"

namespace wendax {

// A row argument is a position (0 to count - 1) or a row id or'ed with this
// flag; -1 means no row.
constexpr int32_t ROWID_FLAG = 0x40000000;
// Row ids run from 1 to this value; the counter wraps to 1 above it.
constexpr uint32_t ROWID_MAX = 0x3FFFFFFF;

// Row flag: the row is not written by Save and left out of an export.
constexpr uint32_t ROWF_NOT_SAVED = 1;

// The table's error code when a row or cell names nothing.
constexpr int32_t TABLE_ERROR_NOT_FOUND = 200;

// A binary value handed into SetBinary and out of GetBinary. The bytes are
// borrowed.
struct BinaryValue {
  uint32_t size = 0;
  const uint8_t* data = nullptr;
};

// A cell's value as read by the kind the cell was stored with (`kind`). Only
// the fields of that kind are filled; the others stay empty, so a reader that
// expects another kind reads an empty value, never a misread one. Pointers are
// borrowed from the cell and valid until it changes.
struct CellView {
  bool present = false;        // the row has a cell for the column
  uint32_t kind = COL_INT;     // the kind the cell was stored with
  int32_t number = 0;          // COL_INT, and the plain value of kinds beyond COL_BINARY
  int64_t wide = 0;            // COL_INT64 (0 without a block)
  const char* text = "";       // COL_TEXT, COL_STRING ("" without one)
  size_t length = 0;           // of text
  BinaryValue binary;          // COL_BINARY ((0, null) without a block)
};

// The cells of one row, by column index. Each cell owns its value and keeps
// the kind (type AND COL_KIND_MASK) it was made with; it is changed and freed
// by that kind only. All cells live in one block: a pointer-wide slot per
// cell, then one kind byte per cell, then the room asked for at Reset. The
// values of COL_TEXT, COL_INT64 and COL_BINARY cells are placed in that room
// while it lasts (a row read from a file holds all its values in one block)
// and in blocks of their own after; a value in the room goes with the
// block, never on its own.
class RowCells {
 public:
  RowCells() = default;
  ~RowCells();
  RowCells(const RowCells&) = delete;
  RowCells& operator=(const RowCells&) = delete;

  // Frees every cell, then makes count empty cells of the given kinds (the
  // kinds are taken from kinds[0 .. count - 1]), with room for values of
  // room bytes in all. std::bad_alloc, and no cells, when memory runs out.
  void Reset(const uint8_t* kinds, uint32_t count, uint32_t room = 0);
  // Frees every cell; afterwards there are none.
  void Release();

  uint32_t Count() const { return count_; }
  uint32_t Kind(uint32_t index) const { return Kinds()[index] & kKindBits; }
  // The slot as stored: the integer, or the pointer to the block (null for none).
  intptr_t Slot(uint32_t index) const { return slots_[index]; }
  CellView View(uint32_t index) const;

  // Stores value by the cell's own kind: COL_TEXT copies the text value
  // points to (null = empty; an array of the same length is reused),
  // COL_STRING the std::string, COL_INT64 the int64_t (null = 0), COL_BINARY
  // the BinaryValue; any other kind keeps value itself. std::bad_alloc when
  // memory runs out; the cell then keeps its value.
  void Store(uint32_t index, intptr_t value);

  // The bytes that the values' blocks take (texts with their terminating
  // zero, 64-bit numbers, binary values with their length): the room that
  // would hold them all.
  uint64_t ValueBytes() const;

 private:
  // A kind byte holds the kind in its low bits; this bit tells that the
  // value lies in the block's room.
  static constexpr uint8_t kInRoom = 0x80;
  static constexpr uint8_t kKindBits = 0x7F;

  uint8_t* Kinds() const { return reinterpret_cast<uint8_t*>(slots_ + count_); }
  // A new block of n bytes for a value: from the room while it lasts
  // (inRoom set), else one of its own (malloc); null when memory runs out.
  void* NewBlock(size_t n, bool& inRoom);
  // Puts block into the cell at index in place of its value, whose block
  // is freed unless it lies in the room.
  void Replace(uint32_t index, void* block, bool inRoom);
  void Free(uint32_t index);

  intptr_t* slots_ = nullptr;  // count_ slots, count_ kind bytes, the room
  uint32_t count_ = 0;
  uint32_t roomLeft_ = 0;      // the room is taken from its end down
};

class DataRow {
 public:
  // A row of table at position; with resetValues its cells are made from the
  // column defaults at once.
  DataRow(DataTable* table, int32_t position, bool resetValues);
  ~DataRow() = default;  // the cells free themselves, each by its own kind
  DataRow(const DataRow&) = delete;
  DataRow& operator=(const DataRow&) = delete;

  // Releases the cells, then makes one cell per column of the table, of the
  // column's kind, from the column defaults (texts, string objects and blocks
  // copied), with room for values of room bytes in the cells' own block
  // (see RowCells). When memory runs out, std::bad_alloc and a row without
  // cells.
  void ResetValues(uint32_t room = 0);

  // Releases every cell, each by the kind it was stored with.
  void FreeValues();

  // The cell of the column with that id (positional lookup allowed); an
  // empty COL_TEXT cell answers the empty text. A column without a cell
  // answers 0 and sets the table's error to TABLE_ERROR_NOT_FOUND (else 0).
  intptr_t GetValueRaw(int32_t columnId);

  // The cell of the column with that id (positional lookup allowed) read by
  // its own kind; not present when the row has no cell for it.
  CellView View(int32_t columnId) const;

  int32_t ValueCount() const { return static_cast<int32_t>(cells_.Count()); }
  uint64_t ValueBytes() const { return cells_.ValueBytes(); }
  // The kind the cell at index was stored with (index below ValueCount).
  uint32_t CellKind(uint32_t index) const { return cells_.Kind(index); }
  const DataTable& Table() const { return *table; }
  int32_t Id() const { return id; }                 // 1 to ROWID_MAX
  uint32_t Flags() const { return flags; }          // ROWF_NOT_SAVED and bits kept for the file
  void SetFlags(uint32_t newFlags) { flags = newFlags; }
  uint32_t FilePosition() const { return filePosition; }  // where its record begins in its file
  int32_t CreatedIndex() const { return createdIndex; }   // its position when it was made

 private:
  // The table hands out the ids; the binary file gives a row the id and
  // place its record holds.
  friend class DataTable;
  friend class BinaryTableFile;

  DataTable* table;  // not owned
  RowCells cells_;
  uint32_t filePosition = 0;
  int32_t createdIndex;
  int32_t id = 0;
  uint32_t flags = 0;
};

class DataTable {
 public:
  // An empty table: no rows, lastRowId 1, positional mode on, empty scramble
  // key, headerExtra -1.
  DataTable();
  ~DataTable();
  DataTable(const DataTable&) = delete;
  DataTable& operator=(const DataTable&) = delete;

  int32_t GetRowCount() const;

  // The id of the row at position, or'ed with ROWID_FLAG; a flagged argument
  // is answered unchanged; -1 for a position out of range.
  int32_t GetRowId(int32_t row) const;

  // The position of a row argument: a flagged id is looked up (-1 when no row
  // has it); any other argument is answered unchanged, even out of range.
  int32_t GetRowIndex(int32_t row) const;

  // The row a row argument names (a position or a flagged id), or null when
  // it names none. Valid until the row is deleted or the rows are cleared.
  const DataRow* Row(int32_t row) const;
  DataRow* Row(int32_t row);

  // Appends a row with cells from the column defaults and answers its
  // position. id <= 0: the row gets lastRowId, increased by one first when id
  // is negative; otherwise the row gets id without ROWID_FLAG and lastRowId
  // stays. A lastRowId above ROWID_MAX becomes 1 in either case. The row's
  // cells have room for values of room bytes in their own block (see
  // RowCells): values set into a new row then cost no block each. When memory
  // runs out, std::bad_alloc and the table as it was.
  int32_t AddRow(int32_t id, uint32_t room = 0);

  // The room that holds the values of a typical row of the table: the mean
  // of what the values of its last rows take (at most kRowsForRoom rows),
  // at most kMostRoom; 0 for a table without rows.
  static constexpr int32_t kRowsForRoom = 64;
  static constexpr uint32_t kMostRoom = 4096;
  uint32_t TypicalRowRoom() const;

  // Removes and destroys the row; false when the argument names no row.
  bool DeleteRow(int32_t row);

  // Removes and destroys every row.
  void ClearRows();

  // The cell as stored (integer or pointer into the row, valid until the cell
  // changes); COLID_ROW_ID answers the row id. 0 and TABLE_ERROR_NOT_FOUND
  // when the row or cell does not exist.
  intptr_t GetValueRaw(int32_t row, int32_t columnId);

  // Stores an integer, only into a COL_INT column (any column while loading,
  // but only into a cell that holds a plain value: COL_INT or a kind beyond
  // COL_BINARY).
  void SetInt(int32_t row, int32_t columnId, int32_t value);
  // The following store a value of their own kind, into a cell of that
  // kind only: a text and a string object go into a COL_TEXT or COL_STRING
  // cell alike; into a cell of another kind nothing is stored.
  void SetText(int32_t row, int32_t columnId, const char* text);
  void SetString(int32_t row, int32_t columnId, std::string value);
  void SetInt64(int32_t row, int32_t columnId, int64_t value);
  void SetBinary(int32_t row, int32_t columnId, const BinaryValue* value);

  // The bytes of a COL_BINARY cell (borrowed, valid until the cell changes);
  // (0, null) when there is none or it is empty.
  BinaryValue GetBinary(int32_t row, int32_t columnId);

  // The cell read by the kind it was stored with (borrowed, valid until the
  // cell changes). Not present, with TABLE_ERROR_NOT_FOUND, when the row or
  // the cell does not exist; the error is 0 otherwise.
  CellView GetCell(int32_t row, int32_t columnId);

  // Hands one value out through record (type 0 int, 1 text, 3 int64; -1 = the
  // column's own kind, written back into record.type). Text by record.size:
  // above 0 copy into record.text (at most size bytes, zero-padded); -1 a new
  // malloc copy the caller frees; 0 or no buffer the table's own text. Numbers
  // as text need a buffer of 21 bytes, or size -1 without buffer (a new
  // 32-byte malloc buffer). False when nothing could be handed out; a given
  // text buffer then holds the empty text. A column the table lacks fails,
  // also in positional mode.
  bool GetTypedValue(int32_t row, int32_t columnId, ValueRecord& record);

  // Many rows' cells of one column read as text just as GetTypedValue hands
  // them out (record.type COL_TEXT, a buffer of at least kCellTextSize
  // bytes), with the column looked up once: PrepareTextColumn, then
  // CellText for each row.
  static constexpr size_t kCellTextSize = 21;
  struct TextColumn {
    int32_t id = 0;
    int32_t index = -1;     // -1: the table lacks the column
    uint32_t fullKind = 0;  // the column's kind (COL_INT for COLID_ROW_ID)
  };
  TextColumn PrepareTextColumn(int32_t columnId) const;
  // The text of the cell of row (a row of this table) in column: borrowed
  // from the cell, or a number written into buffer (kCellTextSize bytes);
  // empty where GetTypedValue fails. Neither sets the error nor takes the
  // lock: the caller has the table to itself while it reads.
  std::string_view CellText(const DataRow& row, const TextColumn& column, char* buffer) const;

  // True when the column has that kind (an unknown id counts as kind 0), and
  // always while `loading` is set.
  bool CheckColumnType(int32_t columnId, uint32_t kind) const;

  // The table's columns. Their kinds cannot change while rows hold cells
  // for them (see ColumnDescriptor).
  ColumnDescriptor& Descriptor() { return descriptor; }
  const ColumnDescriptor& Descriptor() const { return descriptor; }

  // How many of the leading columns some row holds cells for (0 without
  // rows): those columns keep their kinds and are not removed.
  uint32_t CellColumns() const;

  // The last row id handed out. Set, the next AddRow(-1) hands out the one
  // after it (1 after ROWID_MAX).
  uint32_t LastRowId() const { return lastRowId; }
  void SetLastRowId(uint32_t id) { lastRowId = id; }

  // 0, TABLE_ERROR_SET_COLUMN or TABLE_ERROR_NOT_FOUND: the last error, kept
  // until an operation that resets it runs (or ClearError).
  int32_t Error() const { return error; }
  void ClearError() { error = 0; }

  // Positional mode: every column id equals its index, and id lookups that
  // allow it answer the id itself. Ended by the descriptors that report to
  // the table as soon as a column's id differs from its index.
  bool PositionalIds() const { return positionalIds != 0; }
  void SetPositionalIds(bool on) { positionalIds = on ? 1 : 0; }

  // Set while a row is read from a file: SetInt's kind check passes.
  bool Loading() const { return loading != 0; }
  void SetLoading(bool on) { loading = on ? 1 : 0; }

  // The key of COLF_SCRAMBLED cells in a binary file; the table keeps a
  // copy. Null counts as the empty key.
  const char* ScrambleKey() const { return scrambleKey.c_str(); }
  void SetScrambleKey(const char* key) { scrambleKey = key ? key : ""; }

  // Carried in the binary file header extension; -1 when the file gave none.
  int32_t HeaderExtra() const { return headerExtra; }
  void SetHeaderExtra(int32_t value) { headerExtra = value; }

  // The mode of the last Open of a file bound to this table.
  uint32_t OpenMode() const { return openMode; }

  // Set by every change of rows or cells; never cleared.
  bool Modified() const { return modified; }

  // What the last binary file read into the table took from it: its
  // header's row count, the records read whole into rows, the deleted
  // records passed over, and whether it stopped at a record it could not
  // read before the file's end.
  int32_t FileRowCount() const { return fileRowCount; }
  int32_t FileRowsRead() const { return fileRowsRead; }
  int32_t FileDeletedRecords() const { return fileDeletedRecords; }
  bool FileReadStopped() const { return fileReadStopped; }

  // True when the last binary file read into the table lost rows: it stopped
  // at a record it could not read, or it held fewer records than its header
  // counts (a file cut at a record's end). The rows before the loss are in
  // the table; a caller that must not work on part of a table refuses then.
  bool FileDamaged() const {
    return fileReadStopped || int64_t{fileRowsRead} + fileDeletedRecords < fileRowCount;
  }

 private:
  // The descriptors that report to the table set its error; the file
  // classes read the table's header fields and rows in and out.
  friend class ColumnDescriptor;
  friend class DataRow;
  friend class TableFile;
  friend class BinaryTableFile;

  // Stores value, which holds a value of kind (as RowCells::Store takes it),
  // into the cell when the cell's kind takes it.
  void StoreTyped(int32_t row, int32_t columnId, uint32_t kind, intptr_t value);
  // The same for the cell at index of target (below its ValueCount).
  void StoreInCell(DataRow& target, uint32_t index, uint32_t kind, intptr_t value);

  std::vector<std::unique_ptr<DataRow>> rows;  // owned; index = position
  int32_t fileRowCount = 0;    // row count of the last binary file header read
  int32_t fileRowsRead = 0;
  int32_t fileDeletedRecords = 0;
  bool fileReadStopped = false;
  uint32_t lastRowId = 1;      // last row id handed out
  ColumnDescriptor descriptor; // owner: this table
  int32_t error = 0;           // 0, TABLE_ERROR_SET_COLUMN or TABLE_ERROR_NOT_FOUND
  int32_t positionalIds = 1;   // every column id equals its index
  uint32_t openMode = 0;       // mode of the last Open of a bound file
  int32_t loading = 0;         // set while a row is read from a file
  std::string scrambleKey;     // key of COLF_SCRAMBLED cells in a file
  int32_t headerExtra = -1;    // carried in the binary file header extension
  platform::RecursiveLock lock;
  bool modified = false;       // set by every change of rows or cells
};

}  // namespace wendax
