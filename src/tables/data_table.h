// The in-memory data table: a column descriptor, the rows, the row id counter,
// a last-error code and a recursive lock.
//
// Rows keep one cell per column index. A cell is as wide as a pointer: it
// holds the integer of a COL_INT column, or a pointer to a block that the row
// owns (the text array of COL_TEXT, the string object of COL_STRING, the
// 8-byte block of COL_INT64, the size-prefixed block of COL_BINARY), or null.
// Nothing here throws; invalid rows and cells answer 0, null or false and set
// `error` to TABLE_ERROR_NOT_FOUND where documented.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

// A binary value handed into SetBinary and out of GetBinary (and pointed to
// by a COL_BINARY column default). The bytes are borrowed.
struct BinaryValue {
  uint32_t size = 0;
  const uint8_t* data = nullptr;
};

class DataRow {
 public:
  // A row of table at position; with resetValues its cells are made from the
  // column defaults at once.
  DataRow(DataTable* table, int32_t position, bool resetValues);
  ~DataRow();  // releases the cells
  DataRow(const DataRow&) = delete;
  DataRow& operator=(const DataRow&) = delete;

  // Releases the cells, then makes one cell per column of the table from the
  // column defaults (texts, string objects and blocks copied).
  void ResetValues();

  // Releases every cell by the kind of the column at its index. The columns
  // must not change kind while a row holds cells.
  void FreeValues();

  // The cell of the column with that id (positional lookup allowed); an
  // empty COL_TEXT cell answers the empty text. A column without a cell
  // answers 0 and sets the table's error to TABLE_ERROR_NOT_FOUND (else 0).
  intptr_t GetValueRaw(int32_t columnId);

  // Stores value by the column's kind: COL_TEXT copies the text `value`
  // points to (null = empty; an array of the same length is reused),
  // COL_STRING copies the std::string it points to, COL_INT64 the int64_t it
  // points to (null = 0), COL_BINARY the BinaryValue it points to; any other
  // kind keeps value itself. A column without a cell is ignored.
  void SetValueRaw(int32_t columnId, intptr_t value);

  int32_t valueCount = 0;         // number of cells; 0 for none
  DataTable* table;               // not owned
  std::vector<intptr_t> values;   // one cell per column index
  uint32_t filePosition = 0;      // where the row's record begins in its file
  int32_t createdIndex;           // the row's position when it was made
  int32_t id = 0;                 // 1 to ROWID_MAX
  uint32_t flags = 0;             // ROWF_NOT_SAVED and bits kept for the file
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

  // Appends a row with cells from the column defaults and answers its
  // position. id <= 0: the row gets lastRowId, increased by one first when id
  // is negative; otherwise the row gets id without ROWID_FLAG and lastRowId
  // stays. A lastRowId above ROWID_MAX becomes 1 in either case. Answers -1
  // only when memory runs out.
  int32_t AddRow(int32_t id);

  // Removes and destroys the row; false when the argument names no row.
  bool DeleteRow(int32_t row);

  // Removes and destroys every row.
  void ClearRows();

  // The cell as stored (integer or pointer into the row, valid until the cell
  // changes); COLID_ROW_ID answers the row id. 0 and TABLE_ERROR_NOT_FOUND
  // when the row or cell does not exist.
  intptr_t GetValueRaw(int32_t row, int32_t columnId);

  // DataRow::SetValueRaw on the row; an invalid row sets
  // TABLE_ERROR_NOT_FOUND. Answers 0.
  int32_t SetValueRaw(int32_t row, int32_t columnId, intptr_t value);

  // Stores an integer, only into a COL_INT column (any column while loading).
  void SetInt(int32_t row, int32_t columnId, int32_t value);
  // The following store without a kind check; the caller names a column of
  // the matching kind.
  void SetText(int32_t row, int32_t columnId, const char* text);
  void SetString(int32_t row, int32_t columnId, std::string value);
  void SetInt64(int32_t row, int32_t columnId, int64_t value);
  void SetBinary(int32_t row, int32_t columnId, const BinaryValue* value);

  // The bytes of a COL_BINARY cell (borrowed, valid until the cell changes);
  // (0, null) when there is none or it is empty.
  BinaryValue GetBinary(int32_t row, int32_t columnId);

  // Hands one value out through record (type 0 int, 1 text, 3 int64; -1 = the
  // column's own kind, written back into record.type). Text by record.size:
  // above 0 copy into record.text (at most size bytes, zero-padded); -1 a new
  // malloc copy the caller frees; 0 or no buffer the table's own text. Numbers
  // as text need a buffer of 21 bytes, or size -1 without buffer (a new
  // 32-byte malloc buffer). False when nothing could be handed out; a given
  // text buffer then holds the empty text. A column the table lacks fails,
  // also in positional mode.
  bool GetTypedValue(int32_t row, int32_t columnId, ValueRecord& record);

  // True when the column has that kind (an unknown id counts as kind 0), and
  // always while `loading` is set.
  bool CheckColumnType(int32_t columnId, uint32_t kind) const;

  // True when the last binary file read into the table lost rows: it stopped
  // at a record it could not read, or it held fewer records than its header
  // counts (a file cut at a record's end). The rows before the loss are in
  // the table; a caller that must not work on part of a table refuses then.
  bool FileDamaged() const {
    return fileReadStopped || int64_t{fileRowsRead} + fileDeletedRecords < fileRowCount;
  }

  std::vector<std::unique_ptr<DataRow>> rows;  // owned; index = position
  int32_t fileRowCount = 0;    // row count of the last binary file header read
  // What the last reading of a binary file's rows took from it: the rows
  // read, the deleted records passed over, and whether it stopped at a
  // record it could not read (a damaged or cut record) before the file's end.
  int32_t fileRowsRead = 0;
  int32_t fileDeletedRecords = 0;
  bool fileReadStopped = false;
  uint32_t lastRowId = 1;      // last row id handed out
  ColumnDescriptor descriptor; // owner: this table
  int32_t error = 0;           // 0, TABLE_ERROR_SET_COLUMN or TABLE_ERROR_NOT_FOUND
  int32_t positionalIds = 1;   // every column id equals its index
  uint32_t openMode = 0;       // mode of the last Open of a bound file
  int32_t loading = 0;         // set while a row is read from a file
  const char* scrambleKey = "";// key of COLF_SCRAMBLED cells in a file; not owned
  int32_t headerExtra = -1;    // carried in the binary file header extension
  platform::RecursiveLock lock;
  bool modified = false;       // set by every change of rows or cells

 private:
  DataRow* RowAt(int32_t row);  // a row argument's row, or null
};

}  // namespace wendax
