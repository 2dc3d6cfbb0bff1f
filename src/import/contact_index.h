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

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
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

  const std::string& Value(int position, int slot) const {
    return values_[static_cast<size_t>(position) * keys_.size() + static_cast<size_t>(slot)];
  }
  std::string ReadValue(int32_t row, int slot) const;
  void AddPosition(int position);
  bool RowTuple(const Level& level, int position, std::string& tuple) const;
  void Enter(Level& level, int position);
  void Leave(Level& level, int position);
  void EnterGroups(Level& level, int position) const;
  void LeaveGroups(Level& level, int position) const;
  void MakeGroups(Level& level) const;
  Outcome OutcomeAt(const Level& level, const std::vector<const std::string*>& document, int position) const;
  template <typename Visit>
  void ForEachGroup(const Level& level, const std::vector<const std::string*>& document, Visit visit) const;
  int LastDifferent(Level& level, const std::vector<const std::string*>& document) const;
  int FirstDifferentAfter(Level& level, const std::vector<const std::string*>& document, int after) const;

  HostControl& host_;
  int32_t table_;
  int rowsLookedAt_;
  bool usable_ = true;
  std::vector<std::pair<int32_t, int>> keys_;  // (column id, level) in map order
  std::vector<std::unique_ptr<Level>> levels_;  // levels 1..3 (index 0 unused)
  std::vector<int32_t> ids_;                    // row id by position
  std::vector<std::string> values_;             // key values by position, then key slot
  std::unordered_map<int32_t, int> positions_;  // position by row id
};

}  // namespace wendax
