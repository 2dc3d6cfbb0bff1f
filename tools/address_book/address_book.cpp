#include "address_book/address_book.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "address_book/foreign_csv.h"
#include "address_book/birthday.h"
#include "address_book/book_writing.h"
#include "address_book/card_uid.h"
#include "exchange/column_map.h"
#include "exchange/key_columns.h"
#include "export/document_file.h"
#include "output/cell_format.h"
#include "output/table_csv.h"
#include "profile/row_ids.h"
#include "profile/table_snapshot.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "text/cp1250.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

// The contacts columns that standard properties carry, by name.
constexpr char kDisplay[] = "Display";
constexpr char kName[] = "Name";
constexpr char kSurname[] = "Surname";
constexpr char kNick[] = "Nick";
constexpr char kCellphone[] = "Cellphone";
constexpr char kEmail[] = "Email";
constexpr char kCity[] = "City";
constexpr char kBirthday[] = "Birthday";
constexpr char kInfo[] = "Info";
constexpr char kGroup[] = "Group";
constexpr char kNet[] = "Net";
constexpr char kUid[] = "UID";

constexpr const char* kStandardColumns[] = {kDisplay, kName,     kSurname, kNick,  kCellphone, kEmail,
                                            kCity,    kBirthday, kInfo,    kGroup, kNet,       kUid};

// The properties of the messenger's own.
constexpr char kNetProperty[] = "X-WENDAX-NET";
constexpr char kUidProperty[] = "X-WENDAX-UID";
constexpr char kColumnProperty[] = "X-WENDAX-COLUMN";
constexpr char kColumnParameter[] = "X-NAME";

// Properties that say something of the card itself, not of the contact:
// passed over without a note.
constexpr const char* kCardProperties[] = {"PRODID", "REV", "UID", "KIND", "SOURCE", "NAME", "PROFILE",
                                           "CLIENTPIDMAP", "X-ABUID"};

bool Carried(const ColumnDef& column) {
  return column.id != -1 && (column.type & COLF_NOT_STORED) == 0 && (column.type & COL_KIND_MASK) != COL_BINARY;
}

bool IsNumberColumn(const ColumnDef& column) {
  const uint32_t kind = column.type & COL_KIND_MASK;
  return kind == COL_INT || kind == COL_INT64;
}

// The table's column whose name (in UTF-8) is name, or null.
const ColumnDef* FindColumn(const DataTable& table, const std::string& name) {
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    if (column.id != -1 && ColumnLabel(column.name, column.id) == name) return &column;
  }
  return nullptr;
}

