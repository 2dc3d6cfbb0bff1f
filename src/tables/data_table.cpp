#include "tables/data_table.h"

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

// A COL_BINARY block: the 32-bit size, then the bytes (zeros when data is
// null). Null when the size cannot be held or memory runs out.
uint8_t* MakeBinaryBlock(uint32_t size, const uint8_t* data) {
  if (uint64_t{size} + 4 > SIZE_MAX) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(size_t{size} + 4));
  if (!block) return nullptr;
  std::memcpy(block, &size, 4);
  if (size) {
    if (data) std::memmove(block + 4, data, size);
    else std::memset(block + 4, 0, size);
  }
  return block;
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

}  // namespace

// ---- DataRow ----------------------------------------------------------------

DataRow::DataRow(DataTable* owner, int32_t position, bool resetValues)
    : table(owner), createdIndex(position) {
  if (resetValues) ResetValues();
}

DataRow::~DataRow() { FreeValues(); }

void DataRow::ResetValues() {
  FreeValues();
  const ColumnDescriptor& descriptor = table->descriptor;
  uint32_t count = descriptor.GetColumnCount();
  if (count == 0) return;
  try {
    values.assign(count, 0);
  } catch (const std::exception&) {
    values.clear();
    return;
  }
  valueCount = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    intptr_t def = descriptor.columns[i].defaultValue;
    intptr_t& cell = values[i];
    switch (descriptor.GetColumnType(i)) {
      case COL_INT:
        cell = def;
        break;
      case COL_TEXT:
        if (def) {
          const char* text = reinterpret_cast<const char*>(def);
          cell = reinterpret_cast<intptr_t>(CopyText(text, std::strlen(text)));
        }
        break;
      case COL_STRING:
        if (def) cell = reinterpret_cast<intptr_t>(new (std::nothrow) std::string());
        if (cell) {
          try {
            reinterpret_cast<std::string*>(cell)->assign(reinterpret_cast<const char*>(def));
          } catch (const std::exception&) {
          }
        }
        break;
      case COL_INT64:
        if (def) {
          void* block = std::malloc(8);
          if (block) std::memcpy(block, reinterpret_cast<const void*>(def), 8);
          cell = reinterpret_cast<intptr_t>(block);
        }
        break;
      case COL_BINARY:
        if (def) {
          const BinaryValue* binary = reinterpret_cast<const BinaryValue*>(def);
          cell = reinterpret_cast<intptr_t>(MakeBinaryBlock(binary->size, binary->data));
        }
        break;
      default:
        break;
    }
  }
}

void DataRow::FreeValues() {
  if (valueCount == 0) return;
  const ColumnDescriptor& descriptor = table->descriptor;
  for (size_t i = 0; i < values.size(); ++i) {
    intptr_t cell = values[i];
    if (!cell) continue;
    switch (descriptor.GetColumnType(static_cast<uint32_t>(i))) {
      case COL_TEXT:
      case COL_INT64:
      case COL_BINARY:
        std::free(reinterpret_cast<void*>(cell));
        break;
      case COL_STRING:
        delete reinterpret_cast<std::string*>(cell);
        break;
      default:
        break;
    }
  }
  values.clear();
  valueCount = 0;
}

intptr_t DataRow::GetValueRaw(int32_t columnId) {
  table->error = 0;
  int32_t index = table->descriptor.GetColumnIndex(columnId, true);
  if (index < 0 || index >= valueCount) {
    table->error = TABLE_ERROR_NOT_FOUND;
    return 0;
  }
  intptr_t cell = values[static_cast<size_t>(index)];
  if (!cell && table->descriptor.GetColumnType(static_cast<uint32_t>(index)) == COL_TEXT)
    return reinterpret_cast<intptr_t>(emptyText);
  return cell;
}

void DataRow::SetValueRaw(int32_t columnId, intptr_t value) {
  int32_t index = table->descriptor.GetColumnIndex(columnId, true);
  if (index < 0 || index >= valueCount) return;
  intptr_t& cell = values[static_cast<size_t>(index)];
  switch (table->descriptor.GetColumnType(static_cast<uint32_t>(index))) {
    case COL_TEXT: {
      const char* text = value ? reinterpret_cast<const char*>(value) : "";
      size_t length = std::strlen(text);
      char* old = reinterpret_cast<char*>(cell);
      if (old && std::strlen(old) == length) {
        std::memmove(old, text, length + 1);
      } else {
        // The new array is made before the old one goes, so that a text taken
        // from this very cell is still readable while it is copied.
        char* copy = CopyText(text, length);
        if (!copy) return;
        std::free(old);
        cell = reinterpret_cast<intptr_t>(copy);
      }
      break;
    }
    case COL_STRING: {
      static const std::string empty;
      const std::string& text = value ? *reinterpret_cast<const std::string*>(value) : empty;
      try {
        if (cell) *reinterpret_cast<std::string*>(cell) = text;
        else cell = reinterpret_cast<intptr_t>(new std::string(text));
      } catch (const std::exception&) {
      }
      break;
    }
    case COL_INT64:
      if (!cell) {
        void* block = std::calloc(1, 8);
        if (!block) return;
        cell = reinterpret_cast<intptr_t>(block);
      }
      if (value) std::memmove(reinterpret_cast<void*>(cell), reinterpret_cast<const void*>(value), 8);
      break;
    case COL_BINARY: {
      BinaryValue none;
      const BinaryValue& binary = value ? *reinterpret_cast<const BinaryValue*>(value) : none;
      uint8_t* old = reinterpret_cast<uint8_t*>(cell);
      if (old && BinaryBlockSize(old) == binary.size) {
        if (binary.size && binary.data) std::memmove(old + 4, binary.data, binary.size);
      } else {
        uint8_t* block = MakeBinaryBlock(binary.size, binary.data);
        if (!block) return;
        std::free(old);
        cell = reinterpret_cast<intptr_t>(block);
      }
      break;
    }
    default:
      cell = value;
      break;
  }
}

