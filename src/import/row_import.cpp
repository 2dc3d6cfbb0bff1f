#include "import/row_import.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "exchange/key_columns.h"
#include "exchange/table_kinds.h"
#include "import/contact_index.h"
#include "import/leading_number.h"
#include "host_interface/host_control.h"
#include "host_interface/run_failure.h"
#include "import/import_texts.h"
#include "platform/platform.h"
#include "text/cp1250.h"
#include "tables/column_descriptor.h"
#include "text/base64.h"
#include "text/entities.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

constexpr int kKeyLevels = KEY_LEVEL_WEAKEST;

// The value of an encoded cell: the bytes that Base64Decode produces, up to
// the first zero byte (what the host receives of a zero-terminated text).
// A cell that is not base64 is refused before it gets here; the empty text,
// which the decoder refuses, gives the empty value. The buffer holds the decoder's worst case, (length / 4) * 3 bytes and a NUL,
// and is zero-filled, so the result always ends inside it.
std::string DecodeCell(const std::string& encoded) {
  // Lengths of 4 GiB and more cannot be given to the decoder; such a value
  // is cut to its first 4 GiB - 2 characters.
  const uint32_t length = static_cast<uint32_t>(
      std::min<size_t>(encoded.size(), BASE64_NUL_TERMINATED - 1));
  std::vector<char> buffer(std::max<size_t>(length, size_t{length} / 4 * 3 + 1), '\0');
  int decodedLength = 0;
  Base64Decode(encoded.data(), length, buffer.data(), &decodedLength);
  return std::string(buffer.data(), std::find(buffer.begin(), buffer.end(), '\0') - buffer.begin());
}

// Whether some key level has at least one key column and a usable document
// value in each of its key columns. A level without that fails on every host
// row (its first key column lacking a value makes it fail there), so when no
// level qualifies the walk over the host's rows cannot find anything.
bool AnyLevelCanMatch(const ColumnMap& map, const RowValues& values) {
  bool hasColumn[kKeyLevels + 1] = {false, false, false, false};
  bool allUsable[kKeyLevels + 1] = {true, true, true, true};
  for (const auto& column : map) {
    const int level = column.second.key;
    if (level < 1 || level > kKeyLevels) continue;
    hasColumn[level] = true;
    const auto value = values.find(column.second.id);
    if (value == values.end() || !UsableKeyValue(value->second.c_str())) allUsable[level] = false;
  }
  for (int level = 1; level <= kKeyLevels; ++level) {
    if (hasColumn[level] && allUsable[level]) return true;
  }
  return false;
}

// The contact row that a document row designates, as FindContactRow answers
// it, through the run's index (made when first needed, made anew when it no
// longer describes the host or the key columns).
int32_t MatchContact(HostControl& host, int32_t table, const ColumnMap& map, const RowValues& values,
                     std::unique_ptr<ContactIndex>& index, int* level) {
  *level = 0;
  if (!AnyLevelCanMatch(map, values)) return 0;
  if (index != nullptr && !index->Usable()) return FindContactRow(host, table, map, values, level);
  if (index == nullptr || !index->Fits(map) || !index->InStep()) {
    index = std::make_unique<ContactIndex>(host, table, map);
    if (!index->Usable()) return FindContactRow(host, table, map, values, level);
  }
  return index->Find(values, level);
}

}  // namespace

bool UsableKeyValue(const char* text) { return text[0] != '\0' && !(text[0] == '0' && text[1] == '\0'); }

const char* HostCellText(HostControl& host, int32_t table, int32_t row, int32_t column) {
  ValueRecord value{};
  value.type = COL_TEXT;
  value.text = nullptr;
  value.size = 0;
  host.GetValue(table, row, column, &value);
  return value.text != nullptr ? value.text : "";
}

ColumnInfo* ResolveColumn(HostControl& host, int32_t table, ColumnMap& map, const std::string& idText,
                          const std::string& nameText) {
  int32_t id = LeadingNumber(idText);
  bool hasId = !idText.empty() && (id & COLID_DYNAMIC) == 0;
  if (!nameText.empty()) {
    const int32_t hostId = host.ColumnIdByName(table, nameText.c_str());
    if (hostId == -1 || (hasId && id != hostId) || hostId == COLID_DYNAMIC) return nullptr;
    id = hostId;
  } else if (!hasId) {
    return nullptr;
  }
  if (id == -1 || host.FindEntry(table, id) == -1) return nullptr;
  ColumnInfo& entry = map[id];
  entry.id = id;
  entry.name = nameText;
  return &entry;
}