std::string CodePointText(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

// Every line break (CR LF, LF, CR) as the messenger keeps it: CR LF.
std::string MessengerLineBreaks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A BDAY value as the Birthday column keeps it (birthday.h), the year
// that X-APPLE-OMIT-YEAR names read as none; anything else as it is.
std::string BirthdayFromCard(const VcardProperty& property, const std::string& value) {
  const std::vector<std::string> omitted = property.Values("X-APPLE-OMIT-YEAR");
  std::string stored;
  return StoredBirthday(value, stored, omitted.empty() ? std::string() : omitted.front()) ? stored : value;
}

// One value for a column, with where it came from (for messages).
struct CellValue {
  const ColumnDef* column;
  std::string utf8;
  std::string source;  // "FN", "NOTE", "the column Info"
};

// A card or CSV row on its way into the rows.
struct ContactRow {
  std::string label;  // 'card 3 "Gosia Kowalczyk" (line 40)'
  int32_t rowId = 0;  // the flagged row id that a CSV row's id names; 0 for none
  bool identityCarried = false;  // it carries every level-1 key column
  std::string cardUid;           // a card's UID as card_uid.h writes it
  bool nameReplaced = false;     // its display name had characters replaced
  std::vector<CellValue> cells;
  std::vector<std::string> leftOut;
};

// The character that Windows-1250 lacks, in the replacements table.
struct Replacement {
  uint32_t code;
  const char* text;
};
constexpr Replacement kReplacements[] = {
    {0x00C0, "A"},  {0x00C3, "A"},  {0x00C5, "A"},  {0x00C6, "AE"}, {0x00C8, "E"},  {0x00CA, "E"},
    {0x00CC, "I"},  {0x00CF, "I"},  {0x00D1, "N"},  {0x00D2, "O"},  {0x00D5, "O"},  {0x00D8, "O"},
    {0x00D9, "U"},  {0x00DB, "U"},  {0x00E0, "a"},  {0x00E3, "a"},  {0x00E5, "a"},  {0x00E6, "ae"},
    {0x00E8, "e"},  {0x00EA, "e"},  {0x00EC, "i"},  {0x00EF, "i"},  {0x00F1, "n"},  {0x00F2, "o"},
    {0x00F5, "o"},  {0x00F8, "o"},  {0x00F9, "u"},  {0x00FB, "u"},  {0x00FF, "y"},  {0x0100, "A"},
    {0x0101, "a"},  {0x0112, "E"},  {0x0113, "e"},  {0x0116, "E"},  {0x0117, "e"},  {0x011E, "G"},
    {0x011F, "g"},  {0x0122, "G"},  {0x0123, "g"},  {0x012A, "I"},  {0x012B, "i"},  {0x012E, "I"},
    {0x012F, "i"},  {0x0130, "I"},  {0x0131, "i"},  {0x0136, "K"},  {0x0137, "k"},  {0x013B, "L"},
    {0x013C, "l"},  {0x0145, "N"},  {0x0146, "n"},  {0x014C, "O"},  {0x014D, "o"},  {0x0152, "OE"},
    {0x0153, "oe"}, {0x0156, "R"},  {0x0157, "r"},  {0x016A, "U"},  {0x016B, "u"},  {0x0172, "U"},
    {0x0173, "u"},  {0x0178, "Y"},  {0x2010, "-"},  {0x2011, "-"},  {0x2012, "-"},  {0x2015, "-"},
    {0x2032, "'"},  {0x2033, "\""}, {0x2212, "-"},
};

// The Windows-1250 form of row's values, into values (by column id);
// false with error when a character has no form there and nothing may
// replace it.
bool RowToWindows1250(ContactRow& row, bool replace, std::map<int32_t, std::string>& values,
                      std::vector<std::string>& notes, std::string& error) {
  std::vector<std::string> replaced;
  for (const CellValue& cell : row.cells) {
    // An empty number is no number: it leaves the value as it is.
    if (IsNumberColumn(*cell.column) && cell.utf8.empty()) continue;
    std::string bytes;
    size_t i = 0;
    while (i < cell.utf8.size()) {
      uint32_t code = 0;
      const size_t start = i;
      NextUtf8CodePoint(cell.utf8, i, code);  // the readers checked that it is UTF-8
      const int byte = Cp1250Byte(code);
      if (byte >= 0) {
        bytes += static_cast<char>(byte);
        continue;
      }
      const std::string character = cell.utf8.substr(start, i - start);
      if (!replace) {
        error = Fill(Tr("{1}: {2} holds \"{3}\" ({4}), which Windows-1250 lacks (--replace-unmappable puts a near "
                        "character in its place)"),
                     {row.label, cell.source, character, CodePointText(code)});
        return false;
      }
      const std::string near = NearWindows1250(code);
      bytes += near;
      if (ColumnLabel(cell.column->name, cell.column->id) == kDisplay) row.nameReplaced = true;
      replaced.push_back(
          Fill(Tr("\"{1}\" ({2}) in {3} by \"{4}\""), {character, CodePointText(code), cell.source, near}));
    }
    values[cell.column->id] = std::move(bytes);
  }
  if (!replaced.empty()) {
    std::string text;
    for (const std::string& item : replaced) text += (text.empty() ? "" : ", ") + item;
    notes.push_back(Fill(Tr("{1}: replaced {2}"), {row.label, text}));
  }
  if (!row.leftOut.empty()) {
    std::string text;
    for (const std::string& item : row.leftOut) text += (text.empty() ? "" : ", ") + item;
    notes.push_back(Fill(Tr("{1}: left out {2}"), {row.label, text}));
  }
  return true;
}

void PutCellNumber(std::string& cells, uint32_t number) {
  cells.append(reinterpret_cast<const char*>(&number), sizeof number);
}

uint32_t CellNumber(const char* at) {
  uint32_t number = 0;
  std::memcpy(&number, at, sizeof number);
  return number;
}

// The rows for the contacts table as they are turned, one by one: the
// table's carried columns described with the key marks every contacts
// document carries, and each row's values packed in their order (the row's
// own are then dropped).
class RowPacker {
 public:
  RowPacker(const DataTable& contacts, const AddressBookOptions& options, AddressBookRows& out)
      : replace_(options.replaceUnmappable), out_(out) {
    for (const ColumnDef& column : contacts.Descriptor().Columns()) {
      // A nameless column with a dynamic id cannot be named in a document.
      if (!Carried(column) || (column.name.empty() && IsDynamicColumnId(column.id))) continue;
      DescribedColumn described;
      if (!IsDynamicColumnId(column.id)) described.idText = std::to_string(column.id);
      described.name = column.name;
      described.type = static_cast<int32_t>(static_cast<uint32_t>(column.type) & ~COLF_LOADED);
      for (const KeyColumn& key : kContactKeyColumns) {
        if (key.id != column.id) continue;
        described.desc = key.desc ? 1 : 0;
        described.key = static_cast<int8_t>(key.level);
      }
      columnIds_.push_back(column.id);
      out.columns.push_back(std::move(described));
    }
    if (!Utf8ToCp1250(options.owner, out.owner)) out.owner.clear();
  }

  // False with error when a value has no form in Windows-1250.
  bool Add(ContactRow& row, std::string& error) {
    values_.clear();
    if (!RowToWindows1250(row, replace_, values_, out_.notes, error)) return false;
    AddressBookRows::NamedRow named;
    named.rowId = row.rowId;
    named.label = std::move(row.label);
    named.identityCarried = row.identityCarried;
    named.cardUid = std::move(row.cardUid);
    named.nameReplaced = row.nameReplaced;
    for (const KeyColumn& key : kContactKeyColumns) {
      const auto value = values_.find(key.id);
      if (key.level == 1 && value != values_.end()) named.identity[key.id] = value->second;
    }
    out_.named.push_back(std::move(named));
    // In the order of the columns, as a document's row lists its cells.
    for (uint32_t index = 0; index < columnIds_.size(); ++index) {
      const auto value = values_.find(columnIds_[index]);
      if (value == values_.end()) continue;
      PutCellNumber(out_.cells, index);
      PutCellNumber(out_.cells, static_cast<uint32_t>(value->second.size()));
      out_.cells += value->second;
    }
    out_.rowEnds.push_back(out_.cells.size());
    return true;
  }

 private:
  bool replace_;
  AddressBookRows& out_;
  std::vector<int32_t> columnIds_;  // of out.columns, in their order
  std::map<int32_t, std::string> values_;
};

// The value of a standard column for row, or a note that the profile has no
// such column.
void SetStandard(ContactRow& row, const DataTable& contacts, const char* column, const std::string& value,
                 const std::string& property) {
  // A card sets only what it carries.
  if (value.empty()) return;
  const ColumnDef* found = FindColumn(contacts, column);
  if (found == nullptr || !Carried(*found)) {
    row.leftOut.push_back(Fill(Tr("{1} (the contacts table has no column {2})"), {property, column}));
    return;
  }
  for (CellValue& cell : row.cells) {
    if (cell.column == found) {
      cell.utf8 = value;
      cell.source = property;
      return;
    }
  }
  row.cells.push_back({found, value, property});
}

bool HasColumn(const ContactRow& row, const ColumnDef* column) {
  for (const CellValue& cell : row.cells) {
    if (cell.column == column) return true;
  }
  return false;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The card's name: its first FN and first N (an empty one is none), N's
// five parts (family, given, additional, prefixes, suffixes), the name the
// contact is shown by and the property it comes from. A card without FN and
// N is shown, as address books show it, by its organization, else its
// first e-mail, else its first phone.
struct CardName {
  const VcardProperty* fn = nullptr;
  const VcardProperty* n = nullptr;
  std::vector<std::string> parts;
  std::string display;
  std::string source;
};

bool Empty(const VcardProperty& property) {
  for (char c : property.value) {
    if (c != ';' && c != ',' && c != ' ') return false;
  }
  return true;
}

CardName NameOfCard(const Vcard& card) {
  CardName name;
  for (const VcardProperty& property : card.properties) {
    if (!property.problem.empty() || Empty(property)) continue;
    if (property.name == "FN" && name.fn == nullptr) name.fn = &property;
    if (property.name == "N" && name.n == nullptr) name.n = &property;
  }
  if (name.n != nullptr) name.parts = VcardParts(name.n->value, ';');
  name.parts.resize(5);
  if (name.fn != nullptr) {
    name.display = VcardText(name.fn->value);
    name.source = "FN";
  } else if (name.n != nullptr) {
    name.display = name.parts[1];
    if (!name.parts[0].empty()) name.display += (name.display.empty() ? "" : " ") + name.parts[0];
    name.source = "N";
  }
  for (const char* other : {"ORG", "EMAIL", "TEL"}) {
    for (const VcardProperty& property : card.properties) {
      if (!name.display.empty()) return name;
      if (property.name != other || !property.problem.empty()) continue;
      name.display = VcardParts(property.value, ';').front();
      if (name.display.compare(0, 4, "tel:") == 0) name.display.erase(0, 4);
      name.source = other;
    }
  }
  return name;
}

// The TEL a card's cellphone is taken from, or null: never a fax or a
// pager; a cellphone before other phones, and among equals the preferred
// (TYPE=PREF, or the lowest PREF=) before the first.
const VcardProperty* ChosenPhone(const Vcard& card) {
  const VcardProperty* chosen = nullptr;
  int chosenRank = 0;
  for (const VcardProperty& property : card.properties) {
    if (property.name != "TEL" || (property.problem.empty() && Empty(property))) continue;
    if (property.HasType("FAX") || property.HasType("PAGER")) continue;
    const bool cell = property.HasType("CELL") || property.HasType("MOBILE") || property.HasType("IPHONE");
    int preference = property.HasType("PREF") ? 1 : 101;
    for (const std::string& pref : property.Values("PREF")) {
      const int given = std::atoi(pref.c_str());
      if (given >= 1 && given < preference) preference = given;
    }
    const int rank = (cell ? 0 : 1000) + preference;
    if (chosen == nullptr || rank < chosenRank) chosen = &property, chosenRank = rank;
  }
  return chosen;
}

// Labels that Google's and Android's address books give contacts of their
// own accord, not groups a person made: "myContacts", "starred", and every
// label written with Google's "* " before it.
bool SystemLabel(const std::string& label) {
  if (label.compare(0, 2, "* ") == 0) return true;
  std::string lower;
  for (char c : label) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "mycontacts" || lower == "starred" || lower == "my contacts";
}

// A card's properties into a contact row, one at a time in the card's order.
// Of most standard properties the first value is carried and the others are
// named as left out; the values of X-WENDAX-COLUMN wait for Finish.
class CardProperties {
 public:
  // phone: the TEL to carry (ChosenPhone), or null for none.
  CardProperties(const CardName& name, const VcardProperty* phone, const DataTable& contacts, ContactRow& row)
      : name_(name), phone_(phone), contacts_(contacts), row_(row) {}

  void Take(const VcardProperty& property) {
    const std::string& name = property.name;
    const std::string text = MessengerLineBreaks(VcardText(property.value));
    // A card sets only what it carries: an empty property sets nothing.
    if (Empty(property) && name != kColumnProperty) return;
    if (!property.problem.empty()) {
      row_.leftOut.push_back(Fill(Tr("{1} (line {2} {3})"), {name, std::to_string(property.line), property.problem}));
      return;
    }
    if (&property == name_.fn || &property == name_.n) {
      if (&property == name_.n) TakeName();
    } else if (name == "FN" || name == "N") {
      row_.leftOut.push_back(Fill(Tr("{1} {2} (only the first is carried)"), {name, Quoted(text)}));
    } else if (name == "TEL") {
      TakePhone(property, text);
    } else if (name == "EMAIL") {
      FirstOf(name, text, kEmail);
    } else if (name == "ADR") {
      TakeAddress(property, text);
    } else if (name == "NICKNAME" || name == "CATEGORIES") {
      TakeList(property);
    } else if (name == "NOTE") {
      FirstOf(name, text, kInfo);
    } else if (name == "BDAY") {
      FirstOf(name, BirthdayFromCard(property, text), kBirthday);
    } else if (name == "UID") {
      row_.cardUid = CardUidOf(text);
    } else if (name == kNetProperty) {
      SetStandard(row_, contacts_, kNet, text, name);
    } else if (name == kUidProperty) {
      SetStandard(row_, contacts_, kUid, text, name);
    } else if (name == kColumnProperty) {
      TakeColumn(property, text);
    } else {
      bool ofTheCard = false;
      for (const char* passed : kCardProperties) ofTheCard = ofTheCard || name == passed;
      if (!ofTheCard) row_.leftOut.push_back(name);
    }
  }

  // A standard property, which the address book shows and edits, comes
  // before the same column written as X-WENDAX-COLUMN.
  void Finish() {
    for (auto& [column, value] : columnValues_) {
      if (HasColumn(row_, column)) {
        row_.leftOut.push_back(Fill(Tr("{1} {2} (the card's standard property sets that column)"),
                                    {kColumnProperty, Quoted(ColumnLabel(column->name, column->id))}));
      } else {
        row_.cells.push_back(value);
      }
    }
  }

 private:
  void FirstOf(const std::string& name, const std::string& value, const char* column) {
    if (taken_.insert(name).second) {
      SetStandard(row_, contacts_, column, value, name);
    } else {
      row_.leftOut.push_back(Fill(Tr("{1} {2} (only the first is carried)"), {name, Quoted(value)}));
    }
  }

  void TakeName() {
    const std::vector<std::string>& parts = name_.parts;
    SetStandard(row_, contacts_, kSurname, MessengerLineBreaks(parts[0]), "N");
    SetStandard(row_, contacts_, kName, MessengerLineBreaks(parts[1]), "N");
    if (!parts[2].empty() || !parts[3].empty() || !parts[4].empty()) {
      row_.leftOut.push_back(Fill(Tr("the other parts of N ({1})"), {VcardText(name_.n->value)}));
    }
  }

  void TakePhone(const VcardProperty& property, const std::string& text) {
    std::string number = text;
    if (number.compare(0, 4, "tel:") == 0) number.erase(0, 4);
    if (&property == phone_) {
      SetStandard(row_, contacts_, kCellphone, number, "TEL");
    } else {
      row_.leftOut.push_back(Fill(Tr("TEL {1} (one phone is carried, the cellphone; never a fax or a pager)"),
                                  {Quoted(number)}));
    }
  }

  // Of addresses only the locality of the first that has one is carried:
  // one without (Gmail writes the whole address in the street) sets no city.
  void TakeAddress(const VcardProperty& property, const std::string& text) {
    std::vector<std::string> parts = VcardParts(property.value, ';');
    parts.resize(7);
    const bool first = !parts[3].empty() && taken_.insert(property.name).second;
    if (first) SetStandard(row_, contacts_, kCity, MessengerLineBreaks(parts[3]), "ADR");
    bool more = !first;
    for (size_t i = 0; i < parts.size(); ++i) more = more || (i != 3 && !parts[i].empty());
    if (more) {
      row_.leftOut.push_back(Fill(first ? Tr("ADR {1} (only its locality is carried)")
                                        : Tr("ADR {1} (only the first address's locality is carried)"),
                                  {Quoted(text)}));
    }
  }

  // NICKNAME and CATEGORIES: the first item of the list; an address book's
  // own labels are no group.
  void TakeList(const VcardProperty& property) {
    const std::string& name = property.name;
    std::vector<std::string> items;
    for (const std::string& item : VcardParts(property.value, ',')) {
      if (!item.empty() && (name != "CATEGORIES" || !SystemLabel(item))) items.push_back(item);
    }
    for (size_t i = 0; i < items.size(); ++i) {
      const std::string item = MessengerLineBreaks(items[i]);
      if (i == 0) {
        FirstOf(name, item, name == "NICKNAME" ? kNick : kGroup);
      } else {
        row_.leftOut.push_back(Fill(Tr("{1} {2} (only the first is carried)"), {name, Quoted(item)}));
      }
    }
  }

  void TakeColumn(const VcardProperty& property, const std::string& text) {
    const std::vector<std::string> columnNames = property.Values(kColumnParameter);
    const std::string columnName = columnNames.empty() ? "" : columnNames.front();
    const ColumnDef* column = FindColumn(contacts_, columnName);
    if (column == nullptr || !Carried(*column)) {
      row_.leftOut.push_back(
          Fill(Tr("{1} {2} (the contacts table has no such column)"), {property.name, Quoted(columnName)}));
    } else if (!text.empty() || IsNumberColumn(*column)) {
      columnValues_.push_back({column, {column, text, Fill(Tr("the column {1}"), {columnName})}});
    }
  }

  const CardName& name_;
  const VcardProperty* phone_;
  const DataTable& contacts_;
  ContactRow& row_;
  std::set<std::string> taken_;  // the properties whose first value is carried
  std::vector<std::pair<const ColumnDef*, CellValue>> columnValues_;
};

// The properties a card's contact is made of: one among them that cannot be
// read leaves the card unread.
constexpr const char* kCarriedProperties[] = {"FN", "N", "NICKNAME", "EMAIL", "ADR", "NOTE", "BDAY", "CATEGORIES",
                                              kNetProperty, kUidProperty, kColumnProperty};

// A card as a contact row. False with why for a card that cannot be read.
bool CardToRow(const Vcard& card, size_t number, const DataTable& contacts, ContactRow& row, std::string& why) {
  const CardName name = NameOfCard(card);
  const std::string shown = name.display.empty() ? "" : " " + Quoted(name.display);
  row.label = Fill(Tr("card {1}{2} (line {3})"), {std::to_string(number), shown, std::to_string(card.line)});
  if (card.problem.line != 0) {
    why = Fill(Tr("line {1} {2}"), {std::to_string(card.problem.line), card.problem.message});
    return false;
  }
  const VcardProperty* phone = ChosenPhone(card);
  for (const VcardProperty& property : card.properties) {
    bool carried = &property == phone;
    for (const char* name : kCarriedProperties) carried = carried || property.name == name;
    if (carried && !property.problem.empty()) {
      why = Fill(Tr("line {1} {2}"), {std::to_string(property.line), property.problem});
      return false;
    }
  }
  if (name.display.empty()) {
    why = Tr("it has neither FN nor N, nor ORG, EMAIL or TEL to name it by");
    return false;
  }
  SetStandard(row, contacts, kDisplay, MessengerLineBreaks(name.display), name.source);
  CardProperties properties(name, phone, contacts, row);
  for (const VcardProperty& property : card.properties) properties.Take(property);
  properties.Finish();
  return true;
}

}  // namespace

bool ParseContactsFormat(const std::string& text, ContactsFormat& format) {
  if (text == "xml") {
    format = ContactsFormat::Xml;
  } else if (text == "vcard" || text == "vcf") {
    format = ContactsFormat::Vcard;
  } else if (text == "csv") {
    format = ContactsFormat::Csv;
  } else {
    return false;
  }
  return true;
}

std::string NearWindows1250(uint32_t code) {
  for (const Replacement& replacement : kReplacements) {
    if (replacement.code == code) return replacement.text;
  }
  return "?";
}

void WriteVcardFile(DocumentFile& out, DataTable& table, const std::vector<int32_t>& positions,
                    const std::vector<const ColumnDef*>& columns, VcardVersion version,
                    std::vector<std::string>& notes) {
  const bool v4 = version == VcardVersion::V40;
  // The cells read per card: the standard columns in their order (null
  // where the export has none), those that go as X-WENDAX-COLUMN, and the
  // columns the card's UID is made of.
  constexpr size_t kStandardCount = std::size(kStandardColumns);
  std::vector<const ColumnDef*> read(kStandardCount, nullptr);
  std::vector<std::string> otherHeads;  // X-WENDAX-COLUMN with its X-NAME parameter, ':'
  for (const ColumnDef* column : columns) {
    const std::string name = ColumnLabel(column->name, column->id);
    bool standard = false;
    for (size_t i = 0; i < kStandardCount && !standard; ++i) {
      if (name != kStandardColumns[i]) continue;
      standard = true;
      if (read[i] == nullptr) {
        read[i] = column;
      } else {
        standard = false;  // a second column of the name goes as any other
      }
    }
    if (standard) continue;
    const std::string parameter = VcardParameterValue(name);
    if (parameter.empty()) {
      notes.push_back(Fill(Tr("left out the column {1}: a card cannot hold its name"), {Quoted(name)}));
    } else {
      read.push_back(column);
      otherHeads.push_back(std::string(kColumnProperty) + ";" + kColumnParameter + "=" + parameter + ":");
    }
  }
  const size_t uidAt = read.size();
  for (const char* name : {kNet, kUid, kDisplay}) read.push_back(FindColumn(table, name));
  CellReader cells(table, read);
  // Where each standard column is read, looked up once.
  const auto standardAt = [](const char* name) {
    size_t i = 0;
    while (i < kStandardCount && std::strcmp(kStandardColumns[i], name) != 0) ++i;
    return i;
  };
  const size_t atDisplay = standardAt(kDisplay), atName = standardAt(kName), atSurname = standardAt(kSurname),
               atNick = standardAt(kNick), atCellphone = standardAt(kCellphone), atEmail = standardAt(kEmail),
               atCity = standardAt(kCity), atBirthday = standardAt(kBirthday), atInfo = standardAt(kInfo),
               atGroup = standardAt(kGroup), atNet = standardAt(kNet), atUid = standardAt(kUid);
  const char* const versionLine = v4 ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n";
  const std::string netHead = std::string(kNetProperty) + ":", uidHead = std::string(kUidProperty) + ":";
  const std::string birthdayHead = std::string(kColumnProperty) + ";" + kColumnParameter + "=" + kBirthday + ":";
  std::string stored;
  std::string& file = out.Buffer();
  for (int32_t position : positions) {
    const auto value = [&](size_t index) { return cells.Value(position, index); };
    // A content line of head and the value as it stands (ASCII), or escaped
    // text (textLine: none for an empty value).
    const auto line = [&file](const char* head, std::string_view ascii) {
      const size_t start = file.size();
      file += head;
      file += ascii;
      EndVcardLine(file, start);
    };
    const auto textLine = [&file](std::string_view head, std::string_view text) {
      if (text.empty()) return;
      const size_t start = file.size();
      file += head;
      AppendVcardTextOf(file, text);
      EndVcardLine(file, start);
    };
    file += "BEGIN:VCARD\r\n";
    file += versionLine;
    size_t start = file.size();
    file += "FN:";
    AppendVcardTextOf(file, value(atDisplay));
    EndVcardLine(file, start);
    start = file.size();
    file += "UID:";
    AppendContactCardUid(file, cells.Value(position, uidAt), cells.Value(position, uidAt + 1),
                         table.GetRowId(position), cells.Value(position, uidAt + 2));
    EndVcardLine(file, start);
    const std::string_view name = value(atName), surname = value(atSurname);
    if (!v4 || !name.empty() || !surname.empty()) {
      start = file.size();
      file += "N:";
      AppendVcardTextOf(file, surname);
      file += ';';
      AppendVcardTextOf(file, name);
      file += ";;;";
      EndVcardLine(file, start);
    }
    textLine("NICKNAME:", value(atNick));
    textLine(v4 ? "TEL;TYPE=cell:" : "TEL;TYPE=CELL:", value(atCellphone));
    textLine(v4 ? "EMAIL:" : "EMAIL;TYPE=INTERNET:", value(atEmail));
    const std::string_view city = value(atCity);
    if (!city.empty()) {
      start = file.size();
      file += "ADR:;;;";
      AppendVcardTextOf(file, city);
      file += ";;;";
      EndVcardLine(file, start);
    }
    const std::string_view birthday = value(atBirthday);
    // BDAY holds a date; a birthday kept in another form goes as it is. A
    // day without a year goes as 4.0 writes it, and in 3.0 as Apple's and
    // Google's address books write it there: the year 1604, said to be none.
    const bool date = StoredBirthday(birthday, stored) && stored == birthday;
    if (date) {
      const std::string_view month = birthday.substr(birthday.size() - 5, 2);
      const std::string_view day = birthday.substr(birthday.size() - 2);
      char text[16];
      if (IsDayWithoutYear(birthday)) {
        std::snprintf(text, sizeof text, v4 ? "--%.2s%.2s" : "1604-%.2s-%.2s", month.data(), day.data());
        line(v4 ? "BDAY:" : "BDAY;X-APPLE-OMIT-YEAR=1604:", text);
      } else if (v4) {
        std::snprintf(text, sizeof text, "%.4s%.2s%.2s", birthday.data(), month.data(), day.data());
        line("BDAY:", text);
      } else {
        line("BDAY:", birthday);
      }
    }
    textLine("NOTE:", value(atInfo));
    textLine("CATEGORIES:", value(atGroup));
    textLine(netHead, value(atNet));
    textLine(uidHead, value(atUid));
    for (size_t i = 0; i < otherHeads.size(); ++i) textLine(otherHeads[i], cells.Value(position, kStandardCount + i));
    if (!date && !birthday.empty()) {
      textLine(birthdayHead, birthday);
    }
    file += "END:VCARD\r\n";
    out.Written();
  }
}

ContactCardUids::ContactCardUids(const DataTable& table)
    : net_(FindColumn(table, kNet)), uid_(FindColumn(table, kUid)), display_(FindColumn(table, kDisplay)) {}

std::string ContactCardUids::Of(DataTable& table, int32_t position) const {
  const auto value = [&](const ColumnDef* column) {
    return column == nullptr ? std::string() : Cp1250ToUtf8(CellBytes(table, position, *column));
  };
  return ContactCardUid(value(net_), value(uid_), table.GetRowId(position), value(display_));
}

std::vector<std::string> ValuesWithoutCharacter(DataTable& table, const std::vector<int32_t>& positions,
                                                const std::vector<const ColumnDef*>& columns) {
  const ColumnDef* display = FindColumn(table, kDisplay);
  // The texts and numbers of columns, read in place; binary values are no text.
  std::vector<const ColumnDef*> read;
  for (const ColumnDef* column : columns) {
    if ((column->type & COL_KIND_MASK) != COL_BINARY) read.push_back(column);
  }
  CellReader cells(table, read);
  std::vector<std::string> found;
  for (int32_t position : positions) {
    for (size_t i = 0; i < read.size(); ++i) {
      const unsigned char byte = ByteWithoutCharacter(cells.Value(position, i));
      if (byte == 0) continue;
      const ColumnDef* column = read[i];
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(byte));
      const std::string name = display != nullptr ? Cp1250ToUtf8(CellBytes(table, position, *display)) : "";
      found.push_back(Fill(Tr("row id {1}{2}, column {3} (the byte {4})"),
                           {std::to_string(table.GetRowId(position) & ~ROWID_FLAG),
                            name.empty() ? "" : " " + Quoted(name), ColumnLabel(column->name, column->id), hex}));
    }
  }
  return found;
}

