#include "import/contact_index.h"

#include <algorithm>
#include <iterator>

#include "exchange/key_columns.h"
#include "host_interface/host_control.h"

namespace wendax {

// Find below answers for exactly three key levels.
static_assert(KEY_LEVEL_WEAKEST == 3, "the index decides three key levels");
constexpr int kLevels = KEY_LEVEL_WEAKEST;

// How the walk decides, in short. On each host row a key level is examined
// (unless it holds a match from an earlier row) column by column in
// ascending id: it MATCHES when every column holds a usable, equal value on
// both sides; it DIFFERS when the first column that is not usable-and-equal
// has usable values on both sides; it MISSES when that column lacks a usable
// value on either side. A level is comparable on a row unless it missed
// there, and a held match makes it comparable on every later row. After each
// row on which level k was comparable the candidate of level k + 1 is
// dropped. It follows, with the host rows numbered in order:
// - level 1 answers its first matching row;
// - otherwise level 1 was comparable exactly on the rows where it differed
//   (on every row when it has no key column); L1 is the last of them, and
//   level 2 answers its first matching row behind L1;
// - otherwise level 3 answers its first matching row behind L2, the last
//   row on which level 2 was comparable: the last row where it matched or
//   differed, or the end of a match it held for a while, which lasted up to
//   the first row behind it on which level 1 differed. Only the last match of
//   level 2 on a row where level 1 missed can end latest.
// The index answers these questions from its own copy of the key values,
// without reading the host: the matching rows come from a table by their
// values; the last differing row is usually among the last few rows, looked
// at one by one, and otherwise found in groups of rows made for that.

namespace {

// The tuple of values as one text: each value followed by a zero byte (no
// value holds one).
void AppendTuple(std::string& tuple, const std::string& value) {
  tuple += value;
  tuple += '\0';
}

}  // namespace

// The rows whose first j - 1 key columns of a level hold usable values equal
// to one tuple and whose column j holds a usable value, in host order, and
// where the value of column j starts a run (differs from the one of the
// member before). With the runs, the last member, or the first member behind
// a position, whose column-j value differs from a given one is found at once.
struct ContactIndex::Group {
  std::set<int> members;
  std::set<int> starts;
};

struct ContactIndex::Level {
  std::vector<int> slots;  // key slots of the level, in ascending column id
  // The rows that hold usable values in every key column of the level, by
  // the tuple of those values, in host order.
  std::unordered_map<std::string, std::vector<int>> matches;
  // For each key column j of the level: the groups by the tuple of the
  // values before it. Made only when a look at the rows near the end of
  // the host's order did not find a row that differs (see LastDifferent).
  bool grouped = false;
  std::vector<std::unordered_map<std::string, Group>> groups;
};

ContactIndex::ContactIndex(HostControl& host, int32_t table, const ColumnMap& map, int rowsLookedAt)
    : host_(host), table_(table), rowsLookedAt_(std::max(rowsLookedAt, 0)) {
  for (const auto& column : map) {
    const int level = column.second.key;
    if (level >= 1 && level <= kLevels) keys_.emplace_back(column.second.id, level);
  }
  for (int level = 0; level <= kLevels; ++level) levels_.push_back(std::make_unique<Level>());
  for (size_t slot = 0; slot < keys_.size(); ++slot) {
    Level& level = *levels_[static_cast<size_t>(keys_[slot].second)];
    level.slots.push_back(static_cast<int>(slot));
  }

  const int32_t count = host_.RowCount(table_);
  for (const auto& level : levels_) level->matches.reserve(static_cast<size_t>(std::max(count, 0)));
  ids_.reserve(static_cast<size_t>(std::max(count, 0)));
  values_.reserve(static_cast<size_t>(std::max(count, 0)) * keys_.size());
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = host_.RowIdAt(table_, i);
    if (id == 0 || id == -1 || !positions_.emplace(id, i).second) {
      usable_ = false;
      return;
    }
    ids_.push_back(id);
    for (size_t slot = 0; slot < keys_.size(); ++slot) values_.push_back(ReadValue(id, static_cast<int>(slot)));
  }
  for (int position = 0; position < static_cast<int>(ids_.size()); ++position) AddPosition(position);
}

