#include "tables/data_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace wendax {

namespace {

// The text handed out for an empty COL_TEXT cell. Callers only read it.
char emptyText[1] = {0};

// A malloc copy of text (null for none); null when memory runs out.
char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// Fills a COL_BINARY block of size + 4 bytes: the 32-bit size, then the
// bytes (zeros when data is null).
void FillBinaryBlock(uint8_t* block, uint32_t size, const uint8_t* data) {
  std::memcpy(block, &size, 4);
  if (size) {
    if (data) std::memmove(block + 4, data, size);
    else std::memset(block + 4, 0, size);
  }
}

uint32_t BinaryBlockSize(const void* block) {
  uint32_t size;
  std::memcpy(&size, block, 4);
  return size;
}

int64_t Int64Block(const void* block) {
  int64_t value;
  std::memcpy(&value, block, 8);
  return value;
}

// Decimal number at the start of text: leading blanks, one sign, digits up to
// the first other character; 0 when there are none. Wraps like the machine.
int64_t ParseDecimal(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<uint64_t>(*text - '0');
  return static_cast<int64_t>(negative ? 0 - value : value);
}

// Writes value in signed decimal into out (capacity bytes, terminated,
// cut when it does not fit).
void FormatDecimal(int64_t value, char* out, size_t capacity) {
  if (capacity == 0) return;
  char digits[24];
  size_t n = 0;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) digits[n++] = '-';
  size_t written = 0;
  while (n && written + 1 < capacity) out[written++] = digits[--n];
  out[written] = 0;
}

// A cell of a column of kind other than COL_TEXT as the typed getter gives
// it as text: the number in decimal, or the empty text.
void FormatNumberText(const CellView& cell, uint32_t kind, char* out, size_t capacity) {
  if (kind == COL_INT) FormatDecimal(cell.number, out, capacity);
  else if (kind == COL_INT64) FormatDecimal(cell.wide, out, capacity);
  else if (capacity > 0) out[0] = 0;
}

}  // namespace

// ---- RowCells ---------------------------------------------------------------

RowCells::~RowCells() { Release(); }

void RowCells::Release() {
  for (uint32_t i = 0; i < count_; ++i) Free(i);
  std::free(slots_);
  slots_ = nullptr;
  count_ = 0;
  roomLeft_ = 0;
}

void RowCells::Reset(const uint8_t* kinds, uint32_t count, uint32_t room) {
  Release();
  if (count == 0) return;
  if (count > (SIZE_MAX - 1 - room) / (sizeof(intptr_t) + 1)) throw std::bad_alloc();
  // malloc and clear rather than calloc, which passes by the allocator's
  // per-thread cache of small blocks.
  void* block = std::malloc(size_t{count} * (sizeof(intptr_t) + 1) + room);
  if (!block) throw std::bad_alloc();
  slots_ = static_cast<intptr_t*>(block);
  count_ = count;
  roomLeft_ = room;
  std::memset(slots_, 0, size_t{count} * sizeof(intptr_t));
  uint8_t* ownKinds = Kinds();
  for (uint32_t i = 0; i < count; ++i) ownKinds[i] = static_cast<uint8_t>(kinds[i] & kKindBits);
}

uint64_t RowCells::ValueBytes() const {
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    const intptr_t slot = slots_[i];
    if (!slot) continue;
    switch (Kind(i)) {
      case COL_TEXT: bytes += std::strlen(reinterpret_cast<const char*>(slot)) + 1; break;
      case COL_INT64: bytes += 8; break;
      case COL_BINARY: bytes += 4 + uint64_t{BinaryBlockSize(reinterpret_cast<const void*>(slot))}; break;
      default: break;
    }
  }
  return bytes;
}

void* RowCells::NewBlock(size_t n, bool& inRoom) {
  inRoom = n <= roomLeft_;
  if (!inRoom) return std::malloc(n);
  roomLeft_ -= static_cast<uint32_t>(n);
  return Kinds() + count_ + roomLeft_;
}

void RowCells::Replace(uint32_t index, void* block, bool inRoom) {
  intptr_t& slot = slots_[index];
  uint8_t& kind = Kinds()[index];
  if (slot && (kind & kInRoom) == 0) std::free(reinterpret_cast<void*>(slot));
  slot = reinterpret_cast<intptr_t>(block);
  kind = static_cast<uint8_t>((kind & kKindBits) | (inRoom ? kInRoom : 0));
}

