// What an import does to a profile's table, told contact by contact (or, for
// the settings, value by value): worked out by comparing the table before and
// after the import, and written as text or as JSON.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "exchange/table_kinds.h"
#include "import/row_import.h"
#include "profile/table_snapshot.h"

namespace wendax {

// One cell that the import changes (for an added contact: one it sets).
struct ValueChange {
  TableSnapshot::Column column;
  std::string before;  // as CellBytes gives it; empty for an added contact
  std::string after;
};

enum class ContactDecision {
  Updated,    // matched an existing contact and changes some of its values
  Unchanged,  // matched an existing contact and changes none
  Added,      // matched none and became a new contact
  NotAdded,   // matched none and could not be added
  NotApplied, // held back: it could be any of several contacts (candidates)
};

// What the import does with one contact (row element) of the document.
struct ContactOutcome {
  int element = 0;      // its place among the document's row elements, from 1
  int32_t rowId = -1;   // the contact's row id without the flag; -1 when not added
  int keyLevel = 0;     // the key level it matched on; 0 for none
  bool byRowId = false; // it went to the contact its id names, not by its keys
  std::vector<int32_t> candidates;  // NotApplied: the contacts it could be (row ids without the flag)
  ContactDecision decision = ContactDecision::NotAdded;
  std::string name;     // display name, else user id (Windows-1250); may be empty
  // The cells it changes (added: the ones it sets) and, added, the key
  // columns' values: see ChangesOf and KeysOf, which make them from the
  // report's rows where the outcome names them (afterRow), so that a report
  // of many contacts holds no copy of their values.
  std::vector<ValueChange> changes;
  std::vector<ValueChange> keys;
  // Its row in the report's `after` and, for an existing contact, in its
  // `before` (npos for none), when the report has the values.
  size_t afterRow = std::string::npos;
  size_t beforeRow = std::string::npos;
};

struct ImportReport {
  std::string document;   // as the user named it
  std::string tablePath;  // the profile's table file
  // The table's kind: a keyed one (contacts) is told row element by row
  // element, a one-row one (settings) value by value, in the kind's words.
  const TableKind* kind = nullptr;
  bool dryRun = false;
  std::vector<ContactOutcome> outcomes;  // contacts, in the document's order
  std::vector<ValueChange> settings;     // settings: the values that change
  int updated = 0, unchanged = 0, added = 0, notAdded = 0, notApplied = 0;
  // The contacts of the table that no row element of the document went to
  // (the import deletes none of them); -1 when not counted.
  int32_t notInFile = -1;
  // Contacts that the document gives one key: each group of its row
  // elements that went to one contact, in the document's order.
  struct RepeatedKey {
    std::vector<int> elements;  // from 1
    int32_t rowId = -1;
    std::vector<ValueChange> key;  // the key columns of the level matched, with their values (after)
  };
  std::vector<RepeatedKey> repeatedKeys;
  // The document's columns that the table lacks, left out (Windows-1250).
  std::vector<std::string> leftOut;
  bool changed = false;        // the table differs from before
  std::string scrambledNames;  // scrambled columns with a changed cell, ", " separated
  // The rows compared (see BuildImportReport), kept for the values the
  // report tells.
  TableSnapshot before, after;
};

// The cells the import changes in the contact of outcome (an outcome of
// report), with their values where the report has them.
std::vector<ValueChange> ChangesOf(const ImportReport& report, const ContactOutcome& outcome);
// The key columns' values of an added contact, where the report has them.
std::vector<ValueChange> KeysOf(const ImportReport& report, const ContactOutcome& outcome);

// The report of an import from the table before and after it. matches are
// the import's own account of its contacts (ImportResult::contacts: the row
// written, -1 for a contact that could not be added, the key level each
// matched on and the values it wrote), in the document's order; not looked
// at for a one-row kind (settings). Where several row elements go to one row, each tells
// its own step: the first old -> its value, the next that value -> its own,
// and the group is listed in repeatedKeys.
// before and after may leave out rows that are the same in both (see
// RowsBefore). Without values (a report that is not shown), a contact's
// changes hold only its scrambled columns, without their values, and it gets
// no name and keys; the totals, `changed` and `scrambledNames` are the same.
// The report keeps before and after.
ImportReport BuildImportReport(TableSnapshot before, TableSnapshot after, const TableKind& kind,
                               const std::vector<ContactMatch>& matches, bool withValues = true);

// The contacts (row ids without the flag) that several row elements of
// matches went to: the report tells each of their steps from their whole
// rows.
std::unordered_set<int32_t> ContactsOfSeveralRows(const std::vector<ContactMatch>& matches);

// How much of a report to write.
enum class ReportDetail {
  Summary,  // the totals
  Changes,  // and every contact that changes, with its changes shortened
  All,      // and the unchanged contacts too, with whole values
};

// The totals of the report: "1 updated, 29 unchanged, 1 added" (a keyed
// table), "3 values change" (a one-row one).
std::string ImportTotals(const ImportReport& report);

// Writes the report as text (UTF-8); scrambled values are never shown.
void WriteImportReport(std::ostream& out, const ImportReport& report, ReportDetail detail);

// Writes the report as JSON: document, file, table, dry run, totals, and
// (unless only the summary is asked for) every contact's decision and
// changes, or the settings' changes; `saved` and `backup` tell what was
// written (backup empty when nothing was). Scrambled values are never shown.
void WriteImportJson(std::ostream& out, const ImportReport& report, bool summary, bool saved,
                     const std::string& backup);

}  // namespace wendax
