#include "import/contact_index.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <unordered_map>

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
void AppendTuple(std::string& tuple, const char* value) {
  tuple += value;
  tuple += '\0';
}

void AppendTuple(std::string& tuple, const std::string& value) {
  tuple += value;
  tuple += '\0';
}

// The hash of a tuple is built value by value, each value's bytes followed by
// a zero byte, the same for the host's values and the document's.
constexpr uint32_t kHashStart = 2166136261u;
constexpr uint32_t kHashFactor = 16777619u;

uint32_t HashValue(uint32_t hash, const char* text) {
  for (; *text != '\0'; ++text) hash = (hash ^ static_cast<unsigned char>(*text)) * kHashFactor;
  return hash * kHashFactor;
}

uint32_t HashValue(uint32_t hash, const std::string& text) {
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * kHashFactor;
  return hash * kHashFactor;
}

// Spreads every bit of a hash over the low bits a table looks at.
uint32_t Spread(uint32_t hash) {
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  hash *= 0xc2b2ae35u;
  hash ^= hash >> 16;
  return hash;
}

uint32_t IdHash(int32_t id) { return Spread(static_cast<uint32_t>(id)); }

bool Same(const char* one, const char* other) { return std::strcmp(one, other) == 0; }

// The rows of one tuple, in host order.
struct Rows {
  const int32_t* begin = nullptr;
  const int32_t* end = nullptr;
  int32_t Front() const { return *begin; }
  int32_t Back() const { return *(end - 1); }
  // The first row behind a position, or -1.
  int32_t FirstAfter(int after) const {
    const int32_t* found = std::upper_bound(begin, end, after);
    return found != end ? *found : -1;
  }
};

}  // namespace

void ContactIndex::PositionTable::Reserve(size_t entries) {
  size_t capacity = 16;
  while (capacity < 2 * entries) capacity *= 2;
  if (capacity > slots_.size()) Rehash(capacity);
}

template <typename Equal>
ContactIndex::PositionTable::Slot* ContactIndex::PositionTable::Find(uint32_t hash, Equal same) {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.value == kFree) return nullptr;
    if (slot.hash == hash && same(slot.value)) return &slot;
  }
}

void ContactIndex::PositionTable::Insert(uint32_t hash, int32_t value) {
  // At most half full: short runs of taken slots.
  if (2 * (size_ + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].value != kFree) i = (i + 1) & mask;
  slots_[i] = {hash, value};
  ++size_;
}

void ContactIndex::PositionTable::Erase(Slot* slot) {
  const size_t mask = slots_.size() - 1;
  size_t hole = static_cast<size_t>(slot - slots_.data());
  // The entries behind the hole, up to a free slot, move into it when the
  // hole lies between their home slot and where they stand.
  for (size_t i = (hole + 1) & mask; slots_[i].value != kFree; i = (i + 1) & mask) {
    const size_t home = slots_[i].hash & mask;
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      slots_[hole] = slots_[i];
      hole = i;
    }
  }
  slots_[hole].value = kFree;
  --size_;
}

void ContactIndex::PositionTable::Rehash(size_t capacity) {
  std::vector<Slot> old(capacity, Slot{0, kFree});
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.value == kFree) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].value != kFree) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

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
  // the hash of the tuple of those values: an entry is the position of the
  // only row of its tuple, or ~n for the rows of a tuple several rows hold,
  // lists[n], in host order (most tuples are one row's, and need no list).
  PositionTable matches;
  std::vector<std::vector<int32_t>> lists;
  std::vector<int32_t> freeLists;  // lists no tuple uses, to be used again
  // For each key column j of the level: the groups by the tuple of the
  // values before it. Made only when a look at the rows near the end of
  // the host's order did not find a row that differs (see LastDifferent).
  bool grouped = false;
  std::vector<std::unordered_map<std::string, Group>> groups;

  // A row of the entry's tuple.
  int32_t Member(int32_t value) const { return value >= 0 ? value : lists[static_cast<size_t>(~value)].front(); }

  Rows RowsOf(const PositionTable::Slot& entry) const {
    if (entry.value >= 0) return {&entry.value, &entry.value + 1};
    const std::vector<int32_t>& list = lists[static_cast<size_t>(~entry.value)];
    return {list.data(), list.data() + list.size()};
  }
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
  uint32_t empty = 0;
  Store("", empty);  // offset 0

  const int32_t count = host_.RowCount(table_);
  const size_t rows = static_cast<size_t>(std::max(count, 0));
  // Room for the host's rows (a level's tuples, often far fewer, grow
  // their table as they come).
  ids_.reserve(rows);
  offsets_.reserve(rows * keys_.size());
  // The host's rows read first, then indexed: each pass keeps to its own
  // memory.
  for (int32_t i = 0; i < count; ++i) {
    if (!TakeRow(host_.RowIdAt(table_, i), i)) return;
  }
  for (int32_t i = 0; i < count; ++i) AddPosition(i);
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