int32_t FindContactRow(HostControl& host, int32_t table, const ColumnMap& map, const RowValues& values,
                       int* matchedLevel) {
  // Index 0 unused: levels are 1..3.
  int32_t candidate[kKeyLevels + 1] = {0, 0, 0, 0};
  // The walk is skipped when its answer can only be 0 (no key level with
  // usable values): a row without keys then costs no time per host row.
  const bool walk = AnyLevelCanMatch(map, values);
  for (int32_t i = 0; walk && i < host.RowCount(table); ++i) {
    bool comparable[kKeyLevels + 1] = {true, true, true, true};
    const int32_t row = host.RowIdAt(table, i);
    for (const auto& column : map) {
      const ColumnInfo& entry = column.second;
      const int level = entry.key;
      if (level < 1 || level > kKeyLevels) continue;
      if (candidate[level] != 0 && candidate[level] != row) continue;
      const char* hostText = HostCellText(host, table, row, entry.id);
      const auto value = values.find(entry.id);
      if (value == values.end() || !UsableKeyValue(value->second.c_str()) || !UsableKeyValue(hostText)) {
        comparable[level] = false;
      }
      candidate[level] = comparable[level] && value->second == hostText ? row : -1;
    }
    for (int level = 1; level <= kKeyLevels; ++level) {
      if (candidate[level] == -1 || (level > 1 && comparable[level - 1])) candidate[level] = 0;
    }
  }
  for (int level = 1; level <= kKeyLevels; ++level) {
    if (candidate[level] == 0) continue;
    if (matchedLevel != nullptr) *matchedLevel = level;
    return candidate[level];
  }
  if (matchedLevel != nullptr) *matchedLevel = 0;
  return 0;
}

namespace {

// The values of one row element as it is read: by column id, ascending,
// each id once (a later cell of the same column replaces the earlier one, as
// in RowValues). Kept from row to row, so that the texts' blocks are reused.
class RowBeingRead {
 public:
  void Clear() { used_ = 0; }

  // The value of column id, made empty when the row has none yet.
  std::string& operator[](int32_t id) {
    size_t at = used_;
    while (at > 0 && cells_[at - 1].first > id) --at;
    if (at > 0 && cells_[at - 1].first == id) return cells_[at - 1].second;
    if (used_ == cells_.size()) cells_.emplace_back();
    // The spare cell at the end moves to its place; its block goes with it.
    std::rotate(cells_.begin() + static_cast<std::ptrdiff_t>(at),
                cells_.begin() + static_cast<std::ptrdiff_t>(used_),
                cells_.begin() + static_cast<std::ptrdiff_t>(used_) + 1);
    ++used_;
    cells_[at].first = id;
    cells_[at].second.clear();
    return cells_[at].second;
  }

  const std::pair<int32_t, std::string>* begin() const { return cells_.data(); }
  const std::pair<int32_t, std::string>* end() const { return cells_.data() + used_; }

  // The values as RowValues, for the texts that name the row.
  RowValues Values() const { return RowValues(begin(), end()); }

 private:
  std::vector<std::pair<int32_t, std::string>> cells_;
  size_t used_ = 0;
};

// Every row element as read, before anything of it is written: a whole
// document's rows wait in memory until every one is checked, so they are
// packed in one text, each value as its column id, its length (both 7 bits
// a byte, low bits first) and its bytes, and unpacked one row at a time as
// it is written.
class DocumentRows {
 public:
  static constexpr size_t kLargePagesFrom = size_t{64} << 20;

  void Add(const RowBeingRead& row) {
    for (const auto& value : row) {
      PutNumber(static_cast<uint32_t>(value.first));
      PutNumber(value.second.size());
      text_ += value.second;
    }
    rowEnds_.push_back(text_.size());
  }

  // Room for up to bytes in all, made once: the text then never moves as it
  // grows (what is not used is never touched). Large pages only for many
  // rows: of a few, the last large page would be mostly empty.
  void Reserve(size_t bytes) {
    text_.reserve(bytes);
    if (bytes >= kLargePagesFrom) platform::PreferLargePages(text_.data(), text_.capacity());
  }

  size_t Count() const { return rowEnds_.size(); }

  // The values of row i as they were read, into values; when values holds
  // the same columns (the common case: every row has the same cells) the
  // texts are assigned in place and no block is made.
  void ValuesInto(size_t i, RowValues& values) const {
    const char* const first = text_.data() + (i == 0 ? 0 : rowEnds_[i - 1]);
    const char* const last = text_.data() + rowEnds_[i];
    bool sameColumns = true;
    size_t count = 0;
    auto value = values.begin();
    for (Cursor at(first, last); at.Next(); ++count) {
      sameColumns = sameColumns && value != values.end() && value->first == at.id;
      if (value != values.end()) ++value;
    }
    sameColumns = sameColumns && count == values.size();
    if (!sameColumns) values.clear();
    value = values.begin();
    for (Cursor at(first, last); at.Next();) {
      if (sameColumns) {
        (value++)->second.assign(at.value);
      } else {
        values.emplace_hint(values.end(), at.id, std::string(at.value));
      }
    }
  }

  RowValues Values(size_t i) const {
    RowValues values;
    ValuesInto(i, values);
    return values;
  }

  // The rows before row i are never read again: their memory goes back,
  // a step (two large pages) at a time; Values of them reads zeros from
  // then on.
  static constexpr size_t kGiveBackStep = size_t{4} << 20;

  void GiveBackBefore(size_t i) {
    const size_t start = i == 0 ? 0 : rowEnds_[i - 1];
    if (start - givenBack_ < kGiveBackStep) return;
    platform::GiveBackPages(text_.data() + givenBack_, start - givenBack_);
    givenBack_ = start;
  }

