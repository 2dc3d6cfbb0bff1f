#include "tables/column_descriptor.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <utility>

#include "tables/data_table.h"

namespace wendax {

namespace {

// SetColumn treats these ids as "no id".
bool IsNoColumnId(int32_t id) { return id == -1 || (static_cast<uint32_t>(id) >> 24) == 0xFF; }

constexpr uint32_t kDynamicIdCount = 0x10000;

}  // namespace

// ---- ColumnDefault ------------------------------------------------------------

ColumnDefault ColumnDefault::Int(int32_t value) {
  ColumnDefault made;
  made.kind_ = Kind::Int;
  made.number_ = value;
  return made;
}

ColumnDefault ColumnDefault::Int64(int64_t value) {
  ColumnDefault made;
  made.kind_ = Kind::Int64;
  made.number_ = value;
  return made;
}

ColumnDefault ColumnDefault::Text(const char* text) { return Text(std::string(text ? text : "")); }

ColumnDefault ColumnDefault::Text(std::string text) {
  ColumnDefault made;
  made.kind_ = Kind::Text;
  made.bytes_ = std::move(text);
  return made;
}

ColumnDefault ColumnDefault::Binary(const void* data, uint32_t size) {
  ColumnDefault made;
  made.kind_ = Kind::Binary;
  if (data) made.bytes_.assign(static_cast<const char*>(data), size);
  else made.bytes_.assign(size, '\0');
  return made;
}

bool ColumnDefault::Fits(uint32_t kind) const {
  switch (kind_) {
    case Kind::None: return true;
    case Kind::Int: return kind == COL_INT;
    case Kind::Int64: return kind == COL_INT64;
    case Kind::Text: return kind == COL_TEXT || kind == COL_STRING;
    case Kind::Binary: return kind == COL_BINARY;
  }
  return false;
}

// ---- ColumnDescriptor -----------------------------------------------------------

void ColumnDescriptor::SetOwnerError(int32_t code) {
  if (owner) owner->error = code;
}

uint32_t ColumnDescriptor::CellColumns() const {
  // Only a table's own descriptor gives its rows their cells.
  return owner && &owner->Descriptor() == this ? owner->CellColumns() : 0;
}

bool ColumnDescriptor::RefusesKindChange(size_t index, uint32_t type) {
  if (index >= CellColumns()) return false;
  if ((columns[index].type & COL_KIND_MASK) == (type & COL_KIND_MASK)) return false;
  SetOwnerError(TABLE_ERROR_SET_COLUMN);
  return true;
}

bool ColumnDescriptor::RefusesCut(size_t count) {
  if (count >= CellColumns()) return false;
  SetOwnerError(TABLE_ERROR_SET_COLUMN);
  return true;
}

uint32_t ColumnDescriptor::GetColumnCount() const { return static_cast<uint32_t>(columns.size()); }

bool ColumnDescriptor::GetColumnInfo(uint32_t index, uint32_t& type, int32_t& id) const {
  if (index >= columns.size()) {
    type = 0;
    id = 0;
    return false;
  }
  type = columns[index].type;
  id = columns[index].id;
  return true;
}

uint32_t ColumnDescriptor::GetColumnType(uint32_t index) const {
  if (index >= columns.size()) return 0;
  return columns[index].type & COL_KIND_MASK;
}

int32_t ColumnDescriptor::GetColumnIndex(int32_t id, bool allowPositional) const {
  if (allowPositional && owner && owner->positionalIds) return id;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t ColumnDescriptor::GetIdByName(const char* name) const {
  if (!name) name = "";
  for (const ColumnDef& column : columns) {
    if (column.name == name) return column.id;
  }
  return -1;
}

int32_t ColumnDescriptor::NewDynamicId() {
  // One pass marks the taken numbers, so that even a full descriptor is
  // answered at once instead of being searched 65,536 times.
  std::vector<bool> taken(kDynamicIdCount, false);
  for (const ColumnDef& column : columns) {
    uint32_t id = static_cast<uint32_t>(column.id);
    if ((id & 0xFFFF0000u) == static_cast<uint32_t>(COLID_DYNAMIC)) taken[id & 0xFFFF] = true;
  }
  uint32_t n = static_cast<uint32_t>(std::time(nullptr)) & 0xFFFF;
  for (uint32_t tries = 0; tries < kDynamicIdCount; ++tries) {
    n = (n + 1) & 0xFFFF;
    if (!taken[n]) return COLID_DYNAMIC | static_cast<int32_t>(n);
  }
  SetOwnerError(TABLE_ERROR_SET_COLUMN);
  return -1;
}

uint32_t ColumnDescriptor::SetColumnCount(uint32_t count, uint32_t flags) {
  if (!(flags & 1) && RefusesCut(0)) return GetColumnCount();
  ColumnDef blank;
  blank.type = blankType;
  if (flags & 1) {
    // Appended at the end: the columns stay as they were when it fails.
    columns.insert(columns.end(), count, blank);
  } else {
    std::vector<ColumnDef> fresh(count, blank);
    columns.swap(fresh);
  }
  if (flags & 2) {
    for (uint32_t i = 0; i < count; ++i) SetColumn(static_cast<int32_t>(i), blankType, 0, "");
  }
  return GetColumnCount();
}

int32_t ColumnDescriptor::SetColumn(int32_t id, uint32_t type, ColumnDefault defaultValue,
                                    const char* name) {
  if (!name) name = "";
  if (!defaultValue.Fits(type & COL_KIND_MASK)) {
    SetOwnerError(TABLE_ERROR_SET_COLUMN);
    return -1;
  }
  if (IsNoColumnId(id)) {
    id = -1;
    if (*name) return SetColumnByName(name, type, std::move(defaultValue));
  }
  // Copied before anything changes (as the default was, into this call), so
  // that running out of memory changes nothing.
  std::string newName(name);
  SetOwnerError(0);
  int32_t index = GetColumnIndex(id, false);
  if (index < 0) index = GetColumnIndex(-1, false);
  if (index < 0) {
    SetColumnCount(1, 1);
    index = static_cast<int32_t>(columns.size() - 1);
  }
  if (RefusesKindChange(static_cast<size_t>(index), type)) return id;
  if (owner && id != index) owner->positionalIds = 0;
  ColumnDef& column = columns[static_cast<size_t>(index)];
  column.id = id;
  column.type = markLoaded ? (type | COLF_LOADED) : type;
  column.defaultValue = std::move(defaultValue);
  column.name.swap(newName);
  return id;
}

int32_t ColumnDescriptor::SetColumnByName(const char* name, uint32_t type, ColumnDefault defaultValue) {
  if (!name) name = "";
  if (!defaultValue.Fits(type & COL_KIND_MASK)) {
    SetOwnerError(TABLE_ERROR_SET_COLUMN);
    return -1;
  }
  SetOwnerError(0);
  int32_t id = GetIdByName(name);
  // A named column without a usable id gets a dynamic one, as a new name would.
  if (IsNoColumnId(id)) id = NewDynamicId();
  if (id == -1) return -1;  // no dynamic id left; the error is set
  SetColumn(id, type, std::move(defaultValue), name);
  return id;
}

void ColumnDescriptor::Resize(uint32_t count) {
  if (RefusesCut(count)) return;
  columns.resize(count);
}

void ColumnDescriptor::Clear() {
  if (!RefusesCut(0)) columns.clear();
}

int32_t ColumnDescriptor::CopyFrom(const ColumnDescriptor& source) {
  if (&source == this) return 0;
  // Rows that hold cells keep them only under columns of the same kinds.
  if (RefusesCut(source.columns.size())) return 0;
  for (size_t i = 0; i < CellColumns(); ++i) {
    if (RefusesKindChange(i, source.columns[i].type)) return 0;
  }
  // Copied whole before it replaces the columns: a copy that fails leaves
  // them as they were.
  std::vector<ColumnDef> copy(source.columns);
  columns.swap(copy);
  if (owner) owner->positionalIds = source.owner ? source.owner->positionalIds : 0;
  return 0;
}

int32_t ColumnDescriptor::MergeFrom(const ColumnDescriptor& source, bool overwrite) {
  // Merging a descriptor into itself changes nothing it could not change by
  // being read first; take a copy so that the walk is not disturbed.
  std::vector<ColumnDef> copy;
  const std::vector<ColumnDef>* from = &source.columns;
  if (&source == this) {
    copy = columns;
    from = &copy;
  }
  for (const ColumnDef& column : *from) {
    bool dynamic = IsDynamicColumnId(column.id);
    if (!overwrite) {
      int32_t id = dynamic ? GetIdByName(column.name.c_str()) : column.id;
      // The plain lookup: positional mode would count every fixed id present.
      if (id != -1 && GetColumnIndex(id, false) >= 0) continue;
    }
    SetColumn(dynamic ? -1 : column.id, column.type, column.defaultValue, column.name.c_str());
  }
  return 0;
}

}  // namespace wendax
