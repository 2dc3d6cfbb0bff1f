#include "import/row_import.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "exchange/key_columns.h"
#include "import/contact_index.h"
#include "import/leading_number.h"
#include "host_interface/host_control.h"
#include "tables/column_descriptor.h"
#include "text/base64.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

constexpr int kKeyLevels = KEY_LEVEL_WEAKEST;

// The value of an encoded cell: the bytes that Base64Decode produces, up to
// the first zero byte (what the host receives of a zero-terminated text).
// When the decode fails the bytes decoded before the fault count. The
// buffer holds the decoder's worst case, (length / 4) * 3 bytes and a NUL,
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

std::vector<ContactMatch> ImportRows(HostControl& host, int32_t table, ColumnMap& map, XmlReader& rows) {
  std::vector<ContactMatch> contacts;
  XmlReader cells;
  RowValues values;
  std::unique_ptr<ContactIndex> index;
  while (rows.FindElement("row", true)) {
    cells.LoadText(rows.Content(nullptr));
    while (cells.FindElement("cell", true)) {
      const std::string name = cells.Attribute("name");
      const std::string idText = cells.Attribute("id");
      const ColumnInfo* entry = ResolveColumn(host, table, map, idText, name);
      if (entry != nullptr && entry->accepted) {
        std::string& value = values[entry->id];
        value = cells.Text(nullptr);
        if (!cells.Attribute("encoded").empty()) value = DecodeCell(value);
      }
      cells.SkipElement();
    }

    int32_t row = 0;
    int level = 0;
    bool added = false;
    if (table == TABLE_CONTACTS) {
      row = MatchContact(host, table, map, values, index, &level);
      if (row == 0) {
        row = static_cast<int32_t>(HostSend(host, HM_CONTACT_ADD, 0, 0));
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
    if (table == TABLE_CONTACTS) {
      HostSend(host, HM_CONTACT_CHANGED, row, 0);
      ContactMatch match;
      match.rowId = row;
      match.level = level;
      contacts.push_back(match);
    }
    rows.SkipElement();
    values.clear();
  }
  return contacts;
}

}  // namespace wendax