 private:
  void PutNumber(uint64_t n) {
    for (; n >= 0x80; n >>= 7) text_ += static_cast<char>((n & 0x7F) | 0x80);
    text_ += static_cast<char>(n);
  }

  // Walks the values of one row, [at, end), as Add packed them.
  struct Cursor {
    Cursor(const char* from, const char* to) : at(from), end(to) {}

    const char* at;
    const char* end;
    int32_t id = 0;
    std::string_view value;

    bool Next() {
      if (at >= end) return false;
      id = static_cast<int32_t>(static_cast<uint32_t>(Number()));
      const size_t length = static_cast<size_t>(Number());
      value = std::string_view(at, length);
      at += length;
      return true;
    }
    uint64_t Number() {
      uint64_t n = 0;
      for (int shift = 0;; shift += 7) {
        const uint8_t byte = static_cast<uint8_t>(*at++);
        n |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return n;
      }
    }
  };

  std::string text_;
  std::vector<size_t> rowEnds_;  // where each row ends in text_
  size_t givenBack_ = 0;         // text_ before this is given back
};

// The key columns of a contacts map (host ids) by key level, 1 to 3, in the
// map's order.
using KeyColumnsByLevel = std::vector<int32_t>[kKeyLevels + 1];

void FindKeyColumns(const ColumnMap& map, KeyColumnsByLevel& columns) {
  for (const auto& column : map) {
    const int level = column.second.key;
    if (level >= 1 && level <= kKeyLevels) columns[level].push_back(column.second.id);
  }
}

// Whether a value takes part in matching: neither none, empty nor "0".
bool UsableKey(const std::optional<std::string_view>& value) { return value && !value->empty() && *value != "0"; }

// Whether each key column of the level holds a usable value (valueOf(id)
// gives a column's value, none where it has none): a level without key
// columns is, as the walk over the host's rows takes it.
template <typename ValueOf>
bool LevelUsable(const KeyColumnsByLevel& columns, int level, ValueOf valueOf) {
  for (int32_t id : columns[level]) {
    if (!UsableKey(valueOf(id))) return false;
  }
  return true;
}

// A hash of the values of one key level and of mark; false when the level
// can match nothing, having no key column or one without a usable value.
template <typename ValueOf>
bool KeyHash(const KeyColumnsByLevel& columns, int level, bool mark, ValueOf valueOf, uint32_t& hash) {
  if (columns[level].empty()) return false;
  hash = (2166136261u ^ static_cast<uint32_t>(level * 2 + (mark ? 1 : 0))) * 16777619u;
  for (int32_t id : columns[level]) {
    const std::optional<std::string_view> value = valueOf(id);
    if (!UsableKey(value)) return false;
    for (const char c : *value) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    // The end of a value (no value holds a zero byte).
    hash *= 16777619u;
  }
  return true;
}

// Which contacts a later row element of the document may go to as well.
// An element goes to an existing contact only by its keys: on some key
// level each key column holds a usable value on both sides, the same byte
// for byte, and a level below the first decides only where the level above
// it is not usable on both sides. So a contact whose key values (as the
// table holds them once an element wrote it) could match no later element
// gets no other element of the document. Told by hashes: an answer of yes
// may be wrong, one of no is not.
class LaterKeys {
 public:
  LaterKeys(const ColumnMap& map, const DocumentRows& rows) {
    FindKeyColumns(map, columns_);
    RowValues values;
    for (size_t i = 0; i < rows.Count(); ++i) {
      rows.ValuesInto(i, values);
      const auto valueOf = [&](int32_t id) -> std::optional<std::string_view> {
        const auto value = values.find(id);
        if (value == values.end()) return std::nullopt;
        return std::string_view(value->second);
      };
      // Each level's hash is marked with whether the level above is usable.
      bool above = false;
      for (int level = 1; level <= kKeyLevels; ++level) {
        uint32_t hash = 0;
        if (KeyHash(columns_, level, level > 1 && above, valueOf, hash)) {
          last_.push_back({hash, static_cast<uint32_t>(i)});
        }
        above = LevelUsable(columns_, level, valueOf);
      }
    }
    // By hash, each hash once with the last element that has it.
    std::sort(last_.begin(), last_.end(), [](const Last& a, const Last& b) {
      return a.hash != b.hash ? a.hash < b.hash : a.element > b.element;
    });
    last_.erase(std::unique(last_.begin(), last_.end(), [](const Last& a, const Last& b) { return a.hash == b.hash; }),
                last_.end());
    last_.shrink_to_fit();
  }

  // Whether an element after `element` may go to the contact `row` as the
  // host holds it now.
  bool MayComeAgain(HostControl& host, int32_t table, int32_t row, size_t element) const {
    const auto valueOf = [&](int32_t id) -> std::optional<std::string_view> {
      return std::string_view(HostCellText(host, table, row, id));
    };
    bool above = false;
    for (int level = 1; level <= kKeyLevels; ++level) {
      // Where the level above is usable here, only an element on which it
      // is not can match on this level.
      for (const bool mark : {false, true}) {
        if (mark && (level == 1 || above)) continue;
        uint32_t hash = 0;
        if (KeyHash(columns_, level, mark, valueOf, hash) && Later(hash, element)) return true;
      }
      above = LevelUsable(columns_, level, valueOf);
    }
    return false;
  }