ContactIndex::~ContactIndex() = default;

bool ContactIndex::Fits(const ColumnMap& map) const {
  size_t slot = 0;
  for (const auto& column : map) {
    const int level = column.second.key;
    if (level < 1 || level > kLevels) continue;
    if (slot >= keys_.size() || keys_[slot] != std::make_pair(column.second.id, level)) return false;
    ++slot;
  }
  return slot == keys_.size();
}

bool ContactIndex::InStep() const {
  return host_.RowCount(table_) == static_cast<int32_t>(ids_.size());
}

std::string ContactIndex::ReadValue(int32_t row, int slot) const {
  return HostCellText(host_, table_, row, keys_[static_cast<size_t>(slot)].first);
}

// The tuple of the level's values on the row at position; false when one of
// them is not usable (or the level has no key column).
bool ContactIndex::RowTuple(const Level& level, int position, std::string& tuple) const {
  for (int slot : level.slots) {
    const std::string& value = Value(position, slot);
    if (!UsableKeyValue(value.c_str())) return false;
    AppendTuple(tuple, value);
  }
  return !level.slots.empty();
}

void ContactIndex::Enter(Level& level, int position) {
  if (level.grouped) EnterGroups(level, position);
  std::string tuple;
  if (!RowTuple(level, position, tuple)) return;
  std::vector<int>& rows = level.matches[tuple];
  rows.insert(std::upper_bound(rows.begin(), rows.end(), position), position);
}

void ContactIndex::Leave(Level& level, int position) {
  if (level.grouped) LeaveGroups(level, position);
  std::string tuple;
  if (!RowTuple(level, position, tuple)) return;
  const auto found = level.matches.find(tuple);
  if (found == level.matches.end()) return;
  std::vector<int>& rows = found->second;
  const auto at = std::lower_bound(rows.begin(), rows.end(), position);
  if (at != rows.end() && *at == position) rows.erase(at);
  if (rows.empty()) level.matches.erase(found);
}

void ContactIndex::EnterGroups(Level& level, int position) const {
  std::string tuple;
  for (size_t j = 0; j < level.slots.size(); ++j) {
    const int slot = level.slots[j];
    const std::string& value = Value(position, slot);
    if (!UsableKeyValue(value.c_str())) return;
    Group& group = level.groups[j][tuple];
    const auto member = group.members.insert(position).first;
    const bool start = member == group.members.begin() || Value(*std::prev(member), slot) != value;
    if (start) group.starts.insert(position);
    const auto next = std::next(member);
    if (next != group.members.end()) {
      if (Value(*next, slot) != value) {
        group.starts.insert(*next);
      } else {
        group.starts.erase(*next);
      }
    }
    AppendTuple(tuple, value);
  }
}

void ContactIndex::LeaveGroups(Level& level, int position) const {
  std::string tuple;
  for (size_t j = 0; j < level.slots.size(); ++j) {
    const int slot = level.slots[j];
    const std::string& value = Value(position, slot);
    if (!UsableKeyValue(value.c_str())) return;
    const auto found = level.groups[j].find(tuple);
    if (found == level.groups[j].end()) return;
    Group& group = found->second;
    const auto member = group.members.find(position);
    if (member == group.members.end()) return;
    group.starts.erase(position);
    const auto next = std::next(member);
    if (next != group.members.end()) {
      const bool start = member == group.members.begin() ||
                         Value(*std::prev(member), slot) != Value(*next, slot);
      if (start) {
        group.starts.insert(*next);
      } else {
        group.starts.erase(*next);
      }
    }
    group.members.erase(member);
    if (group.members.empty()) level.groups[j].erase(found);
    AppendTuple(tuple, value);
  }
}

void ContactIndex::MakeGroups(Level& level) const {
  if (level.grouped) return;
  level.grouped = true;
  level.groups.assign(level.slots.size(), {});
  for (int position = 0; position < static_cast<int>(ids_.size()); ++position) {
    EnterGroups(level, position);
  }
}