const char* ContactIndex::ReadValue(int32_t row, int slot) const {
  return HostCellText(host_, table_, row, keys_[static_cast<size_t>(slot)].first);
}

// Copies text into the blocks; false when offsets cannot address it (the
// index then gives way to the walk).
bool ContactIndex::Store(const char* text, uint32_t& offset) {
  if (*text == '\0' && !blocks_.empty()) {
    offset = 0;
    return true;
  }
  const size_t size = std::strlen(text) + 1;
  if (blocks_.empty() || blockUsed_ + size > blockCapacity_) {
    constexpr size_t kFirstBlock = 4096;
    if (blocks_.size() >= (size_t{UINT32_MAX} >> kBlockBits) + 1) return false;
    const size_t grown = blocks_.empty() ? kFirstBlock : std::min(2 * blockCapacity_, kBlockSpan);
    blockCapacity_ = std::max(grown, size);
    blocks_.emplace_back(new char[blockCapacity_]);
    blockUsed_ = 0;
  }
  offset = static_cast<uint32_t>(((blocks_.size() - 1) << kBlockBits) | blockUsed_);
  std::memcpy(blocks_.back().get() + blockUsed_, text, size);
  blockUsed_ += size;
  return true;
}

// The position of the row with id `row`, or -1.
int ContactIndex::PositionOf(int32_t row) {
  if (ascending_) {
    const auto found = std::lower_bound(ids_.begin(), ids_.end(), row);
    return found != ids_.end() && *found == row ? static_cast<int>(found - ids_.begin()) : -1;
  }
  const PositionTable::Slot* found =
      positions_.Find(IdHash(row), [&](int32_t at) { return ids_[static_cast<size_t>(at)] == row; });
  return found != nullptr ? found->value : -1;
}

// Takes the row with id `row` at position (the end of the index), its key
// values read from the host (AddPosition then enters it in the levels);
// false (and the index unusable) when its id cannot stand for it.
bool ContactIndex::TakeRow(int32_t row, int position) {
  if (row == 0 || row == -1) {
    usable_ = false;
    return false;
  }
  if (ascending_ && !ids_.empty() && row <= ids_.back()) {
    // The ids leave ascending order: from now on the table finds them.
    ascending_ = false;
    positions_.Reserve(ids_.capacity());
    for (size_t at = 0; at < ids_.size(); ++at) positions_.Insert(IdHash(ids_[at]), static_cast<int32_t>(at));
  }
  if (!ascending_) {
    if (PositionOf(row) >= 0) {
      usable_ = false;
      return false;
    }
    positions_.Insert(IdHash(row), position);
  }
  ids_.push_back(row);
  for (size_t slot = 0; slot < keys_.size(); ++slot) {
    uint32_t offset = 0;
    if (!Store(ReadValue(row, static_cast<int>(slot)), offset)) {
      usable_ = false;
      return false;
    }
    offsets_.push_back(offset);
  }
  return true;
}

// The hash of the level's values on the row at position; false when one of
// them is not usable (or the level has no key column).
bool ContactIndex::RowHash(const Level& level, int position, uint32_t& hash) const {
  hash = kHashStart;
  for (int slot : level.slots) {
    const char* value = Value(position, slot);
    if (!UsableKeyValue(value)) return false;
    hash = HashValue(hash, value);
  }
  hash = Spread(hash);
  return !level.slots.empty();
}