struct CardRows::Turning {
  Turning(const DataTable& table, const AddressBookOptions& options, AddressBookRows& rows)
      : contacts(table), out(rows), packer(table, options, rows) {}
  const DataTable& contacts;
  AddressBookRows& out;
  RowPacker packer;
  size_t count = 0;
  bool failed = false;
  std::string error;
};

CardRows::CardRows(const DataTable& contacts, const AddressBookOptions& options, AddressBookRows& out)
    : turning_(std::make_unique<Turning>(contacts, options, out)) {}

CardRows::~CardRows() = default;

void CardRows::Add(const Vcard& card) {
  Turning& turning = *turning_;
  ++turning.count;
  // After a value that cannot be turned only the cards are counted.
  if (turning.failed) return;
  ContactRow row;
  std::string why;
  if (!CardToRow(card, turning.count, turning.contacts, row, why)) {
    turning.out.skipped.push_back(row.label + ": " + why);
  } else if (!turning.packer.Add(row, turning.error)) {
    turning.failed = true;
  }
}

size_t CardRows::Count() const { return turning_->count; }

bool CardRows::Finish(std::string& error) const {
  if (turning_->failed) error = turning_->error;
  return !turning_->failed;
}

bool CardsToRows(const std::vector<Vcard>& cards, const DataTable& contacts, const AddressBookOptions& options,
                 AddressBookRows& out, std::string& error) {
  CardRows rows(contacts, options, out);
  for (const Vcard& card : cards) rows.Add(card);
  return rows.Finish(error);
}