ContactIndex::Outcome ContactIndex::OutcomeAt(const Level& level, const std::vector<const std::string*>& document,
                                              int position) const {
  for (size_t j = 0; j < level.slots.size(); ++j) {
    const std::string* value = document[j];
    const std::string& hostValue = Value(position, level.slots[j]);
    if (value == nullptr || !UsableKeyValue(value->c_str()) || !UsableKeyValue(hostValue.c_str())) {
      return Outcome::Miss;
    }
    if (*value != hostValue) return Outcome::Differ;
  }
  return Outcome::Match;
}

// Calls visit(group, slot, value) for each key column j of the level, in
// order, while the document has usable values: the group of the rows whose
// values before column j are the document's, the column's slot, and the
// document's value in it. The rows of the group whose value differs from
// the document's are those that differ from it first in column j.
template <typename Visit>
void ContactIndex::ForEachGroup(const Level& level, const std::vector<const std::string*>& document,
                                Visit visit) const {
  std::string tuple;
  for (size_t j = 0; j < level.slots.size(); ++j) {
    const std::string* value = document[j];
    if (value == nullptr || !UsableKeyValue(value->c_str())) return;
    const auto found = level.groups[j].find(tuple);
    if (found == level.groups[j].end()) return;
    visit(found->second, level.slots[j], *value);
    AppendTuple(tuple, *value);
  }
}

// The last row on which the level differs from the document, or -1. The
// last rows are looked at one by one first: usually the very last one
// differs.
int ContactIndex::LastDifferent(Level& level, const std::vector<const std::string*>& document) const {
  const int rows = static_cast<int>(ids_.size());
  for (int position = rows - 1; position >= 0 && position >= rows - rowsLookedAt_; --position) {
    if (OutcomeAt(level, document, position) == Outcome::Differ) return position;
  }
  if (rows <= rowsLookedAt_) return -1;
  MakeGroups(level);
  int last = -1;
  ForEachGroup(level, document, [&](const Group& group, int slot, const std::string& value) {
    const int tail = *group.members.rbegin();
    if (Value(tail, slot) != value) {
      last = std::max(last, tail);
      return;
    }
    // The run the last member belongs to holds the document's value; the
    // member before the run holds another one.
    const int runStart = *std::prev(group.starts.upper_bound(tail));
    const auto start = group.members.find(runStart);
    if (start != group.members.begin()) last = std::max(last, *std::prev(start));
  });
  return last;
}

// The first row behind `after` on which the level differs from the
// document, or -1; the rows behind it are looked at one by one first.
int ContactIndex::FirstDifferentAfter(Level& level, const std::vector<const std::string*>& document,
                                      int after) const {
  const int rows = static_cast<int>(ids_.size());
  for (int position = after + 1; position < rows && position <= after + rowsLookedAt_; ++position) {
    if (OutcomeAt(level, document, position) == Outcome::Differ) return position;
  }
  if (after + rowsLookedAt_ >= rows - 1) return -1;
  MakeGroups(level);
  int first = -1;
  ForEachGroup(level, document, [&](const Group& group, int slot, const std::string& value) {
    const auto member = group.members.upper_bound(after);
    if (member == group.members.end()) return;
    int candidate = *member;
    if (Value(candidate, slot) == value) {
      // The next run holds another value than this one.
      const auto next = group.starts.upper_bound(candidate);
      if (next == group.starts.end()) return;
      candidate = *next;
    }
    if (first < 0 || candidate < first) first = candidate;
  });
  return first;
}

