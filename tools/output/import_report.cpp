/*
 * Compares a table snapshot from before an import with one from after it, and writes the
 * differences as text or JSON. BuildImportReport takes over both snapshots and makes one outcome
 * per row element; with values, an outcome mostly holds positions in those snapshots, and
 * ChangesOf and KeysOf make the values again on request. TellSteps then reworks outcomes that
 * share a row, which would otherwise all tell the same whole-row difference. ForEachChange is the
 * comparison under both the counts and the output. Fields that BuildImportReport leaves at their
 * defaults, such as document, tablePath and dryRun, have to be set before writing.
 */
#include "output/import_report.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "exchange/table_kinds.h"
#include "output/cell_format.h"
#include "output/json_output.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

// The position of every row of snapshot by its id.
std::unordered_map<int32_t, size_t> Positions(const TableSnapshot& snapshot) {
  // An id that occurs twice keeps the position of its first row, since emplace does not overwrite.
  // The positions are indexes into snapshot.rows and hold only while the rows keep their order.
  std::unordered_map<int32_t, size_t> positions;
  positions.reserve(snapshot.rows.size());
  for (size_t i = 0; i < snapshot.rows.size(); ++i) positions.emplace(snapshot.rows[i].id, i);
  return positions;
}

// The cell of column id in row (a row of snapshot), or null.
const std::string* Cell(const TableSnapshot& snapshot, const TableSnapshot::Row& row, int32_t id) {
  // The pointer leads into the snapshot and is good only while its rows stay in place. A row may
  // have fewer cells than the snapshot has columns; a column past the row's end answers null, just
  // as an unknown id does.
  const int32_t index = snapshot.ColumnIndex(id);
  return index >= 0 && static_cast<size_t>(index) < row.cells.size() ? &row.cells[static_cast<size_t>(index)]
                                                                     : nullptr;
}

// Visits the stored cells of row (a row of after) that differ from those of
// old (a row of before; null for a new row, whose cells are compared with
// empty ones): visit(column, old value, new value). Answers how many differ.
template <typename Visit>
size_t ForEachChange(const TableSnapshot& before, const TableSnapshot::Row* old, const TableSnapshot& after,
                     const TableSnapshot::Row& row, Visit visit) {
  // oldValue below is a reference, so the empty value used for a missing cell needs storage that
  // outlasts the loop pass.
  static const std::string kEmpty;
  size_t count = 0;
  // The columns of after lead and the old cell is found by column id, so the two snapshots may
  // order their columns differently. A column that only before has is not visited.
  for (size_t i = 0; i < after.columns.size() && i < row.cells.size(); ++i) {
    const TableSnapshot::Column& column = after.columns[i];
    if ((column.type & COLF_NOT_STORED) != 0) continue;
    const std::string* previous = old != nullptr ? Cell(before, *old, column.id) : nullptr;
    const std::string& oldValue = previous != nullptr ? *previous : kEmpty;
    // A missing old cell equals an empty one, so the empty cells of a new row are not changes. A
    // new row with the stored cells "Ala", "" and "5" gives two visits and the answer 2.
    if (oldValue == row.cells[i]) continue;
    ++count;
    // The column passed on is the element of after.columns itself, not a copy; WriteImportJson
    // works out the column's index from its address.
    visit(column, oldValue, row.cells[i]);
  }
  return count;
}

// The changes of row as ForEachChange finds them, added to changes; answers
// how many differ. Without values only the scrambled ones are listed,
// without their values.
size_t Changes(const TableSnapshot& before, const TableSnapshot::Row* old, const TableSnapshot& after,
               const TableSnapshot::Row& row, bool withValues, std::vector<ValueChange>& changes) {
  return ForEachChange(before, old, after, row,
                       [&](const TableSnapshot::Column& column, const std::string& oldValue, const std::string& value) {
                         // withValues decides only what is listed. The answer counts each
                         // differing stored cell either way, so the choice between updated and
                         // unchanged does not depend on it.
                         if (withValues) {
                           changes.push_back({column, oldValue, value});
                         } else if ((column.type & COLF_SCRAMBLED) != 0) {
                           changes.push_back({column, std::string(), std::string()});
                         }
                       });
}

bool IsScrambled(const ValueChange& change) { return (change.column.type & COLF_SCRAMBLED) != 0; }

