// The column descriptor: the ordered list of a table's columns.
//
// Rows keep their values by column index; everything outside addresses a cell
// by column id, and the descriptor turns ids into indexes. A DataTable owns
// one descriptor for its own columns; every TableFile owns another one that
// describes the columns as they stand in the file. Refusals answer codes (the
// owner's error); the one exception is std::bad_alloc when memory runs out,
// which passes on to the command that runs, and the columns stay as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wendax {

class DataTable;

// ---- Value kinds (low bits of a column's type word) ----------------------

constexpr uint32_t COL_INT = 0;     // 32-bit signed integer kept in the cell
constexpr uint32_t COL_TEXT = 1;    // zero-terminated text in a row-owned array
constexpr uint32_t COL_STRING = 2;  // text kept as a row-owned string object
constexpr uint32_t COL_INT64 = 3;   // 64-bit integer in a row-owned 8-byte block
constexpr uint32_t COL_BINARY = 4;  // row-owned block: 32-bit size, then the bytes

// Masks of the kind. All of them agree for the kinds above; a type word
// whose kind lies beyond them is read differently by each user.
// The kind as the value operations of descriptors and rows read it.
constexpr uint32_t COL_KIND_MASK = 0x3F;
// The kind as the typed getter reads it (low four bits of COL_KIND_MASK's
// kind), and the bits in which an import compares a document column's type
// with the host's.
constexpr uint32_t COL_KIND_MASK_TYPED = 0x0F;
// The kind as the binary table file reads and writes a cell.
constexpr uint32_t COL_KIND_MASK_FILE = 0xFF;

// ---- Flag bits of the type word (every other bit is kept unchanged) -------

constexpr uint32_t COLF_NOT_STORED = 0x100;   // no cells in the rows of a binary file
constexpr uint32_t COLF_ENCODED = 0x400;      // exported base64-encoded
constexpr uint32_t COLF_SCRAMBLED = 0x1000;   // text cells scrambled in a binary file
constexpr uint32_t COLF_LOADED = 0x100000;    // the column was read from a file

// ---- Column ids ------------------------------------------------------------

constexpr int32_t COLID_DYNAMIC = 0x800000;  // bit of an id made by NewDynamicId
constexpr int32_t COLID_ROW_ID = 0x7FFFFF;   // pseudo-column: the row's own id

// The owner's error code after a failed SetColumn / SetColumnByName.
constexpr int32_t TABLE_ERROR_SET_COLUMN = 100;

// True for a dynamic id (matched by name between file and table); -1 is none.
inline bool IsDynamicColumnId(int32_t id) { return id != -1 && (id & COLID_DYNAMIC) != 0; }

// A column's default: the value the column's cell of a new row starts with.
// The column owns it (a text or a binary default holds its own bytes), and it
// has a kind of its own: SetColumn takes it only for a column whose kind it
// fits (see Fits), so no default can dangle or be read as another kind.
// Written 0 (or {}) for none: the cells then start empty (0, the empty text,
// no bytes). A number is given as Int or Int64, never as a bare integer.
class ColumnDefault {
 public:
  enum class Kind : uint8_t { None, Int, Int64, Text, Binary };

  ColumnDefault() = default;
  // Implicit, so that `0` (a null pointer constant, and only that) in a call
  // stands for none; a number in a variable or a pointer is no default.
  ColumnDefault(std::nullptr_t) {}

  static ColumnDefault Int(int32_t value);
  static ColumnDefault Int64(int64_t value);
  // A text (null: the empty text); a COL_TEXT cell takes it up to its
  // first zero byte.
  static ColumnDefault Text(const char* text);
  static ColumnDefault Text(std::string text);
  // size bytes from data (zeros when data is null).
  static ColumnDefault Binary(const void* data, uint32_t size);

  Kind GetKind() const { return kind_; }
  // True when a column of kind (type AND COL_KIND_MASK) can start its cells
  // with it: none fits every kind, Int only COL_INT, Int64 only COL_INT64,
  // Text COL_TEXT and COL_STRING, Binary only COL_BINARY.
  bool Fits(uint32_t kind) const;

  // The value read by the default's own kind; another kind reads as empty.
  int32_t IntValue() const { return kind_ == Kind::Int ? static_cast<int32_t>(number_) : 0; }
  int64_t Int64Value() const { return kind_ == Kind::Int64 ? number_ : 0; }
  // The bytes of a text or a binary default (empty for the other kinds).
  const std::string& Bytes() const { return bytes_; }

  bool operator==(const ColumnDefault& other) const {
    return kind_ == other.kind_ && number_ == other.number_ && bytes_ == other.bytes_;
  }
  bool operator!=(const ColumnDefault& other) const { return !(*this == other); }

 private:
  Kind kind_ = Kind::None;
  int64_t number_ = 0;
  std::string bytes_;
};

// One column.
struct ColumnDef {
  uint32_t type = 0;
  int32_t id = -1;               // -1: a blank column waiting to be filled
  ColumnDefault defaultValue;    // fits the kind of type
  std::string name;              // empty for none
};

class ColumnDescriptor {
 public:
  ColumnDescriptor() = default;
  ColumnDescriptor(const ColumnDescriptor&) = delete;
  ColumnDescriptor& operator=(const ColumnDescriptor&) = delete;

  // Number of columns.
  uint32_t GetColumnCount() const;

  // True with the column's full type word and id; false with 0, 0 when the
  // index is out of range.
  bool GetColumnInfo(uint32_t index, uint32_t& type, int32_t& id) const;