namespace {

// The names of columns, quoted, at most ten of them.
std::string NamesOf(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size() && i < 10; ++i) text += (i == 0 ? "" : ", ") + Quoted(names[i]);
  if (names.size() > 10) text += Fill(Tr(" and {1} more"), {std::to_string(names.size() - 10)});
  return text;
}

}  // namespace

struct CsvRows::Turning {
  Turning(const DataTable& table, const AddressBookOptions& options, AddressBookRows& rows)
      : contacts(table), out(rows), packer(table, options, rows) {}

  // The header's names: the table's own columns, or another program's
  // layout. False with error when they cannot be placed.
  bool Header(const CsvRow& record) {
    for (const std::string& name : record.fields) header.push_back(UnprotectedCsvField(name));
    layout = ForeignCsvLayout(header);
    if (layout != nullptr) {
      out.layout = LayoutProgram(*layout);
      return true;
    }
    columns.assign(header.size(), nullptr);
    std::set<std::string> seen;
    std::string binary;
    std::vector<std::string> unknown;
    bool own = false;  // the header names a column of the table's own
    for (size_t i = 0; i < header.size(); ++i) {
      const std::string& name = header[i];
      if (!seen.insert(name).second) {
        error = Fill(Tr("its header names the column {1} twice"), {Quoted(name)});
        return false;
      }
      if (name == "id") {
        idField = static_cast<int>(i);
        own = true;
        continue;
      }
      const ColumnDef* column = FindColumn(contacts, name);
      if (column == nullptr || (column->type & COLF_NOT_STORED) != 0) {
        unknown.push_back(name);
        continue;
      }
      own = true;
      if ((column->type & COL_KIND_MASK) == COL_BINARY) {
        binary += (binary.empty() ? "" : ", ") + name;
        continue;
      }
      columns[i] = column;
    }
    if (!unknown.empty()) {
      // A column it cannot place is a mistake to be told, not a value to lose.
      error = own ? Fill(TrN("its header names {1}, which is no stored column of the contacts table",
                             "its header names {1}, which are no stored columns of the contacts table",
                             unknown.size()),
                         {NamesOf(unknown)})
                  : Fill(Tr("its header is neither the contacts table's column names nor that of Google Contacts, "
                            "Outlook or Thunderbird: wendax cannot place {1}"),
                         {NamesOf(unknown)});
      return false;
    }
    if (!binary.empty()) {
      out.notes.push_back(Fill(Tr("left out the binary columns {1} (CSV does not carry them)"), {binary}));
    }
    for (const KeyColumn& key : kContactKeyColumns) {
      bool carried = false;
      for (const ColumnDef* column : columns) carried = carried || (column != nullptr && column->id == key.id);
      if (key.level == 1 && !carried) identityCarried = false;
    }
    return true;
  }