// Two columns can share a label, for instance when they have the same name, so columns are looked
// up by id and the label is for showing.
std::string Label(const TableSnapshot::Column& column) { return ColumnLabel(column.name, column.id); }

// Adds column, when scrambled, to the report's names, once (seen: the ids
// named so far).
void NoteScrambled(ImportReport& report, std::vector<int32_t>& seen, const TableSnapshot::Column& column) {
  // The check goes by id, so two scrambled columns with the same label are both named, while one
  // column that changes in many contacts is named once.
  if ((column.type & COLF_SCRAMBLED) == 0 || std::find(seen.begin(), seen.end(), column.id) != seen.end()) return;
  seen.push_back(column.id);
  if (!report.scrambledNames.empty()) report.scrambledNames += ", ";
  report.scrambledNames += Label(column);
}

// The same for the scrambled columns among changes.
void NoteScrambled(ImportReport& report, std::vector<int32_t>& seen, const std::vector<ValueChange>& changes) {
  for (const ValueChange& change : changes) NoteScrambled(report, seen, change.column);
}

// "Label: old -> new", or for a scrambled column that its value changes.
void WriteChange(std::ostream& out, const char* indent, const ValueChange& change, size_t limit) {
  out << indent << Label(change.column) << ": ";
  // Decided before ChangeForTerminal is called, so that neither value gets into the formatted
  // text.
  if (IsScrambled(change)) {
    out << Tr("(scrambled value changes)") << '\n';
    return;
  }
  const auto shown = ChangeForTerminal(change.column.type, change.before, change.after, limit);
  out << shown.first << " -> " << shown.second << '\n';
}

// "Label: value" for the key columns of an added contact, on one line.
void WriteKeys(std::ostream& out, const std::vector<ValueChange>& keys, size_t limit) {
  out << "      ";
  for (size_t i = 0; i < keys.size(); ++i) {
    const ValueChange& key = keys[i];
    // An added contact has no old value to set against the key, so the value is given as both
    // sides and only the second text is used. The key then gets the same quoting and length limit
    // as a change.
    out << (i > 0 ? ", " : "") << Label(key.column) << ": "
        << ChangeForTerminal(key.column.type, key.after, key.after, limit).second;
  }
  out << '\n';
}

// The words for a missing name stay without quotes, which tells them apart from a contact whose
// name is literally "(no name)".
std::string ContactName(const ContactOutcome& outcome) {
  return outcome.name.empty() ? Tr("(no name)") : QuotedText(outcome.name);
}

// These words go into the JSON without Tr, so they do not vary with the language of the terminal.
// The default stands for NotAdded, but a decision added to the enum later would also come out as
// "not added" until it gets its own case.
const char* DecisionName(ContactDecision decision) {
  switch (decision) {
    case ContactDecision::Updated: return "updated";
    case ContactDecision::Unchanged: return "unchanged";
    case ContactDecision::Added: return "added";
    case ContactDecision::NotApplied: return "not applied";
    default: return "not added";
  }
}

// The changes as a list of objects: column, its id, and the old and new
// values (a scrambled one only says so).
// One change as JSON: its column (label), and its values unless the column
// is scrambled.
void WriteChangeJson(JsonWriter& json, std::string_view label, const TableSnapshot::Column& column,
                     const std::string& before, const std::string& after, bool added) {
  json.BeginObject();
  json.Key("column").Text(label);
  json.Key("columnId").Number(column.id);
  if ((column.type & COLF_SCRAMBLED) != 0) {
    json.Key("scrambled").Bool(true);
  } else {
    json.Key("old");
    // null says that there was no contact before. For an existing contact the old value goes
    // through Cell even when it is empty, so the two cases are kept apart.
    if (added) {
      json.Null();
    } else {
      json.Cell(column.type, before);
    }
    json.Key("new").Cell(column.type, after);
  }
  json.End();
}

void WriteChangesJson(JsonWriter& json, const std::vector<ValueChange>& changes, bool added) {
  json.BeginArray();
  for (const ValueChange& change : changes) {
    WriteChangeJson(json, Label(change.column), change.column, change.before, change.after, added);
  }
  json.End();
}