// ---- DataTable --------------------------------------------------------------

DataTable::DataTable() { descriptor.owner = this; }

DataTable::~DataTable() {
  // The rows go first: releasing their cells needs the columns' kinds.
  ClearRows();
  descriptor.Clear();
}

int32_t DataTable::GetRowCount() const { return static_cast<int32_t>(rows.size()); }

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

DataRow* DataTable::RowAt(int32_t row) {
  int32_t index = GetRowIndex(row);
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return rows[static_cast<size_t>(index)].get();
}

int32_t DataTable::AddRow(int32_t id) {
  platform::LockGuard guard(lock);
  modified = true;
  int32_t position = GetRowCount();
  try {
    rows.push_back(std::make_unique<DataRow>(this, position, true));
  } catch (const std::exception&) {
    return -1;
  }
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
  DataRow* target = RowAt(row);
  if (!target) {
    error = TABLE_ERROR_NOT_FOUND;
    return 0;
  }
  if (columnId == COLID_ROW_ID) return target->id;
  return target->GetValueRaw(columnId);
}

int32_t DataTable::SetValueRaw(int32_t row, int32_t columnId, intptr_t value) {
  platform::LockGuard guard(lock);
  modified = true;
  DataRow* target = RowAt(row);
  if (!target) error = TABLE_ERROR_NOT_FOUND;
  else target->SetValueRaw(columnId, value);
  return 0;
}

void DataTable::SetInt(int32_t row, int32_t columnId, int32_t value) {
  if (CheckColumnType(columnId, COL_INT)) SetValueRaw(row, columnId, value);
}

void DataTable::SetText(int32_t row, int32_t columnId, const char* text) {
  SetValueRaw(row, columnId, reinterpret_cast<intptr_t>(text));
}

void DataTable::SetString(int32_t row, int32_t columnId, std::string value) {
  SetValueRaw(row, columnId, reinterpret_cast<intptr_t>(&value));
}

void DataTable::SetInt64(int32_t row, int32_t columnId, int64_t value) {
  SetValueRaw(row, columnId, reinterpret_cast<intptr_t>(&value));
}

void DataTable::SetBinary(int32_t row, int32_t columnId, const BinaryValue* value) {
  SetValueRaw(row, columnId, reinterpret_cast<intptr_t>(value));
}

BinaryValue DataTable::GetBinary(int32_t row, int32_t columnId) {
  platform::LockGuard guard(lock);
  BinaryValue result;
  // Only a COL_BINARY cell points to a block; any other cell is not read as one.
  int32_t index = descriptor.GetColumnIndex(columnId, true);
  if (index < 0 || descriptor.GetColumnType(static_cast<uint32_t>(index)) != COL_BINARY) return result;
  // The cell itself, also for a column whose id is COLID_ROW_ID.
  DataRow* target = RowAt(row);
  if (!target) {
    error = TABLE_ERROR_NOT_FOUND;
    return result;
  }
  intptr_t cell = target->GetValueRaw(columnId);
  if (!cell) return result;
  const uint8_t* block = reinterpret_cast<const uint8_t*>(cell);
  result.size = BinaryBlockSize(block);
  if (result.size) result.data = block + 4;
  return result;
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
  uint32_t fullKind = columnId == COLID_ROW_ID ? COL_INT : descriptor.GetColumnType(static_cast<uint32_t>(index));
  uint32_t kind = fullKind & COL_KIND_MASK_TYPED;
  if (record.type == -1) record.type = static_cast<int16_t>(kind);
  if (record.type == COL_TEXT && kind != COL_TEXT && !record.text && record.size == 0) return false;

  intptr_t value = GetValueRaw(row, columnId);
  // A kind of 16 and above shares its low four bits with a defined kind but
  // its cell is a plain value: it is read as an empty cell, never followed.
  if (fullKind != kind) value = 0;

  switch (record.type) {
    case COL_INT:
    case COL_INT64: {
      int64_t number;
      if (kind == COL_INT) number = static_cast<int32_t>(value);
      else if (kind == COL_TEXT) number = ParseDecimal(reinterpret_cast<const char*>(value));
      else if (kind == COL_INT64) number = value ? Int64Block(reinterpret_cast<const void*>(value)) : 0;
      else return false;
      if (record.type == COL_INT) record.intValue = static_cast<int32_t>(number);
      else record.int64Value = number;
      return true;
    }
    case COL_TEXT: {
      if (kind == COL_TEXT) {
        const char* text = value ? reinterpret_cast<const char*>(value) : emptyText;
        if (record.size > 0 && record.text) {
          std::strncpy(record.text, text, static_cast<size_t>(record.size));
        } else if (record.size == -1) {
          char* copy = CopyText(text, std::strlen(text));
          if (!copy) return false;
          record.text = copy;
        } else {
          record.text = const_cast<char*>(text);
        }
        return true;
      }
      size_t capacity = record.size > 0 ? static_cast<size_t>(record.size) : 21;
      if (!record.text) {
        if (record.size != -1) return false;
        record.text = static_cast<char*>(std::malloc(32));
        if (!record.text) return false;
        capacity = 32;
      }
      if (kind == COL_INT) FormatDecimal(static_cast<int32_t>(value), record.text, capacity);
      else if (kind == COL_INT64)
        FormatDecimal(value ? Int64Block(reinterpret_cast<const void*>(value)) : 0, record.text, capacity);
      else record.text[0] = 0;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace wendax