  // A row of another program's CSV: it sets only what it gives a value.
  void ForeignRow(const CsvRow& record, ContactRow& row) {
    std::vector<std::string> fields;
    for (const std::string& field : record.fields) fields.push_back(UnprotectedCsvField(field));
    std::vector<ForeignValue> values;
    ReadForeignRecord(*layout, header, fields, values, row.leftOut);
    std::string shown;
    for (const ForeignValue& value : values) {
      if (std::string(value.column) == kDisplay) shown = " " + Quoted(value.utf8);
      SetStandard(row, contacts, value.column, MessengerLineBreaks(value.utf8), value.source);
    }
    row.label = Fill(Tr("line {1}"), {std::to_string(record.line)}) + shown;
  }

  // A row in the table's own columns.
  void OwnRow(const CsvRow& record, ContactRow& row) const {
    row.label = Fill(Tr("line {1}"), {std::to_string(record.line)});
    row.identityCarried = identityCarried;
    if (idField >= 0 && !record.fields[static_cast<size_t>(idField)].empty()) {
      const std::string& id = record.fields[static_cast<size_t>(idField)];
      row.label += Fill(Tr(" (row id {1})"), {id});
      std::vector<TypedRowId> ids;
      if (ParseRowIdList(id, ids) && ids.size() == 1) row.rowId = ids[0].id;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
      const ColumnDef* column = columns[i];
      if (column == nullptr) continue;
      row.cells.push_back({column, MessengerLineBreaks(UnprotectedCsvField(record.fields[i])),
                           Fill(Tr("the column {1}"), {header[i]})});
    }
  }