// The contacts that several row elements went to: each element's changes
// become its own step (the cells it wrote, from what the contact held just
// before it to its own value), and the group is noted with its key.
void TellSteps(ImportReport& report, const TableSnapshot& before, const TableSnapshot& after,
               const std::vector<ContactMatch>& matches) {
  // The map has no order of its own, so order keeps the rows as their first elements come.
  // Outcomes with the row ids 7, 9, 7 give the order 7, 9, and row 7 gets the element indexes 0
  // and 2.
  std::unordered_map<int32_t, std::vector<size_t>> elementsOf;
  std::vector<int32_t> order;
  // Outcome i and match i belong to the same row element, because BuildImportReport pushes exactly
  // one outcome for each match.
  for (size_t i = 0; i < report.outcomes.size() && i < matches.size(); ++i) {
    const int32_t row = report.outcomes[i].rowId;
    // Elements held back and elements not added all have -1 here. They went to no row, and without
    // this test they would be grouped as if they shared one.
    if (row == -1) continue;
    auto& elements = elementsOf[row];
    if (elements.empty()) order.push_back(row);
    elements.push_back(i);
  }
  for (int32_t row : order) {
    const std::vector<size_t>& elements = elementsOf[row];
    // A row with a single element keeps the outcome it has: the whole-row comparison already tells
    // that one step.
    if (elements.size() < 2) continue;
    const int32_t oldPosition = before.RowPosition(row);
    const int32_t position = after.RowPosition(row);
    // What the contact holds, by column id, as the steps go on.
    std::unordered_map<int32_t, std::string> holds;
    // A contact that is not in before leaves holds empty, so its first step starts from empty
    // values.
    if (oldPosition >= 0) {
      const TableSnapshot::Row& old = before.rows[static_cast<size_t>(oldPosition)];
      for (size_t c = 0; c < before.columns.size() && c < old.cells.size(); ++c) {
        holds[before.columns[c].id] = old.cells[c];
      }
    }
    for (size_t step = 0; step < elements.size(); ++step) {
      ContactOutcome& outcome = report.outcomes[elements[step]];
      const bool last = step + 1 == elements.size();
      // Each step tells its own changes, held in the outcome.
      outcome.keys = KeysOf(report, outcome);
      // Has to come after KeysOf, which needs afterRow to find the key values in the report's
      // rows. Once afterRow is npos, ChangesOf and KeysOf answer with the lists held in the
      // outcome, and for these contacts that is the step and not the whole-row difference.
      outcome.afterRow = outcome.beforeRow = std::string::npos;
      outcome.changes.clear();
      // Only the columns this element wrote are gone through; cells that another element of the
      // group wrote belong to that element's step.
      for (const auto& written : matches[elements[step]].Values()) {
        const int32_t index = after.ColumnIndex(written.first);
        if (index < 0) continue;
        const TableSnapshot::Column& column = after.columns[static_cast<size_t>(index)];
        if ((column.type & COLF_NOT_STORED) != 0) continue;
        // The last step's value is the one stored; the earlier ones as written.
        std::string value = written.second;
        if (last && position >= 0) value = after.rows[static_cast<size_t>(position)].cells[static_cast<size_t>(index)];
        // A column not met before starts as an empty string. If a cell holds A and two elements
        // write B and then A, the steps are A -> B and B -> A, although before and after agree on
        // that cell.
        std::string& held = holds[written.first];
        if (held != value) outcome.changes.push_back({column, held, value});
        held = value;
      }
      // The decision was made from the whole row and may not fit the single step. When two
      // elements both write B over A, both were counted as updated; the second step changes
      // nothing, so updated goes from 2 to 1 and unchanged from 0 to 1. In the case A, B, A both
      // move the other way, from unchanged to updated. Added contacts keep their decision.
      if (outcome.decision == ContactDecision::Updated || outcome.decision == ContactDecision::Unchanged) {
        const bool changes = !outcome.changes.empty();
        if (changes != (outcome.decision == ContactDecision::Updated)) {
          // One counter goes down as the other goes up, so the totals still add up to the number
          // of outcomes.
          --(changes ? report.unchanged : report.updated);
          ++(changes ? report.updated : report.unchanged);
          outcome.decision = changes ? ContactDecision::Updated : ContactDecision::Unchanged;
        }
      }
    }
    ImportReport::RepeatedKey repeated;
    repeated.rowId = row;
    for (size_t element : elements) repeated.elements.push_back(report.outcomes[element].element);
    // Rows that went by their id share their identity, the first level.
    const ContactOutcome& last = report.outcomes[elements.back()];
    const int level = last.byRowId ? 1 : last.keyLevel;
    // The key values are read from after, where the whole group has left its mark. Without a row
    // there the group is still listed, with an empty key.
    if (position >= 0) {
      const TableSnapshot::Row& now = after.rows[static_cast<size_t>(position)];
      for (const KeyColumn& key : report.kind->keyColumns) {
        // Only the columns of one level are taken, that of the group's last element, since the
        // group shares the key it was matched on and need not agree on the other levels.
        if (key.level != level) continue;
        const int32_t index = after.ColumnIndex(key.id);
        if (index < 0 || static_cast<size_t>(index) >= now.cells.size()) continue;
        repeated.key.push_back({after.columns[static_cast<size_t>(index)], "", now.cells[static_cast<size_t>(index)]});
      }
    }
    report.repeatedKeys.push_back(std::move(repeated));
  }
}

