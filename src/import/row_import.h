// The row phase of an import: every row element of an exchange document
// becomes one set of values that is written into the host's settings row or
// into the contact it designates by its key columns (a new contact when it
// designates none). Also the resolution of a document column (name and id
// texts) to a column of the host's table, shared with the descriptor phase.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exchange/column_map.h"
#include "exchange/table_kinds.h"
#include "host_interface/host_control.h"

namespace wendax {

class XmlReader;

// The values of one document row by host column id, iterated in ascending
// id. A value is the text handed to the host: it never holds a zero byte.
using RowValues = std::map<int32_t, std::string>;

// What one contact row element of a document came to. An import holds one
// for each row element until its report is made, so what only a few of them
// carry (the candidates and values below) is held apart, where there is any.
struct ContactMatch {
  // The contact the values were written to (its flagged row id): the one
  // matched, or the one added; -1 when none could be added.
  int32_t rowId = -1;
  // The key level (1 to 3) on which it matched an existing contact; 0 when
  // it matched none and was added (or could not be), or when the caller
  // chose the contact.
  int level = 0;
  // The caller chose the existing contact (ContactChoice::Row), not the keys.
  bool chosen = false;
  // The caller held the row element back (ContactChoice::Hold): nothing of
  // it was written, rowId is -1, Values() hold what it carried and
  // Candidates() the contacts the caller could not choose between.
  bool held = false;

  ContactMatch();
  ContactMatch(const ContactMatch& other);
  ContactMatch(ContactMatch&& other) noexcept;
  ContactMatch& operator=(const ContactMatch& other);
  ContactMatch& operator=(ContactMatch&& other) noexcept;
  ~ContactMatch();

  // The contacts a held row element could be (flagged row ids).
  const std::vector<int32_t>& Candidates() const;
  void SetCandidates(std::vector<int32_t> candidates);
  // The values the row element wrote, where several row elements went to
  // this contact (their steps are told one by one); empty for a contact
  // that one row element alone wrote, whose values the table holds.
  const RowValues& Values() const;
  void SetValues(RowValues values);

 private:
  struct Told;
  Told& Own();
  std::unique_ptr<Told> told_;  // null while both are empty
};

// What the caller of the row phase makes of one contact row element once
// its keys were matched: the keys' answer, an existing contact of its own
// choice, a new contact whatever the keys matched, or nothing written at all.
struct ContactChoice {
  enum class Kind { Keys, Row, Add, Hold };
  Kind kind = Kind::Keys;
  int32_t rowId = 0;                // Row: the contact (its flagged row id), one the host has
  std::vector<int32_t> candidates;  // Hold: the contacts it could be (flagged row ids)
};

// Asked for each contact row element, in document order: element (from 0),
// its values, the contact its keys matched (0 for none) and the key level.
using ChooseContact =
    std::function<ContactChoice(size_t element, const RowValues& values, int32_t matched, int level)>;

// What the row phase is told of the document besides its rows.
struct RowReading {
  // Where the rows' content began in the checked document (its offset
  // there), and the first byte of that document that Windows-1250 leaves
  // unassigned (npos for none), so that a cell holding it can be named.
  size_t rowsOffset = 0;
  size_t unassignedByte = std::string::npos;
  int unassignedLine = 0;  // its line
  // Receives the document's columns that the host's table lacks, each once,
  // by name (or "id N"), in the order met; may be null.
  std::vector<std::string>* leftOut = nullptr;
  // Where given, has the last word on each contact row element (see
  // ChooseContact); without it the keys decide alone.
  ChooseContact choose;
};
// One cell of a row element as a source of rows gives it: the texts of its
// column's name and id attributes, its value as text (for an encoded one,
// its base64 text) and, for a value read from the checked document, where
// it lies there (so that a byte the document may not hold is named in it).
struct RowCell {
  std::string name;
  std::string idText;
  std::string text;
  bool encoded = false;
  size_t start = std::string::npos;  // of the value in the checked document; npos when not from it
  size_t end = std::string::npos;
};

// Where the row phase takes its row elements from: the rows section of an
// exchange document (DocumentRowSource), or rows made another way (a card, a
// line of a spreadsheet), one row element after another, each a list of
// cells. The row phase reads every row before it writes any.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Moves to the next row element; false when there is none left.
  virtual bool NextRow() = 0;
  // The next cell of the row element; false at its end.
  virtual bool NextCell(RowCell& cell) = 0;
  // About how many bytes the rows hold, markup and all: the values read
  // never take more.
  virtual size_t Size() const = 0;
  // Every row is read: what they were read from may go.
  virtual void Done() {}
};

// The row elements of an exchange document's rows section, loaded in a
// reader; rowsOffset is where that content began in the checked document.
class DocumentRowSource : public RowSource {
 public:
  DocumentRowSource(XmlReader& rows, size_t rowsOffset);
  ~DocumentRowSource() override;
  bool NextRow() override;
  bool NextCell(RowCell& cell) override;
  size_t Size() const override;
  // The rows' text goes, so that the document and the table are not held
  // twice over.
  void Done() override;

 private:
  XmlReader& rows_;
  size_t rowsOffset_;
  size_t givenBack_ = 0;  // the rows' text before this is given back
  bool inRow_ = false;
  size_t rowOffset_ = 0;
  std::unique_ptr<XmlReader> cells_;
};

// The row elements of a whole document that CheckXml took (so that it is
// well-formed XML), read in place: [rowsStart, rowsEnd) is the content of
// its rows element in document. It reads what DocumentRowSource reads of
// the same content, in one pass and without a copy of a row or cell; the
// offsets of its cells are the document's own.
class CheckedRowSource : public RowSource {
 public:
  CheckedRowSource(XmlReader& document, size_t rowsStart, size_t rowsEnd);
  bool NextRow() override;
  bool NextCell(RowCell& cell) override;
  size_t Size() const override { return end_ - start_; }
  // The document goes, so that it and the table are not held twice over.
  void Done() override;

