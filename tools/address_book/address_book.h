// Contacts to and from address books: a profile's contacts as vCard cards,
// and cards (vCard) or rows (CSV) as the contacts rows that the import
// reads as it reads those of an exchange document, so matching, reports,
// backups and the lock stay one code path.
//
// What a card carries: FN the display name, N the surname and name,
// NICKNAME, TEL (the cellphone), EMAIL, ADR (its locality: the city), BDAY,
// NOTE (line breaks kept), CATEGORIES (the group), the messenger identity as
// X-WENDAX-NET and X-WENDAX-UID, and every other column as
// X-WENDAX-COLUMN;X-NAME=<column>; UID names the contact (card_uid.h).
// A card sets only what it carries: an empty property sets nothing. Binary
// columns are carried by neither cards nor CSV.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "address_book/csv_reader.h"
#include "address_book/vcard.h"
#include "import/exchange_reader.h"
#include "import/row_import.h"

namespace wendax {

class DataTable;
class DocumentFile;
struct ColumnDef;

// What an export or import reads or writes.
enum class ContactsFormat { Xml, Vcard, Csv };

// "xml", "vcard" (also "vcf") or "csv" into format; false for anything else.
bool ParseContactsFormat(const std::string& text, ContactsFormat& format);

// Writes into out the cards of the rows at positions of table, in that
// order, card by card, carrying the values of columns (the stored,
// non-binary columns the export may write; scrambled ones only when their
// values are to be written): UTF-8, CR LF line ends, lines folded at 75
// octets. notes receives (UTF-8) every column that no card can carry (a
// name a card cannot hold).
void WriteVcardFile(DocumentFile& out, DataTable& table, const std::vector<int32_t>& positions,
                    const std::vector<const ColumnDef*>& columns, VcardVersion version,
                    std::vector<std::string>& notes);

// The UIDs (card_uid.h) of the cards of a table's contacts, its columns
// looked up once.
class ContactCardUids {
 public:
  explicit ContactCardUids(const DataTable& table);
  // The UID of the card of the contact at position of table.
  std::string Of(DataTable& table, int32_t position) const;

 private:
  const ColumnDef* net_;
  const ColumnDef* uid_;
  const ColumnDef* display_;
};

// The values among the rows at positions and columns that hold a byte
// Windows-1250 leaves without a character (0x81, 0x83, 0x88, 0x90, 0x98),
// one item (UTF-8) each: 'row id 3 "Gosia Kowalczyk", column Info (the byte
// 0x81)'. No UTF-8 file can carry such a byte, and U+FFFD in its place
// would come back as another value. Empty when there is none.
std::vector<std::string> ValuesWithoutCharacter(DataTable& table, const std::vector<int32_t>& positions,
                                                const std::vector<const ColumnDef*>& columns);

// A card's UID as card_uid.h writes it ("urn:uuid:" and 36 characters), in
// the 16 bytes of its UUID into bytes; false for another form.
using CardUidBytes = std::array<unsigned char, 16>;
bool CardUidToBytes(std::string_view uid, CardUidBytes& bytes);

// What says which contact each of many rows is and how messages name it,
// kept compactly: a file may hold a great many rows.
class NamedRows {
 public:
  struct Row {
    // The contact its file names: the flagged row id of a CSV row's id
    // column; 0 for none.
    int32_t rowId = 0;
    std::string_view label;
    // Whether the row carries every level-1 key column (its header names
    // them), and then their values (Windows-1250, in the order of
    // kContactKeyColumns, each followed by a NUL byte; an empty number is
    // an empty value): the messenger identity by which the contact its id
    // names is checked to be this one.
    bool identityCarried = false;
    std::string_view identity;
    // A card's UID as card_uid.h writes it, in its 16 bytes (empty for none
    // or another form).
    std::string_view cardUid;
    // Its display name holds characters put in place of others
    // (--replace-unmappable): the name is no longer the person's own.
    bool nameReplaced = false;
  };

  void Add(const Row& row);
  size_t size() const { return rowIds_.size(); }
  Row operator[](size_t i) const;