  // The column's kind (type AND 0x3F); 0 when the index is out of range.
  uint32_t GetColumnType(uint32_t index) const;

  // The index of the first column with that id, or -1. With allowPositional
  // and an owner in positional mode the id itself is answered without a
  // search (even when it lies beyond the last column). Id -1 finds the first
  // blank column.
  int32_t GetColumnIndex(int32_t id, bool allowPositional) const;

  // The id of the first column whose name equals name byte for byte, or -1.
  int32_t GetIdByName(const char* name) const;

  // A dynamic id (COLID_DYNAMIC or'ed with 16 bits) that no column has: the
  // first free one after the current time in seconds. When all 65,536 are
  // taken, answers -1 and sets the owner's error to TABLE_ERROR_SET_COLUMN.
  int32_t NewDynamicId();

  // Flags: 1 keeps the existing columns (otherwise they are removed), 2
  // numbers the count new blank columns 0, 1, 2, ... through SetColumn. New
  // columns have id -1, type blankType, default 0, no name. Answers the new
  // number of columns.
  uint32_t SetColumnCount(uint32_t count, uint32_t flags);

  // Fills the column that has id (else the first blank one, else a new one at
  // the end) and answers id. An id of -1 or with top byte 0xFF counts as -1;
  // with a non-empty name the call is then SetColumnByName. name may be null.
  // Adds COLF_LOADED when markLoaded is set. Ends the owner's positional
  // mode when the column's index differs from id. Sets the owner's error to 0,
  // or to TABLE_ERROR_SET_COLUMN when memory runs out (the id is still
  // answered, the list stays as far as it got) or when the call would change
  // the kind of a column of a table whose rows hold cells for it (the column
  // then stays as it was). A default that does not fit the kind of type is
  // refused: -1 and TABLE_ERROR_SET_COLUMN, and nothing changes.
  int32_t SetColumn(int32_t id, uint32_t type, ColumnDefault defaultValue, const char* name);

  // Overwrites the column that has this name (keeping its id) or sets a new
  // column under a new dynamic id; answers the id. Answers -1 with the owner's
  // error TABLE_ERROR_SET_COLUMN when no dynamic id is free, or when the
  // default does not fit the kind of type (nothing changes then).
  int32_t SetColumnByName(const char* name, uint32_t type, ColumnDefault defaultValue);

  // Cuts the list to count columns or pads it with new blank ColumnDef values.
  // A table's own columns are not cut while its rows hold cells: the owner's
  // error becomes TABLE_ERROR_SET_COLUMN and the list stays.
  void Resize(uint32_t count);

  // Removes all columns; refused as Resize is while rows hold cells.
  void Clear();

  // Makes this descriptor a copy of source's columns (markLoaded does not
  // apply). With an owner, its positional mode becomes that of source's owner
  // (off when source has none). Answers 0. Into a table's own columns while
  // its rows hold cells, only a copy that keeps every column's kind is made;
  // otherwise the owner's error becomes TABLE_ERROR_SET_COLUMN and nothing
  // changes.
  int32_t CopyFrom(const ColumnDescriptor& source);

  // Adds source's columns. Without overwrite, a source column whose id (for a
  // dynamic id: the id this descriptor gives its name) is already present is
  // left out; the test is the plain lookup, so a table in positional mode
  // still gains the fixed-id columns it lacks. Dynamic ids are matched by
  // name and get a new dynamic id of this descriptor when the name is new.
  // markLoaded of this descriptor applies. Answers 0.
  int32_t MergeFrom(const ColumnDescriptor& source, bool overwrite);

  // The columns by index, readable in order.
  const std::vector<ColumnDef>& Columns() const { return columns; }

  // The table this descriptor reports to (error code, positional mode); not
  // owned, may be null. A table's own descriptor has the table; a table
  // file's descriptor the table bound to the file. Only they set it: a
  // table's own columns never lose the table that guards their kinds.
  DataTable* Owner() const { return owner; }

  // The type of the blank columns SetColumnCount adds.
  uint32_t BlankType() const { return blankType; }
  void SetBlankType(uint32_t type) { blankType = type; }

  // When set, SetColumn adds COLF_LOADED to every column it sets.
  bool MarkLoaded() const { return markLoaded; }
  void SetMarkLoaded(bool on) { markLoaded = on; }

 private:
  // Tests build descriptors no operation makes quickly (every dynamic id
  // taken) through it.
  friend struct ColumnDescriptorTestAccess;
  // The table gives its own descriptor its owner; a file the bound table.
  friend class DataTable;
  friend class TableFile;

  void SetOwner(DataTable* table) { owner = table; }

  void SetOwnerError(int32_t code);
  // For a table's own descriptor, how many leading columns rows of the
  // table hold cells for (made by those columns' kinds); 0 otherwise.
  uint32_t CellColumns() const;
  // True, with the owner's error TABLE_ERROR_SET_COLUMN, when type would give
  // the column at index another kind while rows hold cells for it.
  bool RefusesKindChange(size_t index, uint32_t type);
  // True, with the owner's error TABLE_ERROR_SET_COLUMN, when cutting the
  // list to count columns would leave rows with cells of no column.
  bool RefusesCut(size_t count);

  std::vector<ColumnDef> columns;
  DataTable* owner = nullptr;
  uint32_t blankType = 0;
  bool markLoaded = false;
};

}  // namespace wendax