 private:
  struct Last {
    uint32_t hash;
    uint32_t element;
  };

  bool Later(uint32_t hash, size_t element) const {
    const auto found = std::lower_bound(last_.begin(), last_.end(), hash,
                                        [](const Last& entry, uint32_t wanted) { return entry.hash < wanted; });
    return found != last_.end() && found->hash == hash && found->element > element;
  }

  KeyColumnsByLevel columns_;
  std::vector<Last> last_;
};

// The text with its "%d" and "%s" directives replaced by args, in order.
std::string Filled(std::string_view text, std::initializer_list<std::string> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's') && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether text is a whole number (optional sign, digits; blanks around it
// allowed and cut off) in [low, high]; text becomes the number as written.
bool FitsNumber(std::string& text, int64_t low, int64_t high) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsXmlBlank(text[begin])) ++begin;
  while (end > begin && IsXmlBlank(text[end - 1])) --end;
  if (begin == end) {
    text.clear();
    return true;  // no value: what the writer writes for a missing one
  }
  size_t i = begin;
  const bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  if (i == end) return false;
  // The magnitude, kept within the range's bound so nothing overflows.
  const uint64_t bound = negative ? static_cast<uint64_t>(-(low + 1)) + 1 : static_cast<uint64_t>(high);
  uint64_t magnitude = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (magnitude > (bound - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  text = text.substr(begin, end - begin);
  return true;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '/') return 62;
  return -1;
}

// Whether an encoded cell's text is base64 (RFC 4648: whole groups of four,
// "=" only to fill the last one), behind the "+ " that the decoder passes
// over. An empty text is what the writer writes for an empty value.
bool IsBase64(std::string_view text) {
  if (text.size() >= 2 && text[0] == '+' && text[1] == ' ') text.remove_prefix(2);
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Base64Value(text[i]) >= 0) continue;
    const size_t fromEnd = text.size() - i;
    if (text[i] != '=' || fromEnd > 2) return false;
    if (fromEnd == 2 && text[i + 1] != '=') return false;
  }
  return true;
}

// Why a value does not fit its column.
enum class ValueFault { None, Number, Base64, Unassigned };

constexpr size_t kNoByte = std::string::npos;

// Reads every row element of `rows` and checks it, as ImportRows says;
// raises RunFailure at the first that does not fit.
class RowReader {
 public:
  RowReader(HostControl& host, const TableKind& kind, ColumnMap& map, const RowReading& reading)
      : host_(host), kind_(kind), table_(kind.number), map_(map), reading_(reading) {}

  DocumentRows ReadAll(RowSource& rows) {
    DocumentRows read;
    // The values with their ids and lengths never take more than the
    // markup and text they are read from.
    read.Reserve(rows.Size());
    RowCell cell;
    // The row being read; its values are packed once it is checked.
    RowBeingRead row;
    while (rows.NextRow()) {
      const int element = static_cast<int>(read.Count()) + 1;
      row.Clear();
      ValueFault fault = ValueFault::None;
      std::string faultColumn, otherTable;
      const TableKind* otherKind = nullptr;
      while (rows.NextCell(cell)) {
        const std::string& name = cell.name;
        const std::string& idText = cell.idText;
        const ColumnInfo* entry = Resolve(idText, name);
        if (entry == nullptr) {
          LeftOut(name, idText);
          if (otherKind == nullptr) {
            otherKind = AnotherKindsColumn(name);
            if (otherKind != nullptr) otherTable = name.empty() ? idText : name;
          }
        }
        if (entry != nullptr && entry->accepted) {
          std::string& value = row[entry->id];
          value.swap(cell.text);
          ValueFault cellFault = ValueFault::None;
          if (reading_.unassignedByte != kNoByte && cell.start != kNoByte) {
            if (reading_.unassignedByte >= cell.start && reading_.unassignedByte < cell.end) {
              cellFault = ValueFault::Unassigned;
            }
          }
          if (cell.encoded) {
            if (!IsBase64(value)) cellFault = ValueFault::Base64;
            value = DecodeCell(value);
          } else if (IsNumberColumn(entry->id)) {
            const uint32_t kind = NumberKind(entry->id);
            const bool fits = kind == COL_INT ? FitsNumber(value, INT32_MIN, INT32_MAX)
                                              : FitsNumber(value, INT64_MIN, INT64_MAX);
            if (!fits) cellFault = ValueFault::Number;
          }
          if (cellFault != ValueFault::None && fault == ValueFault::None) {
            fault = cellFault;
            faultColumn = entry->name.empty() ? std::to_string(entry->id) : entry->name;
          }
        }
      }
      if (otherKind != nullptr) RefuseAnotherKind(*otherKind, element, row.Values(), otherTable);
      if (fault != ValueFault::None) RefuseValue(fault, element, row.Values(), faultColumn);
      read.Add(row);
    }
    if (reading_.unassignedByte != kNoByte) {
      const std::string line = std::to_string(reading_.unassignedLine);
      Refuse(Filled(import_texts::kLineUnassignedByte, {line}),
             "line " + line + " holds a byte that Windows-1250 assigns no character");
    }
    if (kind_.rows == RowModel::OneRow && read.Count() != 1) {
      Refuse(Filled(import_texts::kOneRowCount, {std::string(kind_.words.genitive), std::to_string(read.Count())}),
             "a " + std::string(kind_.label) + " document holds exactly one row, this one holds " +
                 std::to_string(read.Count()));
    }
    return read;
  }