bool ContactIndex::SameTuple(const Level& level, int position, int other) const {
  for (int slot : level.slots) {
    if (!Same(Value(position, slot), Value(other, slot))) return false;
  }
  return true;
}

// The entry of the rows that share the tuple of the row at position (whose
// hash is given), or null.
ContactIndex::PositionTable::Slot* ContactIndex::FindRows(Level& level, int position, uint32_t hash) const {
  return level.matches.Find(hash, [&](int32_t value) { return SameTuple(level, level.Member(value), position); });
}

void ContactIndex::Enter(Level& level, int position) {
  if (level.grouped) EnterGroups(level, position);
  uint32_t hash = 0;
  if (!RowHash(level, position, hash)) return;
  PositionTable::Slot* entry = FindRows(level, position, hash);
  if (entry == nullptr) {
    level.matches.Insert(hash, position);
    return;
  }
  if (entry->value >= 0) {
    int32_t list = 0;
    if (!level.freeLists.empty()) {
      list = level.freeLists.back();
      level.freeLists.pop_back();
    } else {
      list = static_cast<int32_t>(level.lists.size());
      level.lists.emplace_back();
    }
    level.lists[static_cast<size_t>(list)].push_back(entry->value);
    entry->value = ~list;
  }
  std::vector<int32_t>& rows = level.lists[static_cast<size_t>(~entry->value)];
  rows.insert(std::upper_bound(rows.begin(), rows.end(), position), position);
}

void ContactIndex::Leave(Level& level, int position) {
  if (level.grouped) LeaveGroups(level, position);
  uint32_t hash = 0;
  if (!RowHash(level, position, hash)) return;
  PositionTable::Slot* entry = FindRows(level, position, hash);
  if (entry == nullptr) return;
  if (entry->value >= 0) {
    if (entry->value == position) level.matches.Erase(entry);
    return;
  }
  const int32_t list = ~entry->value;
  std::vector<int32_t>& rows = level.lists[static_cast<size_t>(list)];
  const auto at = std::lower_bound(rows.begin(), rows.end(), position);
  if (at != rows.end() && *at == position) rows.erase(at);
  if (rows.size() > 1) return;
  if (rows.empty()) {
    level.matches.Erase(entry);
  } else {
    entry->value = rows.front();
  }
  rows.clear();
  level.freeLists.push_back(list);
}