 private:
  struct Tag;
  // The tag or other markup at at_ (a "<"); at_ moves behind it. False for
  // markup that is no tag (a comment, CDATA section or processing
  // instruction; a CDATA section's inside is appended to text when given).
  bool TakeTag(Tag& tag, std::string* text);
  // Moves at_ behind the closing tag of the element whose opening tag was
  // taken last; appends the element's text to text when given.
  void TakeContent(std::string* text, size_t* contentEnd);

  XmlReader& document_;
  const char* text_;
  size_t start_;
  size_t end_;
  size_t at_;
  size_t giveBackStep_;   // how much of the document goes back at a time
  size_t givenBack_ = 0;  // the document before this is given back
  bool inRow_ = false;    // between a row's opening and closing tags
};

// Whether a key value can take part in matching: neither empty nor "0".
bool UsableKeyValue(const char* text);

// The host's value of one cell as text (GetValue, kind 1); no text counts as
// empty. The pointer is the host's and serves until the next host call.
const char* HostCellText(HostControl& host, int32_t table, int32_t row, int32_t column);

// Ties a document column, given by the texts of its id and name attributes,
// to a column of the host's table (0 settings, 1 contacts).
//
// The name takes precedence: a named column is the host's column of that
// name; a fixed id beside it must agree with it, a dynamic id (0x800000 set)
// is ignored. A nameless column is taken by its fixed id. The column must be
// known to the host (FindEntry is not -1). Answers the map's entry for the
// host id, made on first use (accepted, key 0) and given the document's id
// and name; the entry stays owned by the map. Answers null, changing
// nothing, when the host knows no such column, the id and the name disagree,
// the name's id is exactly 0x800000, or there is neither name nor fixed id.
ColumnInfo* ResolveColumn(HostControl& host, int32_t table, ColumnMap& map, const std::string& idText,
                          const std::string& nameText);

// The contact row id that a document row designates by the key columns of
// map (key levels 1 to 3, 1 the strongest), or 0 for none.
//
// Every host row is examined in the host's order (RowCount asked before
// each), unless no key level has a usable document value in each of its key
// columns: then no level can match and 0 is answered without a host call.
// A level matches a row when each of its key columns holds a usable
// value (neither empty nor "0") on both sides and all are equal byte for
// byte; the first matching row is kept. After each host row on which a level
// stayed comparable (no key column of it lacked a usable value), the
// candidates of the weaker levels are dropped, so a weaker level decides only
// where the stronger one cannot. Reads the host's values with GetValue and
// changes nothing. When matchedLevel is given it receives the key level of
// the answer (1 to 3), or 0 when the answer is 0.
int32_t FindContactRow(HostControl& host, int32_t table, const ColumnMap& map, const RowValues& values,
                       int* matchedLevel = nullptr);

// Writes every row element of `rows` (a reader holding the content of the
// document's rows section) into the host's table: each cell resolved with
// ResolveColumn (cells of unknown or rejected columns are skipped; a cell
// with a non-empty encoded attribute is base64-decoded), then the target row chosen
// by the kind's row model (one row: row 0, as for settings; keyed rows, as
// for contacts: FindContactRow, else the kind's addRowMessage, HM_CONTACT_ADD),
// and the values set with SetValue in ascending column id when FindEntry
// knows the row. Contacts are matched through a ContactIndex made on the
// first contact row that can match (one read of every host contact's key
// values) and kept in step with the contacts the import adds and changes;
// its answers are FindContactRow's. A host whose row ids cannot serve the
// index is matched by FindContactRow itself. For keyed rows the kind's
// rowWrittenMessage (HM_CONTACT_CHANGED) reports each row element,
// with -1 when the contact could not be added; a row element that
// reading.choose holds back is written nowhere and not reported. The map may gain entries for
// columns the descriptor did not list. Values handed to the host stay there;
// nothing is undone. Once every row is read, `rows` is left empty (its
// text goes before the rows are written, so the document and the table
// are not held twice over); without reading.choose, the rows read go in
// turn as they are written, and the values of an element are kept aside
// only where a later element may go to its contact by its keys. Answers,
// for a contacts import, what each contact row element came to, in the
// order of the HM_CONTACT_CHANGED notifications (the row id each of them
// carries); for a settings import nothing.
//
// Before anything is written, every row is read and checked; the first that
// does not fit raises RunFailure (a Windows-1250 text for the plug-in's box
// and the same in English for the tool), with nothing handed to the host:
// a one-row (settings) document that does not hold exactly one row, a row of
// a one-row kind carrying a keyed kind's key columns (cells named as the
// host's contacts columns 0, 1 or 8 that the settings table lacks), a row of
// a keyed kind carrying a column only a one-row kind's table has (a
// settings column in a contacts document); a value of a number column that is
// not a whole number in the column's range (an empty one is no value and
// passes), an encoded cell that is not base64, a cell holding a byte that
// Windows-1250 leaves unassigned (reading.unassignedByte; one outside the
// cells read is refused naming its line). The failure names the row element
// (its place, from 1, and its key values) and the column.
std::vector<ContactMatch> ImportRows(HostControl& host, const TableKind& kind, ColumnMap& map, XmlReader& rows,
                                     const RowReading& reading = RowReading());

// The same for rows from any source (reading.rowsOffset is not looked at:
// each cell tells where it lies); the source is Done once every row is read.
std::vector<ContactMatch> ImportRows(HostControl& host, const TableKind& kind, ColumnMap& map, RowSource& rows,
                                     const RowReading& reading = RowReading());

}  // namespace wendax