 private:
  [[noreturn]] static void Refuse(std::string text, const std::string& english) {
    throw RunFailure(std::move(text), english);
  }

  // A row of a one-row kind that carries a keyed kind's key column, or one
  // of a keyed kind that carries a one-row kind's column: the document is
  // marked as the wrong table.
  [[noreturn]] void RefuseAnotherKind(const TableKind& other, int element, const RowValues& values,
                                      const std::string& column) {
    const std::string number = std::to_string(kind_.number);
    const std::string marked = std::string(" the document is marked as ") + kind_.label + " (<table>" + number +
                               "</table>)";
    const std::string otherLabel = other.label;
    if (kind_.rows == RowModel::OneRow) {
      Refuse(Filled(import_texts::kKeysOfAnotherTable,
                    {Record(element, values), std::string(other.words.genitive), std::string(kind_.words.markedAs),
                     number}),
             Record(element, values, true) + " carries the " + otherLabel +
                 (otherLabel.back() == 's' ? "'" : "'s") + " key columns, but" + marked);
    }
    Refuse(Filled(import_texts::kColumnOfAnotherTable,
                  {Record(element, values), std::string(other.words.genitive), column,
                   std::string(kind_.words.markedAs), number}),
           Record(element, values, true) + " carries the " + otherLabel + " column \"" + Cp1250ToUtf8(column) +
               "\", but" + marked);
  }

  [[noreturn]] void RefuseValue(ValueFault fault, int element, const RowValues& values, const std::string& column) {
    const std::string record = Record(element, values);
    const std::string english = Record(element, values, true) + ", column \"" + Cp1250ToUtf8(column) + "\": ";
    switch (fault) {
      case ValueFault::Number:
        Refuse(Filled(import_texts::kBadNumber, {record, column}),
               english + "the value is not a whole number in the column's range");
      case ValueFault::Base64:
        Refuse(Filled(import_texts::kBadBase64, {record, column}), english + "the value is not base64");
      default:
        Refuse(Filled(import_texts::kUnassignedInCell, {record, column}),
               english + "the value holds a byte that Windows-1250 assigns no character");
    }
  }

  // "Rekord 3 dokumentu (klucz: Net 1, UID 104235)" or, in English, "row 3
  // of the document (key: Net 1, UID 104235)".
  std::string Record(int element, const RowValues& values, bool english = false) const {
    std::string key;
    for (const auto& column : map_) {
      const int level = column.second.key;
      if (level < 1 || level > KEY_LEVEL_WEAKEST) continue;
      const auto value = values.find(column.second.id);
      if (value == values.end()) continue;
      if (!key.empty()) key += ", ";
      key += (column.second.name.empty() ? std::to_string(column.first) : column.second.name) + " " + value->second;
    }
    if (english) {
      return "row " + std::to_string(element) + " of the document" +
             (key.empty() ? std::string() : " (key: " + Cp1250ToUtf8(key) + ")");
    }
    return Filled(import_texts::kRecord, {std::to_string(element)}) +
           (key.empty() ? std::string() : Filled(import_texts::kRecordKey, {key}));
  }

  void LeftOut(const std::string& name, const std::string& idText) {
    if (reading_.leftOut == nullptr || (name.empty() && idText.empty())) return;
    const std::string label = name.empty() ? "id " + idText : name;
    std::vector<std::string>& leftOut = *reading_.leftOut;
    if (std::find(leftOut.begin(), leftOut.end(), label) == leftOut.end()) leftOut.push_back(label);
  }

  // The other kind whose table a cell the table lacks belongs to, else
  // null: under a one-row kind (settings) a key column of a keyed kind
  // (contacts), under a keyed kind a column of a one-row kind.
  const TableKind* AnotherKindsColumn(const std::string& name) {
    if (name.empty()) return nullptr;
    const auto known = otherTable_.find(name);
    if (known != otherTable_.end()) return known->second;
    const TableKind* found = nullptr;
    for (const TableKind& other : TableKinds().Kinds()) {
      if (found != nullptr || other.number == table_) continue;
      if (kind_.rows == RowModel::OneRow && other.Keyed()) {
        const int32_t id = host_.ColumnIdByName(other.number, name.c_str());
        for (const KeyColumn& key : other.keyColumns) found = id == key.id ? &other : found;
      } else if (kind_.Keyed() && other.rows == RowModel::OneRow) {
        if (host_.ColumnIdByName(other.number, name.c_str()) != -1) found = &other;
      }
    }
    otherTable_.emplace(name, found);
    return found;
  }

  // ResolveColumn, asked of the host once per pair of id and name: the
  // host's columns do not change while the rows are read. The entry still
  // takes the name it was last reached by.
  ColumnInfo* Resolve(const std::string& idText, const std::string& name) {
    std::string key = std::to_string(idText.size());
    key += ':';
    key += idText;
    key += name;
    auto known = resolved_.find(key);
    if (known == resolved_.end()) {
      known = resolved_.emplace(std::move(key), ResolveColumn(host_, table_, map_, idText, name)).first;
    } else if (known->second != nullptr && known->second->name != name) {
      known->second->name = name;
    }
    return known->second;
  }