void RowCells::Free(uint32_t index) {
  intptr_t& slot = slots_[index];
  if (!slot) return;
  uint8_t& kind = Kinds()[index];
  switch (kind & kKindBits) {
    case COL_TEXT:
    case COL_INT64:
    case COL_BINARY:
      if ((kind & kInRoom) == 0) std::free(reinterpret_cast<void*>(slot));
      break;
    case COL_STRING:
      delete reinterpret_cast<std::string*>(slot);
      break;
    default:
      return;  // a plain value, nothing owned
  }
  slot = 0;
  kind &= kKindBits;
}

CellView RowCells::View(uint32_t index) const {
  CellView view;
  view.present = true;
  view.kind = Kind(index);
  const intptr_t slot = slots_[index];
  switch (view.kind) {
    case COL_TEXT:
      if (slot) {
        view.text = reinterpret_cast<const char*>(slot);
        view.length = std::strlen(view.text);
      }
      break;
    case COL_STRING:
      if (slot) {
        const std::string& string = *reinterpret_cast<const std::string*>(slot);
        view.text = string.c_str();
        view.length = string.size();
      }
      break;
    case COL_INT64:
      if (slot) view.wide = Int64Block(reinterpret_cast<const void*>(slot));
      break;
    case COL_BINARY:
      if (slot) {
        const uint8_t* block = reinterpret_cast<const uint8_t*>(slot);
        view.binary.size = BinaryBlockSize(block);
        if (view.binary.size) view.binary.data = block + 4;
      }
      break;
    default:
      view.number = static_cast<int32_t>(slot);
      break;
  }
  return view;
}

void RowCells::Store(uint32_t index, intptr_t value) {
  intptr_t& slot = slots_[index];
  switch (Kind(index)) {
    case COL_TEXT: {
      const char* text = value ? reinterpret_cast<const char*>(value) : "";
      size_t length = std::strlen(text);
      char* old = reinterpret_cast<char*>(slot);
      if (old && std::strlen(old) == length) {
        std::memmove(old, text, length + 1);
      } else {
        // The new array is made before the old one goes, so that a text taken
        // from this very cell is still readable while it is copied.
        bool inRoom = false;
        char* copy = static_cast<char*>(NewBlock(length + 1, inRoom));
        if (!copy) throw std::bad_alloc();
        std::memcpy(copy, text, length);
        copy[length] = 0;
        Replace(index, copy, inRoom);
      }
      return;
    }
    case COL_STRING: {
      static const std::string empty;
      const std::string& text = value ? *reinterpret_cast<const std::string*>(value) : empty;
      // A failed assignment leaves the string as it was.
      if (slot) *reinterpret_cast<std::string*>(slot) = text;
      else slot = reinterpret_cast<intptr_t>(new std::string(text));
      return;
    }
    case COL_INT64:
      if (!slot) {
        bool inRoom = false;
        void* block = NewBlock(8, inRoom);
        if (!block) throw std::bad_alloc();
        std::memset(block, 0, 8);
        Replace(index, block, inRoom);
      }
      if (value) std::memmove(reinterpret_cast<void*>(slot), reinterpret_cast<const void*>(value), 8);
      return;
    case COL_BINARY: {
      BinaryValue none;
      const BinaryValue& binary = value ? *reinterpret_cast<const BinaryValue*>(value) : none;
      uint8_t* old = reinterpret_cast<uint8_t*>(slot);
      if (old && BinaryBlockSize(old) == binary.size) {
        if (binary.size && binary.data) std::memmove(old + 4, binary.data, binary.size);
      } else {
        if (uint64_t{binary.size} + 4 > SIZE_MAX) throw std::bad_alloc();
        bool inRoom = false;
        uint8_t* block = static_cast<uint8_t*>(NewBlock(size_t{binary.size} + 4, inRoom));
        if (!block) throw std::bad_alloc();
        FillBinaryBlock(block, binary.size, binary.data);
        Replace(index, block, inRoom);
      }
      return;
    }
    default:
      slot = value;
      return;
  }
}

// ---- DataRow ----------------------------------------------------------------

DataRow::DataRow(DataTable* owner, int32_t position, bool resetValues)
    : table(owner), createdIndex(position) {
  if (resetValues) ResetValues();
}