int32_t ContactIndex::Find(const RowValues& values, int* level) const {
  // Per level: the document's values of its key columns (null: none), and
  // the rows that match it in every one of them.
  std::vector<const std::string*> document[kLevels + 1];
  const std::vector<int>* matching[kLevels + 1] = {};
  for (int k = 1; k <= kLevels; ++k) {
    const Level& keyLevel = *levels_[static_cast<size_t>(k)];
    std::string tuple;
    bool complete = !keyLevel.slots.empty();
    for (int slot : keyLevel.slots) {
      const auto value = values.find(keys_[static_cast<size_t>(slot)].first);
      const std::string* text = value != values.end() ? &value->second : nullptr;
      document[k].push_back(text);
      if (text == nullptr || !UsableKeyValue(text->c_str())) {
        complete = false;
      } else {
        AppendTuple(tuple, *text);
      }
    }
    if (complete) {
      const auto found = keyLevel.matches.find(tuple);
      if (found != keyLevel.matches.end() && !found->second.empty()) matching[k] = &found->second;
    }
  }
  const auto answer = [&](int k, int position) {
    if (level != nullptr) *level = k;
    return ids_[static_cast<size_t>(position)];
  };
  // The first matching row behind a position, or none.
  const auto firstAfter = [](const std::vector<int>* rows, int after) {
    const auto found = std::upper_bound(rows->begin(), rows->end(), after);
    return found != rows->end() ? *found : -1;
  };
  Level& one = *levels_[1];
  Level& two = *levels_[2];
  const int last = static_cast<int>(ids_.size()) - 1;

  if (matching[1] != nullptr) return answer(1, matching[1]->front());
  const int l1 = one.slots.empty() ? last : LastDifferent(one, document[1]);
  if (matching[2] != nullptr) {
    const int found = firstAfter(matching[2], l1);
    if (found >= 0) return answer(2, found);
  }
  if (matching[3] != nullptr && !two.slots.empty()) {
    int l2 = LastDifferent(two, document[2]);
    if (matching[2] != nullptr) {
      l2 = std::max(l2, matching[2]->back());
      if (!one.slots.empty()) {
        // The end of the latest level-2 match held across rows: the first
        // row behind it on which level 1 differs.
        for (auto match = matching[2]->rbegin(); match != matching[2]->rend(); ++match) {
          if (OutcomeAt(one, document[1], *match) != Outcome::Miss) continue;
          l2 = std::max(l2, FirstDifferentAfter(one, document[1], *match));
          break;
        }
      }
    }
    const int found = firstAfter(matching[3], l2);
    if (found >= 0) return answer(3, found);
  }
  if (level != nullptr) *level = 0;
  return 0;
}

void ContactIndex::AddPosition(int position) {
  for (int level = 1; level <= kLevels; ++level) Enter(*levels_[static_cast<size_t>(level)], position);
}

void ContactIndex::NoteAdded(int32_t row) {
  if (!usable_) return;
  const int position = static_cast<int>(ids_.size());
  if (host_.RowIdAt(table_, position) != row) return;  // not put last: InStep fails from now on
  if (row == 0 || row == -1 || !positions_.emplace(row, position).second) {
    usable_ = false;
    return;
  }
  ids_.push_back(row);
  for (size_t slot = 0; slot < keys_.size(); ++slot) values_.push_back(ReadValue(row, static_cast<int>(slot)));
  AddPosition(position);
}

void ContactIndex::NoteUpdated(int32_t row, const RowValues& values) {
  if (!usable_) return;
  const auto found = positions_.find(row);
  if (found == positions_.end()) return;
  const int position = found->second;
  std::vector<std::pair<int, std::string>> changes;
  bool changedLevel[kLevels + 1] = {};
  for (size_t slot = 0; slot < keys_.size(); ++slot) {
    if (values.find(keys_[slot].first) == values.end()) continue;
    std::string now = ReadValue(row, static_cast<int>(slot));
    if (now == Value(position, static_cast<int>(slot))) continue;
    changedLevel[keys_[slot].second] = true;
    changes.emplace_back(static_cast<int>(slot), std::move(now));
  }
  if (changes.empty()) return;
  for (int level = 1; level <= kLevels; ++level) {
    if (changedLevel[level]) Leave(*levels_[static_cast<size_t>(level)], position);
  }
  for (auto& change : changes) {
    values_[static_cast<size_t>(position) * keys_.size() + static_cast<size_t>(change.first)] =
        std::move(change.second);
  }
  for (int level = 1; level <= kLevels; ++level) {
    if (changedLevel[level]) Enter(*levels_[static_cast<size_t>(level)], position);
  }
}

}  // namespace wendax