  uint32_t NumberKind(int32_t id) {
    const auto known = kinds_.find(id);
    if (known != kinds_.end()) return known->second;
    const uint32_t kind = static_cast<uint32_t>(host_.ColumnType(table_, id)) & COL_KIND_MASK_TYPED;
    kinds_.emplace(id, kind);
    return kind;
  }
  bool IsNumberColumn(int32_t id) {
    const uint32_t kind = NumberKind(id);
    return kind == COL_INT || kind == COL_INT64;
  }

  HostControl& host_;
  const TableKind& kind_;
  int32_t table_;
  ColumnMap& map_;
  const RowReading& reading_;
  std::unordered_map<int32_t, uint32_t> kinds_;
  std::unordered_map<std::string, const TableKind*> otherTable_;
  std::unordered_map<std::string, ColumnInfo*> resolved_;
};

}  // namespace

namespace {

// How much of the rows' text is read before its memory is given back.
constexpr size_t kGiveBackStep = size_t{8} << 20;
// The least of it, for a small document: an eighth of it at a time.
constexpr size_t kLeastGiveBackStep = size_t{1} << 20;

}  // namespace

DocumentRowSource::DocumentRowSource(XmlReader& rows, size_t rowsOffset)
    : rows_(rows), rowsOffset_(rowsOffset), cells_(std::make_unique<XmlReader>()) {}

DocumentRowSource::~DocumentRowSource() = default;

bool DocumentRowSource::NextRow() {
  if (inRow_) rows_.SkipElement();
  inRow_ = rows_.FindElement("row", true);
  if (!inRow_) return false;
  // The rows read so far are never looked at again: their memory goes back
  // as the reading goes on, so that the document's text and the rows read
  // from it are not held twice over.
  const size_t read = static_cast<size_t>(rows_.Span().elementStart);
  if (read - givenBack_ >= kGiveBackStep) {
    platform::GiveBackPages(rows_.DocumentBytes() + givenBack_, read - givenBack_);
    givenBack_ = read;
  }
  rowOffset_ = rowsOffset_ + static_cast<size_t>(rows_.Span().contentStart);
  cells_->LoadText(rows_.Content(nullptr));
  return true;
}

bool DocumentRowSource::NextCell(RowCell& cell) {
  XmlReader& cells = *cells_;
  if (cells.Span().elementStart >= 0) cells.SkipElement();
  if (!cells.FindElement("cell", true)) return false;
  cell.name = cells.Attribute("name");
  cell.idText = cells.Attribute("id");
  cell.text = cells.Text(nullptr);
  cell.encoded = !cells.Attribute("encoded").empty();
  cell.start = rowOffset_ + static_cast<size_t>(cells.Span().contentStart);
  cell.end = rowOffset_ + static_cast<size_t>(cells.Span().contentEnd);
  return true;
}

size_t DocumentRowSource::Size() const { return rows_.Document().size(); }

void DocumentRowSource::Done() { rows_.LoadText(std::string()); }

struct CheckedRowSource::Tag {
  bool closing = false;
  bool selfClosing = false;
  std::string_view name;
  size_t attributes = 0;  // where its attributes begin
  size_t end = 0;         // behind its ">"
};

namespace {

bool IsTagBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where `what` begins in [from, end) of text; end when it does not.
size_t FindIn(const char* text, size_t from, size_t end, std::string_view what) {
  const std::string_view rest(text + std::min(from, end), end - std::min(from, end));
  const size_t found = rest.find(what);
  return found == std::string_view::npos ? end : from + found;
}

}  // namespace

CheckedRowSource::CheckedRowSource(XmlReader& document, size_t rowsStart, size_t rowsEnd)
    : document_(document),
      text_(document.Document().data()),
      start_(std::min(rowsStart, document.Document().size())),
      end_(std::min(std::max(rowsStart, rowsEnd), document.Document().size())),
      at_(start_),
      giveBackStep_(std::clamp(document.Document().size() / 8, kLeastGiveBackStep, kGiveBackStep)) {}