 private:
  enum Mark : uint8_t { kIdentityCarried = 1, kNameReplaced = 2 };
  std::vector<int32_t> rowIds_;
  std::vector<uint8_t> marks_;
  std::string texts_;         // per row its label, identity and card UID
  std::vector<size_t> ends_;  // per row where each of the three ends in texts_
};

// The contacts rows into which cards or CSV rows are turned for the import:
// the values in Windows-1250 as an exchange document of them would give
// them, with the table's carried columns described as its descriptor would
// list them, and what the turning left out or replaced, one line (UTF-8)
// each, naming the card or row.
struct AddressBookRows {
  // The table's columns the rows may fill, as a document's descriptor
  // describes them (named ones by name, nameless ones by their fixed id),
  // with the key marks every contacts document carries.
  std::vector<DescribedColumn> columns;
  // Every row's values, row after row in blocks of a few megabytes (a row
  // never spans two): per cell the index of its column in columns and the
  // length of its value (7 bits a byte, low bits first), then its bytes.
  // rowEnds holds where each row ends in its block, blockRows how many rows
  // each block holds; cellCount counts the cells of all rows.
  std::vector<std::string> blocks;
  std::vector<uint32_t> rowEnds;
  std::vector<size_t> blockRows;
  size_t cellCount = 0;
  // The number of rows.
  size_t Count() const { return rowEnds.size(); }
  // The name the rows give as their owner (Windows-1250; empty when the
  // file's name has no form there).
  std::string owner;
  std::vector<std::string> notes;
  // Per row: the contact its file names and how messages name it.
  NamedRows named;
  // The program whose CSV layout the rows came in ("Google Contacts"); empty
  // for the table's own columns and for cards.
  std::string layout;
  // The cards that cannot be read and are not among the rows, one line
  // (UTF-8) each: the card's number, its line and why.
  std::vector<std::string> skipped;
};

// The rows of an AddressBookRows as the import's row phase reads them, one
// cell per value, each named as its column is. Each block of rows goes as
// soon as its rows are read, so that the rows are not held twice over.
class AddressBookRowSource : public RowSource {
 public:
  explicit AddressBookRowSource(AddressBookRows& rows);
  bool NextRow() override;
  bool NextCell(RowCell& cell) override;
  size_t Size() const override;
  void Done() override;

 private:
  AddressBookRows& rows_;
  size_t size_ = 0;         // Size(), taken before any block goes
  size_t row_ = 0;          // the next row to move to
  size_t block_ = 0;        // the block of the current row
  size_t blockEnd_ = 0;     // the first row after that block
  const char* at_ = nullptr;   // the next cell of the current row
  const char* end_ = nullptr;  // where the current row ends
};

struct AddressBookOptions {
  // A character that Windows-1250 lacks is replaced by a near one ("ñ" by
  // "n", others by "?"), and a note says so; without it such a character
  // refuses the card or row.
  bool replaceUnmappable = false;
  // The name the rows give as their owner (the file's name).
  std::string owner;
  // The character set of a file that is not UTF-8 (any name that
  // CharsetName knows); empty: the messenger's own code page, Windows-1250.
  std::string charset;
};

// Cards turned into rows for contacts one by one as they are read (ReadVcards
// hands them over), one contact row per card in their order, so that the
// file's cards are never all held at once. A card that cannot be read (its
// problem, a property it would carry whose value cannot be read, nothing to
// name it by: neither FN, N, ORG, EMAIL nor TEL) is left out and named in
// out.skipped.
class CardRows {
 public:
  CardRows(const DataTable& contacts, const AddressBookOptions& options, AddressBookRows& out);
  ~CardRows();
  // The file's next card.
  void Add(const Vcard& card);
  // The cards added.
  size_t Count() const;
  // Once every card is added: false, with one line (UTF-8) that names the
  // card in error, when a value holds a character Windows-1250 lacks
  // (without replaceUnmappable).
  bool Finish(std::string& error) const;

 private:
  struct Turning;
  std::unique_ptr<Turning> turning_;
};

// CSV records turned into rows for contacts one by one as they are read: the
// first the header of column names, as `wendax show --csv` writes it (an
// "id" column names the rows in messages). An empty field of a number column
// sets nothing (nor does an empty number in a card).
class CsvRows {
 public:
  CsvRows(const DataTable& contacts, const AddressBookOptions& options, AddressBookRows& out);
  ~CsvRows();
  // The file's next record.
  void Add(const CsvRow& record);
  // Once every record is added: false, with one line in error, when there
  // was no header, the header names a column the table lacks (or one twice),
  // or a value cannot be taken (as for cards).
  bool Finish(std::string& error) const;

 private:
  struct Turning;
  std::unique_ptr<Turning> turning_;
};

// A character Windows-1250 lacks in the replacement the import gives it: a
// letter without its mark ("ñ" "n", "æ" "ae"), an ASCII form of a few signs,
// else "?".
std::string NearWindows1250(uint32_t code);

}  // namespace wendax