void DataRow::ResetValues(uint32_t room) {
  FreeValues();
  const ColumnDescriptor& descriptor = table->descriptor;
  const std::vector<ColumnDef>& columns = descriptor.Columns();
  const uint32_t count = descriptor.GetColumnCount();
  if (count == 0) return;
  // Columns are few (tens): their kinds fit on the stack.
  uint8_t small[64];
  std::unique_ptr<uint8_t[]> large;
  uint8_t* kinds = small;
  if (count > sizeof small) {
    large.reset(new uint8_t[count]);
    kinds = large.get();
  }
  for (uint32_t i = 0; i < count; ++i) kinds[i] = static_cast<uint8_t>(descriptor.GetColumnType(i));
  cells_.Reset(kinds, count, room);
  // Each cell takes the default by its own kind; a default of another kind
  // (which the descriptor never lets a column have) or none leaves it empty.
  for (uint32_t i = 0; i < count; ++i) {
    const ColumnDefault& def = columns[i].defaultValue;
    if (!def.Fits(kinds[i]) || def.GetKind() == ColumnDefault::Kind::None) continue;
    switch (kinds[i]) {
      case COL_INT:
        cells_.Store(i, def.IntValue());
        break;
      case COL_TEXT:
        cells_.Store(i, reinterpret_cast<intptr_t>(def.Bytes().c_str()));
        break;
      case COL_STRING:
        cells_.Store(i, reinterpret_cast<intptr_t>(&def.Bytes()));
        break;
      case COL_INT64: {
        const int64_t value = def.Int64Value();
        cells_.Store(i, reinterpret_cast<intptr_t>(&value));
        break;
      }
      case COL_BINARY: {
        BinaryValue value;
        value.size = static_cast<uint32_t>(def.Bytes().size());
        value.data = reinterpret_cast<const uint8_t*>(def.Bytes().data());
        cells_.Store(i, reinterpret_cast<intptr_t>(&value));
        break;
      }
      default:
        break;
    }
  }
}

void DataRow::FreeValues() { cells_.Release(); }

intptr_t DataRow::GetValueRaw(int32_t columnId) {
  table->error = 0;
  int32_t index = table->descriptor.GetColumnIndex(columnId, true);
  if (index < 0 || index >= ValueCount()) {
    table->error = TABLE_ERROR_NOT_FOUND;
    return 0;
  }
  const uint32_t at = static_cast<uint32_t>(index);
  const intptr_t cell = cells_.Slot(at);
  if (!cell && cells_.Kind(at) == COL_TEXT) return reinterpret_cast<intptr_t>(emptyText);
  return cell;
}

CellView DataRow::View(int32_t columnId) const {
  int32_t index = table->descriptor.GetColumnIndex(columnId, true);
  if (index < 0 || index >= ValueCount()) return CellView();
  return cells_.View(static_cast<uint32_t>(index));
}

// ---- DataTable --------------------------------------------------------------

DataTable::DataTable() { descriptor.SetOwner(this); }

DataTable::~DataTable() {
  // The rows go first: the columns cannot be emptied while rows hold cells.
  ClearRows();
  descriptor.Clear();
}

int32_t DataTable::GetRowCount() const { return static_cast<int32_t>(rows.size()); }

uint32_t DataTable::TypicalRowRoom() const {
  const size_t looked = std::min(rows.size(), static_cast<size_t>(kRowsForRoom));
  if (looked == 0) return 0;
  uint64_t bytes = 0;
  for (size_t i = rows.size() - looked; i < rows.size(); ++i) bytes += rows[i]->ValueBytes();
  return static_cast<uint32_t>(std::min<uint64_t>(bytes / looked, kMostRoom));
}

int32_t DataTable::GetRowId(int32_t row) const {
  if (row != -1 && (row & ROWID_FLAG)) return row;
  if (row < 0 || row >= GetRowCount()) return -1;
  return rows[static_cast<size_t>(row)]->id | ROWID_FLAG;
}

int32_t DataTable::GetRowIndex(int32_t row) const {
  if (row == -1 || !(row & ROWID_FLAG)) return row;
  int32_t id = row & ~ROWID_FLAG;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i]->id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

const DataRow* DataTable::Row(int32_t row) const {
  int32_t index = GetRowIndex(row);
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return rows[static_cast<size_t>(index)].get();
}

DataRow* DataTable::Row(int32_t row) {
  return const_cast<DataRow*>(static_cast<const DataTable&>(*this).Row(row));
}

uint32_t DataTable::CellColumns() const {
  int32_t most = 0;
  for (const std::unique_ptr<DataRow>& row : rows) most = std::max(most, row->ValueCount());
  return static_cast<uint32_t>(most);
}

int32_t DataTable::AddRow(int32_t id, uint32_t room) {
  platform::LockGuard guard(lock);
  int32_t position = GetRowCount();
  // A row that cannot be made leaves the table as it was.
  auto row = std::make_unique<DataRow>(this, position, false);
  row->ResetValues(room);
  rows.push_back(std::move(row));
  modified = true;
  if (id < 0) ++lastRowId;
  if (lastRowId > ROWID_MAX) lastRowId = 1;
  rows.back()->id = id <= 0 ? static_cast<int32_t>(lastRowId) : (id & ~ROWID_FLAG);
  return position;
}