  const DataTable& contacts;
  AddressBookRows& out;
  RowPacker packer;
  size_t count = 0;  // records added, the header among them
  bool failed = false;
  std::string error;
  std::vector<std::string> header;  // its names, unprotected
  const CsvLayout* layout = nullptr;
  std::vector<const ColumnDef*> columns;  // per field of the table's own columns: its column, or null
  int idField = -1;
  bool identityCarried = true;
};

CsvRows::CsvRows(const DataTable& contacts, const AddressBookOptions& options, AddressBookRows& out)
    : turning_(std::make_unique<Turning>(contacts, options, out)) {}

CsvRows::~CsvRows() = default;

void CsvRows::Add(const CsvRow& record) {
  Turning& turning = *turning_;
  // After a header or a value that cannot be taken nothing more is.
  if (turning.failed) return;
  if (turning.count++ == 0) {
    turning.failed = !turning.Header(record);
    return;
  }
  ContactRow row;
  if (turning.layout != nullptr) {
    turning.ForeignRow(record, row);
  } else {
    turning.OwnRow(record, row);
  }
  turning.failed = !turning.packer.Add(row, turning.error);
}

bool CsvRows::Finish(std::string& error) const {
  if (turning_->count == 0) {
    error = Tr("it holds no header of column names");
    return false;
  }
  if (turning_->failed) error = turning_->error;
  return !turning_->failed;
}