// "Net 1, UID 104235": the key a repeated group shares.
std::string KeyText(const ImportReport::RepeatedKey& repeated) {
  // The values are shortened to kShownValueLength even in a report with full detail; the warning
  // is meant to stay one sentence.
  std::string text;
  for (const ValueChange& key : repeated.key) {
    if (!text.empty()) text += ", ";
    text += Label(key.column) + " " + ChangeForTerminal(key.column.type, key.after, key.after, kShownValueLength).second;
  }
  return text;
}

// Joins numbers as a sentence does: 2, 5, 9 gives "2, 5 and 9" in English, 2, 5 gives "2 and 5",
// and a single number stands alone because the first place is tested before the last.
// WriteHeldBack uses it for row ids as well.
std::string ElementList(const std::vector<int>& elements) {
  std::string text;
  for (size_t i = 0; i < elements.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == elements.size() ? Tr(" and ") : ", ") + std::to_string(elements[i]);
  }
  return text;
}

// "  "Ala Nowak" (contact 3 of the document): ", before what happens to it.
std::string Who(const TableKind& kind, const ContactOutcome& outcome) {
  return "  " + Fill(Tr("{1} ({2} {3} of the document): "),
                     {ContactName(outcome), Tr(kind.rowWord), std::to_string(outcome.element)});
}

// Expects an outcome decided as NotApplied, as candidates is filled only for those. The numbers
// listed are row ids of the table, not places in the document.
void WriteHeldBack(std::ostream& out, const std::string& who, const ContactOutcome& outcome) {
  out << who
      << Fill(Tr("not applied: row ids {1} carry that name, and nothing else in it tells which one it is"),
              {ElementList(outcome.candidates)})
      << '\n';
}

// The names are Windows-1250, so QuotedText also brings them to the UTF-8 of the output.
std::string LeftOutText(const std::vector<std::string>& leftOut) {
  std::string text;
  for (const std::string& name : leftOut) text += (text.empty() ? "" : ", ") + QuotedText(name);
  return text;
}

}  // namespace