void ContactIndex::EnterGroups(Level& level, int position) const {
  std::string tuple;
  for (size_t j = 0; j < level.slots.size(); ++j) {
    const int slot = level.slots[j];
    const char* value = Value(position, slot);
    if (!UsableKeyValue(value)) return;
    Group& group = level.groups[j][tuple];
    const auto member = group.members.insert(position).first;
    const bool start = member == group.members.begin() || !Same(Value(*std::prev(member), slot), value);
    if (start) group.starts.insert(position);
    const auto next = std::next(member);
    if (next != group.members.end()) {
      if (!Same(Value(*next, slot), value)) {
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
    const char* value = Value(position, slot);
    if (!UsableKeyValue(value)) return;
    const auto found = level.groups[j].find(tuple);
    if (found == level.groups[j].end()) return;
    Group& group = found->second;
    const auto member = group.members.find(position);
    if (member == group.members.end()) return;
    group.starts.erase(position);
    const auto next = std::next(member);
    if (next != group.members.end()) {
      const bool start = member == group.members.begin() ||
                         !Same(Value(*std::prev(member), slot), Value(*next, slot));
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

ContactIndex::Outcome ContactIndex::OutcomeAt(const Level& level, DocumentValues document,
                                              int position) const {
  for (int slot : level.slots) {
    const std::string* value = document[slot];
    const char* hostValue = Value(position, slot);
    if (value == nullptr || !UsableKeyValue(value->c_str()) || !UsableKeyValue(hostValue)) {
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
void ContactIndex::ForEachGroup(const Level& level, DocumentValues document,
                                Visit visit) const {
  std::string tuple;
  for (size_t j = 0; j < level.slots.size(); ++j) {
    const std::string* value = document[level.slots[j]];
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
int ContactIndex::LastDifferent(Level& level, DocumentValues document) const {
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
int ContactIndex::FirstDifferentAfter(Level& level, DocumentValues document,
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
  // The document's values by key slot (null: none); a few key columns are
  // the rule and need no allocation.
  constexpr size_t kInline = 8;
  const std::string* inlineValues[kInline];
  std::vector<const std::string*> moreValues;
  const std::string** document = inlineValues;
  if (keys_.size() > kInline) {
    moreValues.resize(keys_.size());
    document = moreValues.data();
  }
  for (size_t slot = 0; slot < keys_.size(); ++slot) {
    const auto value = values.find(keys_[slot].first);
    document[slot] = value != values.end() ? &value->second : nullptr;
  }
  // Per level: the rows that match the document in every key column.
  Rows matching[kLevels + 1];
  for (int k = 1; k <= kLevels; ++k) {
    Level& keyLevel = *levels_[static_cast<size_t>(k)];
    if (keyLevel.slots.empty()) continue;
    uint32_t hash = kHashStart;
    bool complete = true;
    for (int slot : keyLevel.slots) {
      const std::string* text = document[slot];
      if (text == nullptr || !UsableKeyValue(text->c_str())) {
        complete = false;
        break;
      }
      hash = HashValue(hash, *text);
    }
    if (!complete) continue;
    const PositionTable::Slot* found = keyLevel.matches.Find(Spread(hash), [&](int32_t value) {
      const int32_t member = keyLevel.Member(value);
      for (int slot : keyLevel.slots) {
        if (*document[slot] != Value(member, slot)) return false;
      }
      return true;
    });
    if (found != nullptr) matching[k] = keyLevel.RowsOf(*found);
  }
  const auto answer = [&](int k, int position) {
    if (level != nullptr) *level = k;
    return ids_[static_cast<size_t>(position)];
  };
  Level& one = *levels_[1];
  Level& two = *levels_[2];
  const int last = static_cast<int>(ids_.size()) - 1;

  if (matching[1].begin != nullptr) return answer(1, matching[1].Front());
  const int l1 = one.slots.empty() ? last : LastDifferent(one, document);
  if (matching[2].begin != nullptr) {
    const int found = matching[2].FirstAfter(l1);
    if (found >= 0) return answer(2, found);
  }
  if (matching[3].begin != nullptr && !two.slots.empty()) {
    int l2 = LastDifferent(two, document);
    if (matching[2].begin != nullptr) {
      l2 = std::max(l2, matching[2].Back());
      if (!one.slots.empty()) {
        // The end of the latest level-2 match held across rows: the first
        // row behind it on which level 1 differs.
        for (const int32_t* match = matching[2].end; match != matching[2].begin;) {
          --match;
          if (OutcomeAt(one, document, *match) != Outcome::Miss) continue;
          l2 = std::max(l2, FirstDifferentAfter(one, document, *match));
          break;
        }
      }
    }
    const int found = matching[3].FirstAfter(l2);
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
  if (TakeRow(row, position)) AddPosition(position);
}

void ContactIndex::NoteUpdated(int32_t row, const RowValues& values) {
  if (!usable_) return;
  const int position = PositionOf(row);
  if (position < 0) return;
  std::vector<std::pair<size_t, uint32_t>> changes;  // (key slot, offset of the new value)
  bool changedLevel[kLevels + 1] = {};
  for (size_t slot = 0; slot < keys_.size(); ++slot) {
    if (values.find(keys_[slot].first) == values.end()) continue;
    const char* now = ReadValue(row, static_cast<int>(slot));
    if (Same(now, Value(position, static_cast<int>(slot)))) continue;
    uint32_t offset = 0;
    if (!Store(now, offset)) {
      usable_ = false;
      return;
    }
    changedLevel[keys_[slot].second] = true;
    changes.emplace_back(slot, offset);
  }
  if (changes.empty()) return;
  for (int level = 1; level <= kLevels; ++level) {
    if (changedLevel[level]) Leave(*levels_[static_cast<size_t>(level)], position);
  }
  for (const auto& change : changes) {
    offsets_[static_cast<size_t>(position) * keys_.size() + change.first] = change.second;
  }
  for (int level = 1; level <= kLevels; ++level) {
    if (changedLevel[level]) Enter(*levels_[static_cast<size_t>(level)], position);
  }
}

}  // namespace wendax