bool CheckedRowSource::TakeTag(Tag& tag, std::string* text) {
  const size_t lt = at_;
  const char next = lt + 1 < end_ ? text_[lt + 1] : '\0';
  if (next == '!' || next == '?') {
    const std::string_view rest(text_ + lt, end_ - lt);
    if (rest.compare(0, 4, "<!--") == 0) {
      at_ = std::min(end_, FindIn(text_, lt + 4, end_, "-->") + 3);
    } else if (rest.compare(0, 9, "<![CDATA[") == 0) {
      const size_t close = FindIn(text_, lt + 9, end_, "]]>");
      if (text != nullptr) text->append(text_ + lt + 9, close - (lt + 9));
      at_ = std::min(end_, close + 3);
    } else if (next == '?') {
      at_ = std::min(end_, FindIn(text_, lt + 2, end_, "?>") + 2);
    } else {
      at_ = std::min(end_, FindIn(text_, lt + 2, end_, ">") + 1);
    }
    return false;
  }
  size_t at = lt + 1;
  tag.closing = next == '/';
  if (tag.closing) ++at;
  const size_t nameStart = at;
  while (at < end_ && !IsTagBlank(text_[at]) && text_[at] != '/' && text_[at] != '>') ++at;
  tag.name = std::string_view(text_ + nameStart, at - nameStart);
  tag.attributes = at;
  // The ">" outside the quoted values (which hold no "<" but may hold ">").
  char quote = 0;
  for (; at < end_; ++at) {
    const char c = text_[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '>') {
      break;
    } else if (c == '"' || c == '\'') {
      quote = c;
    }
  }
  tag.selfClosing = !tag.closing && at < end_ && text_[at - 1] == '/';
  tag.end = at_ = std::min(end_, at + 1);
  return true;
}

void CheckedRowSource::TakeContent(std::string* text, size_t* contentEnd) {
  int depth = 0;
  Tag tag;
  while (at_ < end_) {
    const void* found = std::memchr(text_ + at_, '<', end_ - at_);
    const size_t lt = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text_) : end_;
    if (text != nullptr && lt > at_) AppendDecodedEntities(*text, std::string_view(text_ + at_, lt - at_));
    at_ = lt;
    if (lt == end_) break;
    if (!TakeTag(tag, text)) continue;
    if (tag.closing) {
      if (depth-- == 0) {
        if (contentEnd != nullptr) *contentEnd = lt;
        return;
      }
    } else if (!tag.selfClosing) {
      ++depth;
    }
  }
  if (contentEnd != nullptr) *contentEnd = end_;
}

bool CheckedRowSource::NextRow() {
  if (inRow_) TakeContent(nullptr, nullptr);
  inRow_ = false;
  Tag tag;
  while (at_ < end_) {
    const void* found = std::memchr(text_ + at_, '<', end_ - at_);
    if (found == nullptr) break;
    at_ = static_cast<size_t>(static_cast<const char*>(found) - text_);
    const size_t lt = at_;
    if (!TakeTag(tag, nullptr) || tag.closing) continue;
    if (tag.name != "row") {
      if (!tag.selfClosing) TakeContent(nullptr, nullptr);
      continue;
    }
    // The rows read so far are never looked at again, nor is what comes
    // before them: their memory goes back as the reading goes on, so that
    // the document's text and the rows read from it are not held twice
    // over.
    if (lt - givenBack_ >= giveBackStep_) {
      platform::GiveBackPages(document_.DocumentBytes() + givenBack_, lt - givenBack_);
      givenBack_ = lt;
    }
    inRow_ = !tag.selfClosing;
    return true;
  }
  at_ = end_;
  return false;
}

bool CheckedRowSource::NextCell(RowCell& cell) {
  Tag tag;
  while (inRow_ && at_ < end_) {
    const void* found = std::memchr(text_ + at_, '<', end_ - at_);
    if (found == nullptr) break;
    at_ = static_cast<size_t>(static_cast<const char*>(found) - text_);
    if (!TakeTag(tag, nullptr)) continue;
    if (tag.closing) {
      // The row's own closing tag.
      inRow_ = false;
      return false;
    }
    if (tag.name != "cell") {
      if (!tag.selfClosing) TakeContent(nullptr, nullptr);
      continue;
    }
    cell.name.clear();
    cell.idText.clear();
    cell.text.clear();
    // The first attribute of each name counts, as XmlReader::Attribute
    // reads it.
    bool named = false, identified = false, marked = false;
    cell.encoded = false;
    const std::string_view tagText(text_, tag.end);
    std::string_view attribute, raw;
    for (size_t at = tag.attributes; (at = NextAttribute(tagText, at, attribute, raw)) != std::string_view::npos;) {
      if (attribute == "name" && !named) {
        named = true;
        AppendAttributeValue(cell.name, raw);
      } else if (attribute == "id" && !identified) {
        identified = true;
        AppendAttributeValue(cell.idText, raw);
      } else if (attribute == "encoded" && !marked) {
        marked = true;
        std::string encoded;
        AppendAttributeValue(encoded, raw);
        cell.encoded = !encoded.empty();
      }
    }
    cell.start = cell.end = tag.end;
    if (!tag.selfClosing) TakeContent(&cell.text, &cell.end);
    return true;
  }
  inRow_ = false;
  return false;
}

void CheckedRowSource::Done() {
  document_.LoadText(std::string());
  text_ = nullptr;
  start_ = end_ = at_ = 0;
}

struct ContactMatch::Told {
  std::vector<int32_t> candidates;
  RowValues values;
};

ContactMatch::ContactMatch(const ContactMatch& other)
    : rowId(other.rowId),
      level(other.level),
      chosen(other.chosen),
      held(other.held),
      told_(other.told_ != nullptr ? std::make_unique<Told>(*other.told_) : nullptr) {}

ContactMatch& ContactMatch::operator=(const ContactMatch& other) {
  if (this != &other) *this = ContactMatch(other);
  return *this;
}