bool DataTable::DeleteRow(int32_t row) {
  platform::LockGuard guard(lock);
  modified = true;
  int32_t index = GetRowIndex(row);
  if (index < 0 || index >= GetRowCount()) return false;
  rows.erase(rows.begin() + index);
  return true;
}

void DataTable::ClearRows() {
  platform::LockGuard guard(lock);
  modified = true;
  rows.clear();
}

intptr_t DataTable::GetValueRaw(int32_t row, int32_t columnId) {
  platform::LockGuard guard(lock);
  DataRow* target = Row(row);
  if (!target) {
    error = TABLE_ERROR_NOT_FOUND;
    return 0;
  }
  if (columnId == COLID_ROW_ID) return target->id;
  return target->GetValueRaw(columnId);
}

void DataTable::SetInt(int32_t row, int32_t columnId, int32_t value) {
  if (CheckColumnType(columnId, COL_INT)) StoreTyped(row, columnId, COL_INT, value);
}

void DataTable::StoreTyped(int32_t row, int32_t columnId, uint32_t kind, intptr_t value) {
  platform::LockGuard guard(lock);
  modified = true;
  DataRow* target = Row(row);
  if (!target) {
    error = TABLE_ERROR_NOT_FOUND;
    return;
  }
  int32_t index = descriptor.GetColumnIndex(columnId, true);
  if (index < 0 || index >= target->ValueCount()) return;
  StoreInCell(*target, static_cast<uint32_t>(index), kind, value);
}

void DataTable::StoreInCell(DataRow& target, uint32_t at, uint32_t kind, intptr_t value) {
  const uint32_t cellKind = target.cells_.Kind(at);
  // An integer goes into every cell that holds a plain value.
  const bool plain = cellKind == COL_INT || cellKind > COL_BINARY;
  if (cellKind == kind || (kind == COL_INT && plain)) {
    target.cells_.Store(at, value);
  } else if (kind == COL_TEXT && cellKind == COL_STRING) {
    const std::string text(value ? reinterpret_cast<const char*>(value) : "");
    target.cells_.Store(at, reinterpret_cast<intptr_t>(&text));
  } else if (kind == COL_STRING && cellKind == COL_TEXT) {
    target.cells_.Store(at, reinterpret_cast<intptr_t>(reinterpret_cast<const std::string*>(value)->c_str()));
  }
  // A value of any other kind is not the cell's: nothing is stored.
}

void DataTable::SetText(int32_t row, int32_t columnId, const char* text) {
  StoreTyped(row, columnId, COL_TEXT, reinterpret_cast<intptr_t>(text));
}

void DataTable::SetString(int32_t row, int32_t columnId, std::string value) {
  StoreTyped(row, columnId, COL_STRING, reinterpret_cast<intptr_t>(&value));
}

void DataTable::SetInt64(int32_t row, int32_t columnId, int64_t value) {
  StoreTyped(row, columnId, COL_INT64, reinterpret_cast<intptr_t>(&value));
}

void DataTable::SetBinary(int32_t row, int32_t columnId, const BinaryValue* value) {
  StoreTyped(row, columnId, COL_BINARY, reinterpret_cast<intptr_t>(value));
}

CellView DataTable::GetCell(int32_t row, int32_t columnId) {
  platform::LockGuard guard(lock);
  const DataRow* target = Row(row);
  if (!target) {
    error = TABLE_ERROR_NOT_FOUND;
    return CellView();
  }
  // The cell itself, also for a column whose id is COLID_ROW_ID.
  CellView cell = target->View(columnId);
  error = cell.present ? 0 : TABLE_ERROR_NOT_FOUND;
  return cell;
}

BinaryValue DataTable::GetBinary(int32_t row, int32_t columnId) {
  platform::LockGuard guard(lock);
  // Only a COL_BINARY column is read; and only a cell stored as COL_BINARY
  // holds a block.
  int32_t index = descriptor.GetColumnIndex(columnId, true);
  if (index < 0 || descriptor.GetColumnType(static_cast<uint32_t>(index)) != COL_BINARY) return BinaryValue();
  return GetCell(row, columnId).binary;
}

bool DataTable::CheckColumnType(int32_t columnId, uint32_t kind) const {
  if (loading) return true;
  int32_t index = descriptor.GetColumnIndex(columnId, true);
  uint32_t actual = index < 0 ? 0 : descriptor.GetColumnType(static_cast<uint32_t>(index));
  return actual == kind;
}

