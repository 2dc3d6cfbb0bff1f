// The export and import commands' side of address books: which format a
// file is in, contacts written as vCard cards or CSV, and cards or CSV read
// into the contacts rows the import reads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "address_book/address_book.h"
#include "exchange/table_kinds.h"
#include "import/row_import.h"
#include "profile/row_ids.h"

namespace wendax {

class DataTable;
struct CommandContext;
struct ExportCommandOptions;
struct ImportCommandOptions;

// The format of the export: --format when given, else the one the name of
// -o names (.vcf or .vcard cards, .csv CSV, any case; xml for any other
// name); ToolFailure (usage) for a --format that names none, or another
// than the name names. vcard and csv apply to the contacts table only,
// --vcard-version to vcard.
ContactsFormat ExportFormat(const ExportCommandOptions& args, bool contacts);

// The default name of an export's file for owner, by format.
std::string ContactsFileName(const std::string& ownerUtf8, ContactsFormat format);

// The proposed name of a file of the table of kind, as the plug-in proposes
// it: "quelvin_" + owner + the kind's document name + extension (".xml"), in
// UTF-8.
std::string DocumentFileName(const std::string& ownerUtf8, const TableKind& kind, const std::string& extension);

// Writes the contacts of table (the selected ones, else all that are saved)
// as cards or CSV to target (standard output when toOutput), the scrambled
// columns left out when withoutScrambled. The target is never the table file
// at source or any other table file, and takes the whole file in one step or
// stays as it was; ToolFailure naming why. Answers the number of values of
// scrambled columns written in the clear.
int32_t ExportContacts(CommandContext& context, const ExportCommandOptions& args, DataTable& table, ContactsFormat format,
                       const std::vector<TypedRowId>& selection, const std::string& source,
                       const std::string& target, bool toOutput, bool withoutScrambled);

// The format of the file an import reads: --format when given (a usage
// failure when it names none); else what the file holds: markup an exchange
// document, BEGIN:VCARD cards; a file whose start tells neither is CSV when
// its first line has a comma, under a name that names no format and on
// standard input, else what its name names (.xml, .vcf, .vcard). A table
// file is refused (ToolFailure) saying so.
ContactsFormat ImportFormat(const ImportCommandOptions& args, const std::string& bytes);

// The cards or CSV rows of the file at path (bytes; fromUtf16: they were
// UTF-16 with its byte order mark, made UTF-8) as the contacts rows that the
// import reads (Windows-1250), matched against the columns of contacts; its
// notes receive what was left out or replaced (UTF-8, one line each), and
// said what the person must hear before the question: how the file was
// read when that is not plain UTF-8 in the table's own columns (its
// character set, another program's layout) and the cards that cannot be
// read and are skipped (skipped: their number). CSV, and card values that
// name no charset, whose bytes are not UTF-8 are read in --charset, else
// Windows-1250; a CSV's separator is told by its header. ToolFailure naming
// the line, card or row when the file cannot be taken (with --strict, a card
// that cannot be read); nothing is changed then. The memory of bytes goes
// back to the system as they are read: they are done with afterwards.
AddressBookRows ContactsRows(const ImportCommandOptions& args, const std::string& path, std::string& bytes,
                             bool fromUtf16, ContactsFormat format, const DataTable& contacts,
                             std::vector<std::string>& said, size_t& skipped);

// How the cards or CSV rows of an address book find their contacts, beyond
// the keys that decide for an exchange document:
// - a CSV row whose id names a contact of the table goes to that contact
//   when their messenger identities (the level-1 key columns) agree, an
//   empty value and 0 alike counting as none: a contact without identity,
//   renamed in a spreadsheet, is renamed, not added again. A file whose ids
//   name contacts of another identity is another profile's: its rows are
//   all matched by their keys, and one note says so;
// - a card whose UID is that of a contact's card (card_uid.h) goes to that
//   contact, unless its messenger identity names one;
// - a card or row matched on a weaker key level than the first (the display
//   name) whose value there several contacts of the table carry is held
//   back, naming them: no guess between people;
// - one file, one card per person: a card or row matched by its name alone
//   to a contact that an earlier one of the file went to (or added) is
//   added as a new contact, as is one whose name had characters replaced
//   (--replace-unmappable: "????" is no one's name); the notes say so.
// Made from the table as the import reads it, before anything is imported.
class AddressBookMatching {
 public:
  AddressBookMatching(DataTable& contacts, NamedRows named);

  // What the import's row phase asks (RowReading::choose).
  ChooseContact Choice() const;

  // Notes, after the import (matches: its account, in the same order): the
  // rows whose id names another contact than the one their keys found, or
  // that were added, each named (none for another profile's file); the
  // cards and rows added rather than matched by their names.
  void Note(const std::vector<ContactMatch>& matches, std::vector<std::string>& notes) const;

  // The one line that says the file is another profile's; "" when it is not.
  std::string OtherProfileNote() const;

 private:
  NamedRows named_;
  // Per named row: its id names a contact whose identity agrees with its own.
  std::vector<bool> byId_;
  // The rows whose ids name a contact of another identity.
  int32_t otherIdentity_ = 0;
  // Per key level above 1: the contacts (flagged row ids) by their values
  // on that level, for the values several contacts carry.
  std::map<int, std::unordered_map<std::string, std::vector<int32_t>>> shared_;
  // The contacts by the UIDs of their cards, sorted by UID, the table's
  // order kept among equal ones (made only where a row carries a UID), and
  // every contact the table held before the import (flagged row ids, in
  // ascending order).
  std::vector<std::pair<CardUidBytes, int32_t>> byCardUid_;
  std::vector<int32_t> before_;
  // What the choice learns row by row: the contacts the file's rows went
  // to, and why a row matched by name was added (per row; empty: it was not).
  struct Progress {
    std::unordered_set<int32_t> taken;
    std::map<size_t, std::string> addedByName;
  };
  std::shared_ptr<Progress> progress_ = std::make_shared<Progress>();
};

}  // namespace wendax