// The snapshots come by value so that they can be moved in. The report keeps a pointer to kind,
// which therefore has to outlive it; matches is needed only during the call.
ImportReport BuildImportReport(TableSnapshot beforeRows, TableSnapshot afterRows, const TableKind& kind,
                               const std::vector<ContactMatch>& matches, bool withValues) {
  ImportReport report;
  // Moved before anything refers to the rows: the references, positions and row pointers below all
  // have to mean the report's own snapshots.
  report.before = std::move(beforeRows);
  report.after = std::move(afterRows);
  const TableSnapshot& before = report.before;
  const TableSnapshot& after = report.after;
  report.kind = &kind;
  report.changed = before != after;
  std::vector<int32_t> scrambled;
  const auto beforePositions = Positions(before);
  const auto OldRow = [&](int32_t id) -> const TableSnapshot::Row* {
    const auto found = beforePositions.find(id);
    return found != beforePositions.end() ? &before.rows[found->second] : nullptr;
  };

  // A one-row kind lists its values whatever withValues says, and returns with no outcomes and all
  // contact counters at 0.
  if (!kind.Keyed()) {
    for (const TableSnapshot::Row& row : after.rows) Changes(before, OldRow(row.id), after, row, true, report.settings);
    NoteScrambled(report, scrambled, report.settings);
    return report;
  }

  const auto afterPositions = Positions(after);
  report.outcomes.reserve(matches.size());
  for (size_t i = 0; i < matches.size(); ++i) {
    ContactOutcome outcome;
    outcome.element = static_cast<int>(i + 1);
    outcome.keyLevel = matches[i].level;
    outcome.byRowId = matches[i].chosen;
    const int32_t written = matches[i].rowId;
    // Tested before the row id, so a held match counts as not applied whatever rowId it carries.
    // Its outcome keeps rowId -1, and TellSteps passes over it.
    if (matches[i].held) {
      outcome.decision = ContactDecision::NotApplied;
      for (int32_t id : matches[i].Candidates()) outcome.candidates.push_back(id & ~ROWID_FLAG);
      // A held element has no row of its own in the table, so its name comes from the values it
      // brought: the first name column, in the kind's order, that is not empty.
      for (int32_t id : kind.nameColumns) {
        const RowValues& values = matches[i].Values();
        const auto value = values.find(id);
        if (withValues && outcome.name.empty() && value != values.end()) outcome.name = value->second;
      }
      ++report.notApplied;
      report.outcomes.push_back(std::move(outcome));
      continue;
    }
    // -1 has to be caught before the flag is masked off, as clearing a bit would turn it into
    // another number. An id without a row in after also ends as not added, so a caller that leaves
    // out equal rows must still keep those that matches went to.
    const auto found = written == -1 ? afterPositions.end() : afterPositions.find(written & ~ROWID_FLAG);
    if (found == afterPositions.end()) {
      outcome.decision = ContactDecision::NotAdded;
      ++report.notAdded;
      report.outcomes.push_back(std::move(outcome));
      continue;
    }
    const TableSnapshot::Row& row = after.rows[found->second];
    outcome.rowId = row.id;
    // Named by the columns that a person reads best: for a contact the
    // display name, else the user id.
    for (int32_t id : kind.nameColumns) {
      if (!withValues) break;
      const std::string* text = Cell(after, row, id);
      if (outcome.name.empty() && text != nullptr) outcome.name = *text;
    }
    // Decides both the comparison and the count. An element that matched nothing is compared with
    // empty cells, so the cells it sets are told as its changes.
    const bool existing = outcome.keyLevel > 0 || outcome.byRowId;
    const TableSnapshot::Row* old = existing ? OldRow(row.id) : nullptr;
    size_t changed = 0;
    if (withValues) {
      // The values stay in the report's rows; ChangesOf finds them again.
      outcome.afterRow = found->second;
      if (old != nullptr) outcome.beforeRow = static_cast<size_t>(old - before.rows.data());
      // Here the changes are only counted and their scrambled columns noted; outcome.changes stays
      // empty, which saves a copy of the values for each contact.
      changed = ForEachChange(before, old, after, row,
                              [&](const TableSnapshot::Column& column, const std::string&, const std::string&) {
                                NoteScrambled(report, scrambled, column);
                              });
    } else {
      changed = Changes(before, old, after, row, false, outcome.changes);
      NoteScrambled(report, scrambled, outcome.changes);
    }
    // Comes before the test of changed, so a new contact that sets no cells still counts as added
    // and not as unchanged.
    if (!existing) {
      outcome.decision = ContactDecision::Added;
      ++report.added;
    } else if (changed == 0) {
      outcome.decision = ContactDecision::Unchanged;
      ++report.unchanged;
    } else {
      outcome.decision = ContactDecision::Updated;
      ++report.updated;
    }
    report.outcomes.push_back(std::move(outcome));
  }
  // Runs after the loop because it needs the outcomes of all elements of a row together, and
  // corrects counters that have to be complete by then.
  TellSteps(report, before, after, matches);
  return report;
}

// With afterRow set, the comparison is made anew on each call and the answer is a copy; otherwise
// the list held in the outcome is given. The outcome must belong to this report, since its
// positions are not checked against the rows.
std::vector<ValueChange> ChangesOf(const ImportReport& report, const ContactOutcome& outcome) {
  if (outcome.afterRow == std::string::npos) return outcome.changes;
  std::vector<ValueChange> changes;
  const TableSnapshot::Row* old =
      outcome.beforeRow != std::string::npos ? &report.before.rows[outcome.beforeRow] : nullptr;
  Changes(report.before, old, report.after, report.after.rows[outcome.afterRow], true, changes);
  return changes;
}