bool CsvToRows(const std::vector<CsvRow>& records, const DataTable& contacts, const AddressBookOptions& options,
               AddressBookRows& out, std::string& error) {
  CsvRows rows(contacts, options, out);
  for (const CsvRow& record : records) rows.Add(record);
  return rows.Finish(error);
}

AddressBookRowSource::AddressBookRowSource(AddressBookRows& rows) : rows_(rows) {}

bool AddressBookRowSource::NextRow() {
  if (row_ >= rows_.rowEnds.size()) return false;
  at_ = row_ == 0 ? 0 : rows_.rowEnds[row_ - 1];
  end_ = rows_.rowEnds[row_];
  ++row_;
  return true;
}

bool AddressBookRowSource::NextCell(RowCell& cell) {
  if (at_ >= end_) return false;
  const char* const at = rows_.cells.data() + at_;
  const DescribedColumn& column = rows_.columns[CellNumber(at)];
  const uint32_t size = CellNumber(at + sizeof(uint32_t));
  // A cell names its column as the descriptor does, a nameless one by its id.
  cell.name = column.name;
  if (column.name.empty()) {
    cell.idText = column.idText;
  } else {
    cell.idText.clear();
  }
  cell.text.assign(at + 2 * sizeof(uint32_t), size);
  cell.encoded = false;
  cell.start = std::string::npos;
  cell.end = std::string::npos;
  at_ += 2 * sizeof(uint32_t) + size;
  return true;
}

size_t AddressBookRowSource::Size() const { return rows_.cells.size(); }

void AddressBookRowSource::Done() {
  std::string().swap(rows_.cells);
  std::vector<size_t>().swap(rows_.rowEnds);
}

}  // namespace wendax