ContactMatch::ContactMatch() = default;
ContactMatch::ContactMatch(ContactMatch&& other) noexcept = default;
ContactMatch& ContactMatch::operator=(ContactMatch&& other) noexcept = default;
ContactMatch::~ContactMatch() = default;

ContactMatch::Told& ContactMatch::Own() {
  if (told_ == nullptr) told_ = std::make_unique<Told>();
  return *told_;
}

const std::vector<int32_t>& ContactMatch::Candidates() const {
  static const std::vector<int32_t> none;
  return told_ != nullptr ? told_->candidates : none;
}

void ContactMatch::SetCandidates(std::vector<int32_t> candidates) { Own().candidates = std::move(candidates); }

const RowValues& ContactMatch::Values() const {
  static const RowValues none;
  return told_ != nullptr ? told_->values : none;
}

void ContactMatch::SetValues(RowValues values) { Own().values = std::move(values); }

std::vector<ContactMatch> ImportRows(HostControl& host, const TableKind& kind, ColumnMap& map, XmlReader& rows,
                                     const RowReading& reading) {
  DocumentRowSource source(rows, reading.rowsOffset);
  return ImportRows(host, kind, map, source, reading);
}

std::vector<ContactMatch> ImportRows(HostControl& host, const TableKind& kind, ColumnMap& map, RowSource& rows,
                                     const RowReading& reading) {
  const int32_t table = kind.number;
  const bool keyed = kind.Keyed();
  DocumentRows read = RowReader(host, kind, map, reading).ReadAll(rows);
  rows.Done();
  std::vector<ContactMatch> contacts;
  contacts.reserve(keyed ? read.Count() : 0);
  // The values of the row elements that several went to one contact are
  // told (their steps, one by one). Without a caller's choice only the keys
  // take an element to a contact another one went to: then the rows
  // written go as the writing goes on, and an element's values are kept
  // aside only where a later element may go to its contact.
  const bool givenBack = keyed && !reading.choose;
  std::unique_ptr<LaterKeys> later;
  if (givenBack) later = std::make_unique<LaterKeys>(map, read);
  struct Aside {
    size_t element;
    RowValues values;
  };
  std::unordered_map<int32_t, Aside> aside;   // by contact: its only element so far
  std::unordered_set<int32_t> several;         // contacts that several elements went to
  std::unique_ptr<ContactIndex> index;
  RowValues values;
  for (size_t i = 0; i < read.Count(); ++i) {
    if (givenBack) read.GiveBackBefore(i);
    read.ValuesInto(i, values);
    int32_t row = 0;
    int level = 0;
    bool added = false;
    bool chosen = false;
    if (keyed) {
      row = MatchContact(host, table, map, values, index, &level);
      if (reading.choose) {
        ContactChoice choice = reading.choose(i, values, row, level);
        if (choice.kind == ContactChoice::Kind::Hold) {
          ContactMatch match;
          match.held = true;
          match.SetCandidates(std::move(choice.candidates));
          match.SetValues(values);
          contacts.push_back(std::move(match));
          continue;
        }
        if (choice.kind == ContactChoice::Kind::Row) {
          row = choice.rowId;
          level = 0;
          chosen = true;
        } else if (choice.kind == ContactChoice::Kind::Add) {
          row = 0;
          level = 0;
        }
      }
      if (row == 0) {
        row = static_cast<int32_t>(HostSend(host, kind.addRowMessage, 0, 0));
        added = row != -1;
      }
    }
    bool written = false;
    if (row != -1 && host.FindEntry(table, row) != -1) {
      for (const auto& value : values) {
        ValueRecord record{};
        record.type = COL_TEXT;
        record.text = const_cast<char*>(value.second.c_str());
        record.size = 0;
        host.SetValue(table, row, value.first, &record);
      }
      written = true;
    }
    if (index != nullptr) {
      if (added) {
        index->NoteAdded(row);
      } else if (written) {
        index->NoteUpdated(row, values);
      }
    }
    if (keyed) {
      HostSend(host, kind.rowWrittenMessage, row, 0);
      ContactMatch match;
      match.rowId = row;
      match.level = level;
      match.chosen = chosen;
      if (givenBack && row != -1) {
        const auto first = aside.find(row);
        if (first != aside.end()) {
          contacts[first->second.element].SetValues(std::move(first->second.values));
          aside.erase(first);
          several.insert(row);
        }
        if (several.count(row) != 0) {
          match.SetValues(values);
        } else if (!written || later->MayComeAgain(host, table, row, i)) {
          aside.emplace(row, Aside{i, values});
        }
      }
      contacts.push_back(std::move(match));
    }
  }
  if (givenBack) return contacts;
  // The values are told only where several row elements went to one
  // contact.
  std::vector<int32_t> rowIds;
  rowIds.reserve(contacts.size());
  for (const ContactMatch& match : contacts) rowIds.push_back(match.rowId);
  std::sort(rowIds.begin(), rowIds.end());
  for (size_t i = 0; i < contacts.size(); ++i) {
    const auto same = std::equal_range(rowIds.begin(), rowIds.end(), contacts[i].rowId);
    if (contacts[i].rowId != -1 && same.second - same.first > 1) contacts[i].SetValues(read.Values(i));
  }
  return contacts;
}

}  // namespace wendax