// Makes the keys from the row only for an added contact; others answer with what they hold. Key
// columns of every level are taken, and those that the table or the row lacks are passed over.
std::vector<ValueChange> KeysOf(const ImportReport& report, const ContactOutcome& outcome) {
  if (outcome.afterRow == std::string::npos || outcome.decision != ContactDecision::Added) return outcome.keys;
  std::vector<ValueChange> keys;
  const TableSnapshot& after = report.after;
  const TableSnapshot::Row& row = after.rows[outcome.afterRow];
  for (const KeyColumn& key : report.kind->keyColumns) {
    const int32_t index = after.ColumnIndex(key.id);
    if (index < 0 || static_cast<size_t>(index) >= row.cells.size()) continue;
    keys.push_back({after.columns[static_cast<size_t>(index)], "", row.cells[static_cast<size_t>(index)]});
  }
  return keys;
}

// The first time an id comes it only enters seen; a repeat fails to insert and puts it in several,
// where further repeats change nothing. Row ids 7, 9, 7 give the set of 7 alone. Elements with -1
// went to no row and do not count as repeats of each other.
std::unordered_set<int32_t> ContactsOfSeveralRows(const std::vector<ContactMatch>& matches) {
  std::unordered_set<int32_t> seen, several;
  for (const ContactMatch& match : matches) {
    if (match.rowId == -1) continue;
    const int32_t id = match.rowId & ~ROWID_FLAG;
    if (!seen.insert(id).second) several.insert(id);
  }
  return several;
}

// Writes the heading, the single contacts or settings, the warnings and the totals, in that order.
// Expects report.kind to be set, which BuildImportReport does.
void WriteImportReport(std::ostream& out, const ImportReport& report, ReportDetail detail) {
  // The largest size_t means that no value is long enough to be shortened.
  const size_t limit = detail == ReportDetail::All ? std::numeric_limits<size_t>::max() : kShownValueLength;
  out << Fill(report.dryRun ? Tr("dry run: import of {1} into {2}") : Tr("import of {1} into {2}"),
              {report.document, report.tablePath})
      << '\n';
  // Written at every level of detail, since the document's data for these columns does not reach
  // the table.
  if (!report.leftOut.empty()) {
    out << "  " << Fill(Tr("columns the table lacks, left out: {1}"), {LeftOutText(report.leftOut)}) << '\n';
  }
  const TableKind& kind = *report.kind;
  if (!kind.Keyed()) {
    if (detail != ReportDetail::Summary) {
      for (const ValueChange& change : report.settings) WriteChange(out, "  ", change, limit);
    }
    out << Fill(Tr("{1}: {2}"), {Tr(kind.label), ImportTotals(report)}) << '\n';
    return;
  }
  if (detail != ReportDetail::Summary) {
    for (const ContactOutcome& outcome : report.outcomes) {
      const std::string who = Who(kind, outcome);
      const std::string id = std::to_string(outcome.rowId);
      const std::string level = std::to_string(outcome.keyLevel);
      switch (outcome.decision) {
        case ContactDecision::Updated:
          out << who
              << (outcome.byRowId
                      ? Fill(Tr("updates row id {1}, matched by its id (the messenger identity agrees)"), {id})
                      : Fill(Tr("updates row id {1}, matched on key level {2}"), {id, level}))
              << '\n';
          // The values are made for one contact at a time and dropped after it, so a long report
          // does not hold them all at once.
          for (const ValueChange& change : ChangesOf(report, outcome)) WriteChange(out, "      ", change, limit);
          break;
        case ContactDecision::Unchanged:
          if (detail == ReportDetail::All) {
            out << who
                << (outcome.byRowId
                        ? Fill(Tr("matches row id {1} by its id (the messenger identity agrees), no change"), {id})
                        : Fill(Tr("matches row id {1} on key level {2}, no change"), {id, level}))
                << '\n';
          }
          break;
        case ContactDecision::Added:
          out << who << Fill(Tr("added as row id {1}"), {id}) << '\n';
          // Full detail lists each cell the new contact sets. The middle level shows only its key
          // columns on one line, enough to tell which contact it is.
          if (detail == ReportDetail::All) {
            for (const ValueChange& change : ChangesOf(report, outcome)) WriteChange(out, "      ", change, limit);
          } else {
            WriteKeys(out, KeysOf(report, outcome), limit);
          }
          break;
        case ContactDecision::NotAdded:
          // Told by its number alone: an outcome that is not added gets no name, so Who would only
          // say that it has none.
          out << "  "
              << Fill(Tr("{1} {2} of the document matches no {1} and could not be added"),
                      {Tr(kind.rowWord), std::to_string(outcome.element)})
              << '\n';
          break;
        case ContactDecision::NotApplied:
          WriteHeldBack(out, who, outcome);
          break;
      }
    }
  } else {
    // Held back whatever the detail: the person is to know before answering.
    for (const ContactOutcome& outcome : report.outcomes) {
      if (outcome.decision != ContactDecision::NotApplied) continue;
      WriteHeldBack(out, Who(kind, outcome), outcome);
    }
  }
  // Outside the tests of detail, so the warning appears in a summary too.
  for (const ImportReport::RepeatedKey& repeated : report.repeatedKeys) {
    out << Fill(Tr("warning: {1} {2} of the document have one key ({3}): each changes row id {4} in turn, the last "
                   "one's values stay"),
                {Tr(kind.label), ElementList(repeated.elements), KeyText(repeated), std::to_string(repeated.rowId)})
        << '\n';
  }
  out << Fill(Tr("{1}: {2}"), {Tr(kind.label), ImportTotals(report)}) << '\n';
  // Both -1, not counted, and 0, none missing, leave the sentence out.
  if (report.notInFile > 0) {
    // Only the contacts are keyed and counted so.
    out << Fill(TrN("{1} contact of the profile is not in the file; an import deletes nothing",
                    "{1} contacts of the profile are not in the file; an import deletes nothing",
                    static_cast<unsigned long long>(report.notInFile)),
                {std::to_string(report.notInFile)})
        << '\n';
  }
}