bool DataTable::GetTypedValue(int32_t row, int32_t columnId, ValueRecord& record) {
  platform::LockGuard guard(lock);
  if (record.type == COL_TEXT && record.text) record.text[0] = 0;
  if (GetRowIndex(row) == -1) return false;
  // Positional mode answers any id as its own index; a column the table
  // lacks must still fail rather than read as an integer column.
  int32_t index = descriptor.GetColumnIndex(columnId, true);
  if (index < 0 || static_cast<uint32_t>(index) >= descriptor.GetColumnCount()) return false;
  // At COLID_ROW_ID the value is the row's id, an integer, whatever the column.
  const bool rowId = columnId == COLID_ROW_ID;
  uint32_t fullKind = rowId ? COL_INT : descriptor.GetColumnType(static_cast<uint32_t>(index));
  uint32_t kind = fullKind & COL_KIND_MASK_TYPED;
  if (record.type == -1) record.type = static_cast<int16_t>(kind);
  if (record.type == COL_TEXT && kind != COL_TEXT && !record.text && record.size == 0) return false;

  // The cell as stored, read by its own kind: a row out of range reads as an
  // empty cell (and sets TABLE_ERROR_NOT_FOUND), as does a kind of 16 and
  // above, which shares its low four bits with a defined kind but holds a
  // plain value.
  CellView cell;
  if (rowId) {
    const DataRow* target = Row(row);
    if (target) cell.number = target->id;
    else error = TABLE_ERROR_NOT_FOUND;
  } else if (fullKind == kind) {
    cell = GetCell(row, columnId);
    if (cell.present && cell.kind != fullKind) cell = CellView();
  } else {
    GetCell(row, columnId);  // sets the error as the read would
  }

  switch (record.type) {
    case COL_INT:
    case COL_INT64: {
      int64_t number;
      if (kind == COL_INT) number = cell.number;
      else if (kind == COL_TEXT) number = ParseDecimal(cell.text);
      else if (kind == COL_INT64) number = cell.wide;
      else return false;
      if (record.type == COL_INT) record.intValue = static_cast<int32_t>(number);
      else record.int64Value = number;
      return true;
    }
    case COL_TEXT: {
      if (kind == COL_TEXT) {
        // The table's own text: the cell's array, or the empty text.
        const char* text = cell.length ? cell.text : emptyText;
        if (record.size > 0 && record.text) {
          std::strncpy(record.text, text, static_cast<size_t>(record.size));
        } else if (record.size == -1) {
          char* copy = CopyText(text, cell.length);
          if (!copy) return false;
          record.text = copy;
        } else {
          record.text = const_cast<char*>(text);
        }
        return true;
      }
      size_t capacity = record.size > 0 ? static_cast<size_t>(record.size) : kCellTextSize;
      if (!record.text) {
        if (record.size != -1) return false;
        record.text = static_cast<char*>(std::malloc(32));
        if (!record.text) return false;
        capacity = 32;
      }
      FormatNumberText(cell, kind, record.text, capacity);
      return true;
    }
    default:
      return false;
  }
}

DataTable::TextColumn DataTable::PrepareTextColumn(int32_t columnId) const {
  TextColumn column;
  column.id = columnId;
  const int32_t index = descriptor.GetColumnIndex(columnId, true);
  if (index < 0 || static_cast<uint32_t>(index) >= descriptor.GetColumnCount()) return column;
  column.index = index;
  column.fullKind = columnId == COLID_ROW_ID ? COL_INT : descriptor.GetColumnType(static_cast<uint32_t>(index));
  return column;
}

std::string_view DataTable::CellText(const DataRow& row, const TextColumn& column, char* buffer) const {
  if (column.index < 0) return std::string_view("", 0);
  const uint32_t kind = column.fullKind & COL_KIND_MASK_TYPED;
  // The cell read by its own kind, as GetTypedValue reads it: a kind of 16
  // and above, or a cell stored with another kind, reads as empty.
  CellView cell;
  if (column.id == COLID_ROW_ID) {
    cell.number = row.id;
  } else if (column.fullKind == kind && column.index < row.ValueCount()) {
    cell = row.cells_.View(static_cast<uint32_t>(column.index));
    if (cell.kind != column.fullKind) cell = CellView();
  }
  if (kind == COL_TEXT) return std::string_view(cell.text, cell.length);
  FormatNumberText(cell, kind, buffer, kCellTextSize);
  return std::string_view(buffer);
}

}  // namespace wendax
