/*
 * Turns the typed list into ids in one pass over the text, cutting at commas and checking each
 * item before it is stored. What the user typed is kept beside the flagged id, so FlaggedIds can
 * hand on the ids while MissingRowIds reports rows in the user's own spelling.
 */
#include "profile/row_ids.h"

#include "tables/data_table.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

}  // namespace

// On failure ids keeps the items accepted before the bad one, so use it only after success.
Result ParseRowIdList(const std::string& text, std::vector<TypedRowId>& ids) {
  ids.clear();
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string item =
        Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (item.empty()) {
      if (comma == std::string::npos) break;
      start = comma + 1;
      continue;
    }
    uint64_t value = 0;
    // Ten digits are enough for 0x7FFFFFFF (2147483647) and cannot overflow the 64-bit value.
    bool valid = item.size() <= 10;
    for (char c : item) {
      if (c < '0' || c > '9') {
        valid = false;
        break;
      }
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!valid || value == 0 || value > 0x7FFFFFFF) return Result::Failed(Fill(Tr("\"{1}\" is not a row id"), {item}));
    // The flag makes both forms equal: 2 becomes 1073741826, and 1073741826 stays as it is. So
    // "2,1073741826" gives one entry, typed "2".
    const int32_t id = static_cast<int32_t>(value) | ROWID_FLAG;
    bool repeated = false;
    for (const TypedRowId& earlier : ids) repeated = repeated || earlier.id == id;
    if (!repeated) ids.push_back({item, id});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (ids.empty()) return Result::Failed(Tr("the list of row ids is empty"));
  return {};
}

std::vector<int32_t> FlaggedIds(const std::vector<TypedRowId>& ids) {
  std::vector<int32_t> flagged;
  flagged.reserve(ids.size());
  for (const TypedRowId& id : ids) flagged.push_back(id.id);
  return flagged;
}

std::string MissingRowIds(const DataTable& table, const std::vector<TypedRowId>& ids) {
  std::string missing;
  for (const TypedRowId& id : ids) {
    if (table.GetRowIndex(id.id) >= 0) continue;
    if (!missing.empty()) missing += ", ";
    missing += id.typed;
  }
  return missing;
}

}  // namespace wendax