// For a one-row kind the number is that of the settings listed. For a keyed kind the first three
// counts are written even at 0, while the not added and not applied ones appear only when there
// are some.
std::string ImportTotals(const ImportReport& report) {
  if (!report.kind->Keyed()) {
    const size_t count = report.settings.size();
    return Fill(TrN("{1} value changes", "{1} values change", count), {std::to_string(count)});
  }
  std::string totals = Fill(Tr("{1} updated, {2} unchanged, {3} added"),
                            {std::to_string(report.updated), std::to_string(report.unchanged),
                             std::to_string(report.added)});
  if (report.notAdded > 0) totals += Fill(Tr(", {1} not added"), {std::to_string(report.notAdded)});
  if (report.notApplied > 0) totals += Fill(Tr(", {1} not applied"), {std::to_string(report.notApplied)});
  return totals;
}

// The members come out in the order of the calls, and each Begin needs its End on every path,
// including the early return for settings.
void WriteImportJson(std::ostream& out, const ImportReport& report, bool summary, bool saved,
                     const std::string& backup) {
  // Written as it is made: the contacts one by one, none of them held as
  // JSON beside the report.
  JsonWriter json(out);
  json.BeginObject();
  json.Key("document").Text(report.document);
  json.Key("file").Text(report.tablePath);
  json.Key("table").Text(report.kind->label);
  json.Key("dryRun").Bool(report.dryRun);
  json.Key("saved").Bool(saved);
  json.Key("backup");
  if (backup.empty()) {
    json.Null();
  } else {
    json.Text(backup);
  }
  if (!report.leftOut.empty()) {
    json.Key("leftOutColumns").BeginArray();
    // These names are Windows-1250 like the cells, so they are written as text cells; labels,
    // already UTF-8, go through Text.
    for (const std::string& name : report.leftOut) json.Cell(COL_TEXT, name);
    json.End();
  }
  if (!report.kind->Keyed()) {
    json.Key("totals").Value({{"changes", report.settings.size()}});
    if (!summary) {
      json.Key("changes");
      WriteChangesJson(json, report.settings, false);
    }
    json.End();
    return;
  }
  Json totals = {{"updated", report.updated},
                 {"unchanged", report.unchanged},
                 {"added", report.added},
                 {"notAdded", report.notAdded},
                 {"notApplied", report.notApplied}};
  // Unlike the text report, the JSON keeps a 0: a missing notInFile means that the contacts were
  // not counted.
  if (report.notInFile >= 0) totals["notInFile"] = report.notInFile;
  json.Key("totals").Value(totals);
  if (!summary) {
    // The changes of a contact whose values stay in the report's rows are
    // written from those rows, with the columns' labels made once.
    std::vector<std::string> labels;
    // One label for each column of after, at the same index, which the lookup by column position
    // below relies on.
    for (const TableSnapshot::Column& column : report.after.columns) labels.push_back(Label(column));
    json.Key(report.kind->label).BeginArray();
    for (const ContactOutcome& outcome : report.outcomes) {
      const bool added = outcome.decision == ContactDecision::Added;
      // Both of these decisions leave rowId at -1, which is no row, so the two id members become
      // null.
      const bool found =
          outcome.decision != ContactDecision::NotAdded && outcome.decision != ContactDecision::NotApplied;
      json.BeginObject();
      json.Key("element").Number(outcome.element);
      json.Key("name");
      if (outcome.name.empty()) {
        json.Null();
      } else {
        json.Cell(COL_TEXT, outcome.name);
      }
      json.Key("decision").Text(DecisionName(outcome.decision));
      // The same id in two forms: plain, as the table's rows and the text report have it, and with
      // ROWID_FLAG set.
      for (const auto& [key, id] : {std::make_pair("rowId", outcome.rowId),
                                    std::make_pair("documentRowId", outcome.rowId | ROWID_FLAG)}) {
        json.Key(key);
        if (found) {
          json.Number(id);
        } else {
          json.Null();
        }
      }
      json.Key("keyLevel").Number(outcome.keyLevel);
      json.Key("byRowId").Bool(outcome.byRowId);
      json.Key("added").Bool(added);
      json.Key("changes");
      // The changes are in the outcome itself when it is one step of several on a row, or when the
      // report was built without values. Otherwise they are compared and written straight from the
      // rows, with no list in between.
      if (outcome.afterRow == std::string::npos) {
        WriteChangesJson(json, outcome.changes, added);
      } else {
        json.BeginArray();
        const TableSnapshot::Row* old =
            outcome.beforeRow != std::string::npos ? &report.before.rows[outcome.beforeRow] : nullptr;
        ForEachChange(report.before, old, report.after, report.after.rows[outcome.afterRow],
                      [&](const TableSnapshot::Column& column, const std::string& before, const std::string& after) {
                        // Holds because ForEachChange visits the elements of this very
                        // after.columns; passing it a copy of the columns would make the
                        // subtraction meaningless.
                        const size_t index = static_cast<size_t>(&column - report.after.columns.data());
                        WriteChangeJson(json, labels[index], column, before, after, added);
                      });
        json.End();
      }
      if (outcome.decision == ContactDecision::NotApplied) {
        json.Key("candidates").Value(outcome.candidates);
      }
      if (added) {
        // An object of the keys by label (a label given twice keeps its
        // first place and its last value, as a JSON object does).
        const std::vector<ValueChange> keys = KeysOf(report, outcome);
        // The writer sends each member out at once and cannot take back one already written, so
        // repeated labels have to be found before the object is begun. Each label is compared with
        // those before it, and the first equal pair ends the search.
        bool unique = true;
        for (size_t i = 0; i < keys.size() && unique; ++i) {
          for (size_t j = 0; j < i; ++j) unique = unique && Label(keys[i].column) != Label(keys[j].column);
        }
        if (unique) {
          json.Key("keys").BeginObject();
          for (const ValueChange& key : keys) json.Key(Label(key.column)).Cell(key.column.type, key.after);
          json.End();
        } else {
          // Assigning to a label that is already there replaces its value, so the object is put
          // together in memory and written whole.
          Json object = Json::object();
          for (const ValueChange& key : keys) object[Label(key.column)] = CellJson(key.column.type, key.after);
          json.Key("keys").Value(object);
        }
      }
      json.End();
    }
    json.End();
  }
  // Not tied to summary, so a short report carries the warning as well; with no such group the
  // member is left out instead of being an empty list.
  if (!report.repeatedKeys.empty()) {
    // A warning: several row elements of the document changed one contact.
    Json repeatedKeys = Json::array();
    for (const ImportReport::RepeatedKey& repeated : report.repeatedKeys) {
      Json key = Json::object();
      // As with keys above, a label that occurs twice in the group's key keeps its last value.
      for (const ValueChange& column : repeated.key) key[Label(column.column)] = CellJson(column.column.type, column.after);
      repeatedKeys.push_back({{"elements", repeated.elements}, {"rowId", repeated.rowId}, {"key", key}});
    }
    json.Key("repeatedKeys").Value(repeatedKeys);
  }
  json.End();
}

}  // namespace wendax
