// The host's contacts by the values of their key columns, for matching many
// document contacts without walking every host row for each of them.
//
// The index reads the host's contacts once (RowCount, then RowIdAt and
// GetValue of every key column for each row) and answers, from memory, the
// row and key level that FindContactRow's walk over the host's rows would
// answer for the same host, including everything in it that depends on the
// host's order. It is kept true as an import adds contacts and changes their
// values: the import tells it which row it wrote, and the index reads that
// row's key values again (a constant number of host reads per contact).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exchange/column_map.h"
#include "import/row_import.h"

namespace wendax {

class ContactIndex {
 public:
  // How many host rows, counted from the end of the host's order, a search
  // for a differing row looks at one by one before it turns to the groups of
  // rows it then makes (usually the last row differs).
  static constexpr int kRowsLookedAt = 32;

  // Reads the contacts of `table` from host and indexes them by the key
  // columns of map as they stand now; later reads go to the same host, which
  // must outlive the index. rowsLookedAt: see kRowsLookedAt.
  ContactIndex(HostControl& host, int32_t table, const ColumnMap& map, int rowsLookedAt = kRowsLookedAt);
  ~ContactIndex();
  ContactIndex(const ContactIndex&) = delete;
  ContactIndex& operator=(const ContactIndex&) = delete;

  // False when the host's row ids cannot stand for the walk's candidates
  // (two rows with one id, or an id of 0 or -1): such a host is matched by
  // the walk itself.
  bool Usable() const { return usable_; }

  // Whether map has the key columns (ids, levels, order) the index was made
  // for.
  bool Fits(const ColumnMap& map) const;

  // Asks the host for its row count (one read): false when it is not the
  // number of rows the index holds, so the index no longer describes the host.
  bool InStep() const;

  // The answer of FindContactRow for the same host: the row id the document
  // row designates, or 0; level receives its key level (1 to 3, 0 for none).
  int32_t Find(const RowValues& values, int* level) const;

  // The import added `row` (HM_CONTACT_ADD's answer) and wrote into it: the
  // row is taken at the end of the host's order with its key values read from
  // the host. When the host did not put it last the index falls out of step
  // (InStep then fails) and must be made anew.
  void NoteAdded(int32_t row);

  // The import wrote `values` into the existing contact `row`: the key
  // columns among them are read again from the host.
  void NoteUpdated(int32_t row, const RowValues& values);

 private:
  struct Group;
  struct Level;
  enum class Outcome { Match, Differ, Miss };

  // Values (row positions, or what the owner codes in them) by a 32-bit
  // hash, in one flat block with open addressing: no allocation per entry,
  // and an erased entry closes the gap behind it (no markers left). When
  // two entries stand for the same key is the owner's to say.
  class PositionTable {
   public:
    static constexpr int32_t kFree = INT32_MIN;  // the value of a free slot
    struct Slot {
      uint32_t hash;
      int32_t value;
    };
    // Room for `entries` without growing.
    void Reserve(size_t entries);
    // The slot of the entry with hash for which same(value) holds, or null.
    template <typename Equal>
    Slot* Find(uint32_t hash, Equal same);
    void Insert(uint32_t hash, int32_t value);
    void Erase(Slot* slot);

   private:
    void Rehash(size_t capacity);
    std::vector<Slot> slots_;
    size_t size_ = 0;
  };

  // The document's values of the key columns by key slot (null: none).
  using DocumentValues = const std::string* const*;

  const char* Value(int position, int slot) const {
    const uint32_t at = offsets_[static_cast<size_t>(position) * keys_.size() + static_cast<size_t>(slot)];
    return blocks_[at >> kBlockBits].get() + (at & (kBlockSpan - 1));
  }
  const char* ReadValue(int32_t row, int slot) const;
  bool Store(const char* text, uint32_t& offset);
  int PositionOf(int32_t row);
  bool TakeRow(int32_t row, int position);
  void AddPosition(int position);
  bool RowHash(const Level& level, int position, uint32_t& hash) const;
  bool SameTuple(const Level& level, int position, int other) const;
  PositionTable::Slot* FindRows(Level& level, int position, uint32_t hash) const;
  void Enter(Level& level, int position);
  void Leave(Level& level, int position);
  void EnterGroups(Level& level, int position) const;
  void LeaveGroups(Level& level, int position) const;
  void MakeGroups(Level& level) const;
  Outcome OutcomeAt(const Level& level, DocumentValues document, int position) const;
  template <typename Visit>
  void ForEachGroup(const Level& level, DocumentValues document, Visit visit) const;
  int LastDifferent(Level& level, DocumentValues document) const;
  int FirstDifferentAfter(Level& level, DocumentValues document, int after) const;

  HostControl& host_;
  int32_t table_;
  int rowsLookedAt_;
  bool usable_ = true;
  std::vector<std::pair<int32_t, int>> keys_;  // (column id, level) in map order
  std::vector<std::unique_ptr<Level>> levels_;  // levels 1..3 (index 0 unused)
  std::vector<int32_t> ids_;                    // row id by position
  // The key values, each ending in a zero byte (no value holds one), one
  // after another in blocks that never move: a value's offset is its
  // block's number times kBlockSpan plus its place in the block. Offset 0
  // holds the empty value. A block holds up to kBlockSpan bytes (more only
  // for a longer value of its own); the first ones are smaller, for small
  // hosts. A changed value is stored anew behind the others (an import
  // changes each row at most once per document row).
  static constexpr uint32_t kBlockBits = 20;
  static constexpr size_t kBlockSpan = size_t{1} << kBlockBits;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t blockUsed_ = 0;      // bytes taken in the last block
  size_t blockCapacity_ = 0;  // bytes the last block holds
  std::vector<uint32_t> offsets_;  // offset of each key value by position, then key slot
  // Position by row id: while the ids ascend in host order (as a host that
  // hands out ids one after another keeps them) ids_ is searched in
  // halves; once they do not, this table is made and kept.
  bool ascending_ = true;
  PositionTable positions_;
};

}  // namespace wendax
