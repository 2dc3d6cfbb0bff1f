#include "address_book/address_book.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string_view>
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

// The contacts table's columns as cards and CSV rows name them, looked up
// once: by their names (UTF-8, as FindColumn finds them), the standard ones
// by their place in kStandardColumns, and each with its place among the
// table's columns, where a row keeps its value.
class ContactColumns {
 public:
  explicit ContactColumns(const DataTable& contacts) : columns_(contacts.Descriptor().Columns()) {
    for (const ColumnDef& column : columns_) {
      labels_.push_back(column.id != -1 ? ColumnLabel(column.name, column.id) : std::string());
    }
    for (size_t i = 0; i < std::size(kStandardColumns); ++i) standard_[i] = Find(kStandardColumns[i]);
  }

  const ColumnDef* Find(std::string_view name) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].id != -1 && labels_[i] == name) return &columns_[i];
    }
    return nullptr;
  }
  // The standard column name (one of kStandardColumns), or null.
  const ColumnDef* Standard(const char* name) const {
    for (size_t i = 0; i < std::size(kStandardColumns); ++i) {
      if (kStandardColumns[i] == name) return standard_[i];
    }
    for (size_t i = 0; i < std::size(kStandardColumns); ++i) {
      if (std::strcmp(kStandardColumns[i], name) == 0) return standard_[i];
    }
    return Find(name);
  }
  const ColumnDef* ById(int32_t id) const {
    for (const ColumnDef& column : columns_) {
      if (column.id == id) return &column;
    }
    return nullptr;
  }
  size_t Count() const { return columns_.size(); }
  size_t Index(const ColumnDef* column) const { return static_cast<size_t>(column - columns_.data()); }
  const ColumnDef& At(size_t index) const { return columns_[index]; }
  const std::string& Label(size_t index) const { return labels_[index]; }

 private:
  const std::vector<ColumnDef>& columns_;
  std::vector<std::string> labels_;  // per column: its name as cards and headers give it
  const ColumnDef* standard_[std::size(kStandardColumns)] = {};
};

// Every line break (CR LF, LF, CR) of text as the messenger keeps it (CR
// LF), into out.
void MessengerLineBreaksInto(std::string_view text, std::string& out) {
  if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; })) {
    out.assign(text);
    return;
  }
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    out.append(text.data() + i, end - i);
    if (end == text.size()) break;
    out += "\r\n";
    i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

// A BDAY value as the Birthday column keeps it (birthday.h), the year
// that X-APPLE-OMIT-YEAR names read as none; anything else as it is.
std::string BirthdayFromCard(const VcardProperty& property, const std::string& value) {
  std::string_view omitted;
  property.FirstValue("X-APPLE-OMIT-YEAR", omitted);
  std::string stored;
  return StoredBirthday(value, stored, omitted) ? stored : value;
}

// Where a value came from, for messages: a property's name ("FN", "NOTE")
// or what another program's CSV layout says, as it is; or (column) the name
// of the column that a card's X-WENDAX-COLUMN or a CSV header gives.
struct ValueSource {
  std::string text;
  bool column = false;

  void Set(std::string_view given, bool isColumn) {
    text.assign(given);
    column = isColumn;
  }
  std::string Text() const { return column ? Fill(Tr("the column {1}"), {text}) : text; }
};

// A card or CSV row on its way into the rows: its values by the table's
// columns, in the order they were first given. Kept from row to row, so
// that its strings serve again.
class ContactRow {
 public:
  struct Slot {
    bool set = false;
    bool taken = false;  // its Windows-1250 form is among the row's values
    std::string utf8;
    ValueSource source;
    std::string bytes;  // its Windows-1250 form
  };

  explicit ContactRow(size_t columns) : slots_(columns) {}

  void Clear() {
    for (size_t index : order_) slots_[index].set = false;
    order_.clear();
    label.clear();
    rowId = 0;
    identityCarried = false;
    cardUid.clear();
    nameReplaced = false;
    leftOut.clear();
  }

  // The value of the column at index; one it has keeps its place.
  Slot& Set(size_t index) {
    Slot& slot = slots_[index];
    if (!slot.set) {
      slot.set = true;
      order_.push_back(index);
    }
    return slot;
  }
  bool Has(size_t index) const { return slots_[index].set; }
  Slot& At(size_t index) { return slots_[index]; }
  const std::vector<size_t>& Order() const { return order_; }

  std::string label;  // 'card 3 "Gosia Kowalczyk" (line 40)'
  int32_t rowId = 0;  // the flagged row id that a CSV row's id names; 0 for none
  bool identityCarried = false;  // it carries every level-1 key column
  std::string cardUid;           // a card's UID as card_uid.h writes it
  bool nameReplaced = false;     // its display name had characters replaced
  std::vector<std::string> leftOut;

 private:
  std::vector<Slot> slots_;    // by the table's columns
  std::vector<size_t> order_;  // the slots set, in the order they were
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

// The Windows-1250 byte of each character below U+2123 (the last one the
// code page has), -1 where it has none.
class Cp1250Bytes {
 public:
  Cp1250Bytes() {
    for (uint32_t code = 0; code < kEnd; ++code) bytes_[code] = static_cast<int16_t>(Cp1250Byte(code));
  }
  int Of(uint32_t code) const { return code < kEnd ? bytes_[code] : -1; }

 private:
  static constexpr uint32_t kEnd = 0x2123;
  int16_t bytes_[kEnd];
};

const Cp1250Bytes& Windows1250Bytes() {
  static const Cp1250Bytes bytes;
  return bytes;
}

void PutNumber(std::string& cells, size_t number) {
  for (; number >= 0x80; number >>= 7) cells += static_cast<char>((number & 0x7F) | 0x80);
  cells += static_cast<char>(number);
}

size_t TakeNumber(const char*& at) {
  size_t number = 0;
  for (int shift = 0;; shift += 7) {
    const unsigned char byte = static_cast<unsigned char>(*at++);
    number |= static_cast<size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return number;
  }
}

// How large a block of rows is made.
constexpr size_t kRowBlock = size_t{4} << 20;

// The rows for the contacts table as they are turned, one by one: the
// table's carried columns described with the key marks every contacts
// document carries, and each row's values packed in their order.
class RowPacker {
 public:
  RowPacker(const DataTable& contacts, const ContactColumns& columns, const AddressBookOptions& options,
            AddressBookRows& out)
      : replace_(options.replaceUnmappable), columns_(columns), out_(out) {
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
      slotOf_.push_back(columns.Index(&column));
      out.columns.push_back(std::move(described));
    }
    for (const KeyColumn& key : kContactKeyColumns) {
      const ColumnDef* column = columns.ById(key.id);
      if (key.level == 1) identitySlots_.push_back(column != nullptr ? columns.Index(column) : kNoSlot);
    }
    if (!Utf8ToCp1250(options.owner, out.owner)) out.owner.clear();
  }

  // False with error when a value has no form in Windows-1250.
  bool Add(ContactRow& row, std::string& error) {
    if (!ToWindows1250(row, error)) return false;
    identity_.clear();
    if (row.identityCarried) {
      for (size_t slot : identitySlots_) {
        if (slot != kNoSlot && row.Has(slot) && row.At(slot).taken) identity_ += row.At(slot).bytes;
        identity_ += '\0';
      }
    }
    CardUidBytes uid;
    const bool hasUid = !row.cardUid.empty() && CardUidToBytes(row.cardUid, uid);
    NamedRows::Row named;
    named.rowId = row.rowId;
    named.label = row.label;
    named.identityCarried = row.identityCarried;
    named.identity = identity_;
    named.cardUid = hasUid ? std::string_view(reinterpret_cast<const char*>(uid.data()), uid.size()) : "";
    named.nameReplaced = row.nameReplaced;
    out_.named.Add(named);
    // In the order of the columns, as a document's row lists its cells.
    size_t size = 0;
    for (size_t slot : slotOf_) {
      if (row.Has(slot) && row.At(slot).taken) size += 8 + row.At(slot).bytes.size();
    }
    if (out_.blocks.empty() || out_.blocks.back().capacity() - out_.blocks.back().size() < size) {
      out_.blocks.emplace_back();
      out_.blocks.back().reserve(std::max(kRowBlock, size));
      out_.blockRows.push_back(0);
    }
    std::string& cells = out_.blocks.back();
    for (uint32_t index = 0; index < slotOf_.size(); ++index) {
      const size_t slot = slotOf_[index];
      if (!row.Has(slot) || !row.At(slot).taken) continue;
      const std::string& bytes = row.At(slot).bytes;
      PutNumber(cells, index);
      PutNumber(cells, bytes.size());
      cells += bytes;
      ++out_.cellCount;
    }
    out_.rowEnds.push_back(static_cast<uint32_t>(cells.size()));
    ++out_.blockRows.back();
    return true;
  }

 private:
  static constexpr size_t kNoSlot = static_cast<size_t>(-1);

  // The Windows-1250 form of row's values (an empty number is none: it
  // leaves the value as it is); false with error when a character has no
  // form there and nothing may replace it. Notes what was replaced or left
  // out.
  bool ToWindows1250(ContactRow& row, std::string& error) {
    const Cp1250Bytes& table = Windows1250Bytes();
    replaced_.clear();
    for (size_t index : row.Order()) {
      ContactRow::Slot& slot = row.At(index);
      const ColumnDef& column = columns_.At(index);
      slot.taken = false;
      if (IsNumberColumn(column) && slot.utf8.empty()) continue;
      const std::string& utf8 = slot.utf8;
      std::string& bytes = slot.bytes;
      bytes.clear();
      size_t i = 0;
      while (i < utf8.size()) {
        // A run of ASCII as it is.
        size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
        bytes.append(utf8, i, ascii - i);
        i = ascii;
        if (i == utf8.size()) break;
        uint32_t code = 0;
        const size_t start = i;
        NextUtf8CodePoint(utf8, i, code);  // the readers checked that it is UTF-8
        const int byte = table.Of(code);
        if (byte >= 0) {
          bytes += static_cast<char>(byte);
          continue;
        }
        const std::string character = utf8.substr(start, i - start);
        if (!replace_) {
          error = Fill(Tr("{1}: {2} holds \"{3}\" ({4}), which Windows-1250 lacks (--replace-unmappable puts a near "
                          "character in its place)"),
                       {row.label, slot.source.Text(), character, CodePointText(code)});
          return false;
        }
        const std::string near = NearWindows1250(code);
        bytes += near;
        if (columns_.Label(index) == kDisplay) row.nameReplaced = true;
        replaced_.push_back(Fill(Tr("\"{1}\" ({2}) in {3} by \"{4}\""),
                                 {character, CodePointText(code), slot.source.Text(), near}));
      }
      slot.taken = true;
    }
    if (!replaced_.empty()) {
      std::string text;
      for (const std::string& item : replaced_) text += (text.empty() ? "" : ", ") + item;
      out_.notes.push_back(Fill(Tr("{1}: replaced {2}"), {row.label, text}));
    }
    if (!row.leftOut.empty()) {
      std::string text;
      for (const std::string& item : row.leftOut) text += (text.empty() ? "" : ", ") + item;
      out_.notes.push_back(Fill(Tr("{1}: left out {2}"), {row.label, text}));
    }
    return true;
  }

  bool replace_;
  const ContactColumns& columns_;
  AddressBookRows& out_;
  std::vector<size_t> slotOf_;         // per column of out.columns: its slot in a row
  std::vector<size_t> identitySlots_;  // per level-1 key column: its slot, or kNoSlot
  std::vector<std::string> replaced_;
  std::string identity_;
};

// The value of a standard column for row, or a note that the profile has no
// such column.
void SetStandard(ContactRow& row, const ContactColumns& columns, const char* column, std::string_view value,
                 std::string_view property, bool propertyIsColumn = false) {
  // A card sets only what it carries.
  if (value.empty()) return;
  const ColumnDef* found = columns.Standard(column);
  if (found == nullptr || !Carried(*found)) {
    row.leftOut.push_back(
        Fill(Tr("{1} (the contacts table has no column {2})"), {std::string(property), std::string(column)}));
    return;
  }
  ContactRow::Slot& slot = row.Set(columns.Index(found));
  slot.utf8.assign(value);
  slot.source.Set(property, propertyIsColumn);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What a card's property is to its contact.
enum class PropertyKind {
  Other, Fn, N, Tel, Email, Adr, Nickname, Categories, Note, Bday, Uid, Net, MessengerUid, Column, Org, OfTheCard
};

struct NamedKind {
  std::string_view name;
  PropertyKind kind;
};
constexpr NamedKind kPropertyKinds[] = {
    {"FN", PropertyKind::Fn},           {"N", PropertyKind::N},
    {"TEL", PropertyKind::Tel},         {"EMAIL", PropertyKind::Email},
    {"ADR", PropertyKind::Adr},         {"NICKNAME", PropertyKind::Nickname},
    {"CATEGORIES", PropertyKind::Categories}, {"NOTE", PropertyKind::Note},
    {"BDAY", PropertyKind::Bday},       {"UID", PropertyKind::Uid},
    {kNetProperty, PropertyKind::Net},  {kUidProperty, PropertyKind::MessengerUid},
    {kColumnProperty, PropertyKind::Column}, {"ORG", PropertyKind::Org},
};

PropertyKind KindOf(const std::string& name) {
  for (const NamedKind& known : kPropertyKinds) {
    if (known.name.size() == name.size() && known.name == name) return known.kind;
  }
  for (std::string_view passed : kCardProperties) {
    if (name == passed) return PropertyKind::OfTheCard;
  }
  return PropertyKind::Other;
}

// The properties a card's contact is made of: one among them that cannot be
// read leaves the card unread.
bool IsCarried(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::Fn:
    case PropertyKind::N:
    case PropertyKind::Nickname:
    case PropertyKind::Email:
    case PropertyKind::Adr:
    case PropertyKind::Note:
    case PropertyKind::Bday:
    case PropertyKind::Categories:
    case PropertyKind::Net:
    case PropertyKind::MessengerUid:
    case PropertyKind::Column: return true;
    default: return false;
  }
}

bool Empty(const VcardProperty& property) {
  for (char c : property.value) {
    if (c != ';' && c != ',' && c != ' ') return false;
  }
  return true;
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

// Cards turned into contact rows, one after another; what it holds serves
// from card to card.
class CardTurner {
 public:
  explicit CardTurner(const ContactColumns& columns) : columns_(columns), label_(Tr("card {1}{2} (line {3})")) {}

  // A card as a contact row. False with why for a card that cannot be read.
  bool Turn(const Vcard& card, size_t number, ContactRow& row, std::string& why) {
    row.Clear();
    kinds_.clear();
    for (const VcardProperty& property : card.properties) kinds_.push_back(KindOf(property.name));
    NameCard(card);
    const std::string shown = display_.empty() ? "" : " " + Quoted(display_);
    row.label = Fill(label_, {std::to_string(number), shown, std::to_string(card.line)});
    if (card.problem.line != 0) {
      why = Fill(Tr("line {1} {2}"), {std::to_string(card.problem.line), card.problem.message});
      return false;
    }
    const VcardProperty* phone = ChosenPhone(card);
    for (size_t i = 0; i < card.properties.size(); ++i) {
      const VcardProperty& property = card.properties[i];
      if (property.problem.empty()) continue;
      if (&property == phone || IsCarried(kinds_[i])) {
        why = Fill(Tr("line {1} {2}"), {std::to_string(property.line), property.problem});
        return false;
      }
    }
    if (display_.empty()) {
      why = Tr("it has neither FN nor N, nor ORG, EMAIL or TEL to name it by");
      return false;
    }
    MessengerLineBreaksInto(display_, text_);
    SetStandard(row, columns_, kDisplay, text_, source_);
    phone_ = phone;
    taken_ = 0;
    pending_ = 0;
    for (size_t i = 0; i < card.properties.size(); ++i) Take(card.properties[i], kinds_[i], row);
    Finish(row);
    return true;
  }

 private:
  // What takes a property's first value only.
  enum Taken : unsigned { kTakenEmail = 1, kTakenNote = 2, kTakenBday = 4, kTakenNickname = 8, kTakenCategories = 16,
                          kTakenAdr = 32 };

  // A value of X-WENDAX-COLUMN, waiting for the card's standard properties.
  struct Pending {
    size_t index;
    std::string utf8;
    std::string column;
  };

  // The card's name: its first FN and first N (an empty one is none), N's
  // five parts (family, given, additional, prefixes, suffixes), the name the
  // contact is shown by and the property it comes from. A card without FN
  // and N is shown, as address books show it, by its organization, else its
  // first e-mail, else its first phone.
  void NameCard(const Vcard& card) {
    fn_ = nullptr;
    n_ = nullptr;
    for (size_t i = 0; i < card.properties.size(); ++i) {
      const VcardProperty& property = card.properties[i];
      if (!property.problem.empty() || Empty(property)) continue;
      if (kinds_[i] == PropertyKind::Fn && fn_ == nullptr) fn_ = &property;
      if (kinds_[i] == PropertyKind::N && n_ == nullptr) n_ = &property;
    }
    if (n_ != nullptr) {
      VcardParts(n_->value, ';', parts_);
    } else {
      parts_.clear();
    }
    parts_.resize(5);
    display_.clear();
    source_ = "";
    if (fn_ != nullptr) {
      AppendUnescapedVcardText(fn_->value, display_);
      source_ = "FN";
    } else if (n_ != nullptr) {
      display_ = parts_[1];
      if (!parts_[0].empty()) display_ += (display_.empty() ? "" : " ") + parts_[0];
      source_ = "N";
    }
    constexpr std::pair<PropertyKind, const char*> kOthers[] = {
        {PropertyKind::Org, "ORG"}, {PropertyKind::Email, "EMAIL"}, {PropertyKind::Tel, "TEL"}};
    for (const auto& [kind, other] : kOthers) {
      for (size_t i = 0; i < card.properties.size(); ++i) {
        if (!display_.empty()) return;
        const VcardProperty& property = card.properties[i];
        if (kinds_[i] != kind || !property.problem.empty()) continue;
        VcardParts(property.value, ';', scratch_);
        display_ = scratch_.front();
        if (display_.compare(0, 4, "tel:") == 0) display_.erase(0, 4);
        source_ = other;
      }
    }
  }

  // The TEL a card's cellphone is taken from, or null: never a fax or a
  // pager; a cellphone before other phones, and among equals the preferred
  // (TYPE=PREF, or the lowest PREF=) before the first.
  const VcardProperty* ChosenPhone(const Vcard& card) const {
    const VcardProperty* chosen = nullptr;
    int chosenRank = 0;
    for (size_t i = 0; i < card.properties.size(); ++i) {
      const VcardProperty& property = card.properties[i];
      if (kinds_[i] != PropertyKind::Tel || (property.problem.empty() && Empty(property))) continue;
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

  // A card's property into the row, in the card's order. Of most standard
  // properties the first value is carried and the others are named as left
  // out; the values of X-WENDAX-COLUMN wait for Finish.
  void Take(const VcardProperty& property, PropertyKind kind, ContactRow& row) {
    const std::string& name = property.name;
    // A card sets only what it carries: an empty property sets nothing.
    if (Empty(property) && kind != PropertyKind::Column) return;
    // The value without its escapes, its line breaks as the messenger keeps
    // them; most values have neither.
    std::string_view text = property.value;
    if (std::any_of(text.begin(), text.end(), [](char c) { return c == '\\' || c == '\r' || c == '\n'; })) {
      unescaped_.clear();
      AppendUnescapedVcardText(property.value, unescaped_);
      MessengerLineBreaksInto(unescaped_, text_);
      text = text_;
    }
    if (!property.problem.empty()) {
      row.leftOut.push_back(Fill(Tr("{1} (line {2} {3})"), {name, std::to_string(property.line), property.problem}));
      return;
    }
    if (&property == fn_ || &property == n_) {
      if (&property == n_) TakeName(row);
      return;
    }
    switch (kind) {
      case PropertyKind::Fn:
      case PropertyKind::N:
        row.leftOut.push_back(Fill(Tr("{1} {2} (only the first is carried)"), {name, Quoted(std::string(text))}));
        break;
      case PropertyKind::Tel: TakePhone(property, text, row); break;
      case PropertyKind::Email: FirstOf(kTakenEmail, name, text, kEmail, row); break;
      case PropertyKind::Adr: TakeAddress(property, text, row); break;
      case PropertyKind::Nickname:
      case PropertyKind::Categories: TakeList(property, kind, row); break;
      case PropertyKind::Note: FirstOf(kTakenNote, name, text, kInfo, row); break;
      case PropertyKind::Bday:
        FirstOf(kTakenBday, name, BirthdayFromCard(property, std::string(text)), kBirthday, row);
        break;
      case PropertyKind::Uid: row.cardUid = CardUidOf(text); break;
      case PropertyKind::Net: SetStandard(row, columns_, kNet, text, name); break;
      case PropertyKind::MessengerUid: SetStandard(row, columns_, kUid, text, name); break;
      case PropertyKind::Column: TakeColumn(property, text, row); break;
      case PropertyKind::OfTheCard: break;
      default: row.leftOut.push_back(name);
    }
  }

  // A standard property, which the address book shows and edits, comes
  // before the same column written as X-WENDAX-COLUMN.
  void Finish(ContactRow& row) {
    for (size_t i = 0; i < pending_; ++i) {
      const Pending& value = pendings_[i];
      if (row.Has(value.index)) {
        row.leftOut.push_back(Fill(Tr("{1} {2} (the card's standard property sets that column)"),
                                   {kColumnProperty, Quoted(columns_.Label(value.index))}));
      } else {
        ContactRow::Slot& slot = row.Set(value.index);
        slot.utf8 = value.utf8;
        slot.source.Set(value.column, true);
      }
    }
  }

  void FirstOf(unsigned taken, const std::string& name, std::string_view value, const char* column,
               ContactRow& row) {
    if ((taken_ & taken) == 0) {
      taken_ |= taken;
      SetStandard(row, columns_, column, value, name);
    } else {
      row.leftOut.push_back(Fill(Tr("{1} {2} (only the first is carried)"), {name, Quoted(std::string(value))}));
    }
  }

  void TakeName(ContactRow& row) {
    MessengerLineBreaksInto(parts_[0], scratchText_);
    SetStandard(row, columns_, kSurname, scratchText_, "N");
    MessengerLineBreaksInto(parts_[1], scratchText_);
    SetStandard(row, columns_, kName, scratchText_, "N");
    if (!parts_[2].empty() || !parts_[3].empty() || !parts_[4].empty()) {
      row.leftOut.push_back(Fill(Tr("the other parts of N ({1})"), {VcardText(n_->value)}));
    }
  }

  void TakePhone(const VcardProperty& property, std::string_view text, ContactRow& row) {
    std::string_view number = text;
    if (number.compare(0, 4, "tel:") == 0) number.remove_prefix(4);
    if (&property == phone_) {
      SetStandard(row, columns_, kCellphone, number, "TEL");
    } else {
      row.leftOut.push_back(Fill(Tr("TEL {1} (one phone is carried, the cellphone; never a fax or a pager)"),
                                 {Quoted(std::string(number))}));
    }
  }

  // Of addresses only the locality of the first that has one is carried:
  // one without (Gmail writes the whole address in the street) sets no city.
  void TakeAddress(const VcardProperty& property, std::string_view text, ContactRow& row) {
    VcardParts(property.value, ';', scratch_);
    scratch_.resize(7);
    const bool first = !scratch_[3].empty() && (taken_ & kTakenAdr) == 0;
    if (first) {
      taken_ |= kTakenAdr;
      MessengerLineBreaksInto(scratch_[3], scratchText_);
      SetStandard(row, columns_, kCity, scratchText_, "ADR");
    }
    bool more = !first;
    for (size_t i = 0; i < scratch_.size(); ++i) more = more || (i != 3 && !scratch_[i].empty());
    if (more) {
      row.leftOut.push_back(Fill(first ? Tr("ADR {1} (only its locality is carried)")
                                       : Tr("ADR {1} (only the first address's locality is carried)"),
                                 {Quoted(std::string(text))}));
    }
  }

  // NICKNAME and CATEGORIES: the first item of the list; an address book's
  // own labels are no group.
  void TakeList(const VcardProperty& property, PropertyKind kind, ContactRow& row) {
    const std::string& name = property.name;
    const bool categories = kind == PropertyKind::Categories;
    VcardParts(property.value, ',', scratch_);
    size_t items = 0;
    for (const std::string& item : scratch_) {
      if (item.empty() || (categories && SystemLabel(item))) continue;
      MessengerLineBreaksInto(item, scratchText_);
      if (items++ == 0) {
        FirstOf(categories ? kTakenCategories : kTakenNickname, name, scratchText_, categories ? kGroup : kNick, row);
      } else {
        row.leftOut.push_back(Fill(Tr("{1} {2} (only the first is carried)"), {name, Quoted(scratchText_)}));
      }
    }
  }

  void TakeColumn(const VcardProperty& property, std::string_view text, ContactRow& row) {
    std::string_view columnName;
    property.FirstValue(kColumnParameter, columnName);
    const ColumnDef* column = columns_.Find(columnName);
    if (column == nullptr || !Carried(*column)) {
      row.leftOut.push_back(Fill(Tr("{1} {2} (the contacts table has no such column)"),
                                 {property.name, Quoted(std::string(columnName))}));
    } else if (!text.empty() || IsNumberColumn(*column)) {
      if (pending_ == pendings_.size()) pendings_.emplace_back();
      Pending& value = pendings_[pending_++];
      value.index = columns_.Index(column);
      value.utf8.assign(text);
      value.column.assign(columnName);
    }
  }

  const ContactColumns& columns_;
  const std::string label_;  // the pattern of a card's label
  std::vector<PropertyKind> kinds_;  // of the card's properties
  const VcardProperty* fn_ = nullptr;
  const VcardProperty* n_ = nullptr;
  const VcardProperty* phone_ = nullptr;  // the TEL to carry (ChosenPhone), or null
  std::vector<std::string> parts_;  // N's parts
  std::string display_;
  const char* source_ = "";
  unsigned taken_ = 0;  // the properties whose first value is carried
  std::vector<Pending> pendings_;
  size_t pending_ = 0;  // of pendings_, the card's
  std::string unescaped_, text_, scratchText_;
  std::vector<std::string> scratch_;
};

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
    return column == nullptr ? std::string() : CellBytes(table, position, *column);
  };
  std::string text;
  AppendContactCardUid(text, value(net_), value(uid_), table.GetRowId(position), value(display_));
  return text;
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
      : columns(table), out(rows), packer(table, columns, options, rows), turner(columns), row(columns.Count()) {}
  ContactColumns columns;
  AddressBookRows& out;
  RowPacker packer;
  CardTurner turner;
  ContactRow row;
  size_t count = 0;
  bool failed = false;
  std::string error;
  std::string why;
};

CardRows::CardRows(const DataTable& contacts, const AddressBookOptions& options, AddressBookRows& out)
    : turning_(std::make_unique<Turning>(contacts, options, out)) {}

CardRows::~CardRows() = default;

void CardRows::Add(const Vcard& card) {
  Turning& turning = *turning_;
  ++turning.count;
  // After a value that cannot be turned only the cards are counted.
  if (turning.failed) return;
  if (!turning.turner.Turn(card, turning.count, turning.row, turning.why)) {
    turning.out.skipped.push_back(turning.row.label + ": " + turning.why);
  } else if (!turning.packer.Add(turning.row, turning.error)) {
    turning.failed = true;
  }
}

size_t CardRows::Count() const { return turning_->count; }

bool CardRows::Finish(std::string& error) const {
  if (turning_->failed) error = turning_->error;
  return !turning_->failed;
}

namespace {

// The names of columns, quoted, at most ten of them.
std::string NamesOf(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size() && i < 10; ++i) text += (i == 0 ? "" : ", ") + Quoted(names[i]);
  if (names.size() > 10) text += Fill(Tr(" and {1} more"), {std::to_string(names.size() - 10)});
  return text;
}

// A CSV field without the quote that keeps a spreadsheet from running it
// (UnprotectedCsvField), which only a field that starts with one can have.
std::string_view Unprotected(const std::string& field, std::string& scratch) {
  if (field.empty() || field[0] != '\'') return field;
  scratch = UnprotectedCsvField(field);
  return scratch;
}

}  // namespace

struct CsvRows::Turning {
  Turning(const DataTable& table, const AddressBookOptions& options, AddressBookRows& rows)
      : columns(table),
        out(rows),
        packer(table, columns, options, rows),
        row(columns.Count()),
        linePattern(Tr("line {1}")) {}

  // The header's names: the table's own columns, or another program's
  // layout. False with error when they cannot be placed.
  bool Header(const CsvRow& record) {
    for (const std::string& name : record.fields) header.push_back(UnprotectedCsvField(name));
    layout = ForeignCsvLayout(header);
    if (layout != nullptr) {
      out.layout = LayoutProgram(*layout);
      return true;
    }
    fieldColumns.assign(header.size(), nullptr);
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
      const ColumnDef* column = columns.Find(name);
      if (column == nullptr || (column->type & COLF_NOT_STORED) != 0) {
        unknown.push_back(name);
        continue;
      }
      own = true;
      if ((column->type & COL_KIND_MASK) == COL_BINARY) {
        binary += (binary.empty() ? "" : ", ") + name;
        continue;
      }
      fieldColumns[i] = column;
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
      for (const ColumnDef* column : fieldColumns) carried = carried || (column != nullptr && column->id == key.id);
      if (key.level == 1 && !carried) identityCarried = false;
    }
    return true;
  }

  // A row of another program's CSV: it sets only what it gives a value.
  void ForeignRow(const CsvRow& record) {
    std::vector<std::string> fields;
    for (const std::string& field : record.fields) fields.push_back(UnprotectedCsvField(field));
    std::vector<ForeignValue> values;
    ReadForeignRecord(*layout, header, fields, values, row.leftOut);
    std::string shown;
    for (const ForeignValue& value : values) {
      if (std::string(value.column) == kDisplay) shown = " " + Quoted(value.utf8);
      MessengerLineBreaksInto(value.utf8, text);
      SetStandard(row, columns, value.column, text, value.source);
    }
    row.label = Fill(linePattern, {std::to_string(record.line)}) + shown;
  }

  // A row in the table's own columns.
  void OwnRow(const CsvRow& record) {
    row.label = Fill(linePattern, {std::to_string(record.line)});
    row.identityCarried = identityCarried;
    if (idField >= 0 && !record.fields[static_cast<size_t>(idField)].empty()) {
      const std::string& id = record.fields[static_cast<size_t>(idField)];
      row.label += Fill(Tr(" (row id {1})"), {id});
      ids.clear();
      if (ParseRowIdList(id, ids) && ids.size() == 1) row.rowId = ids[0].id;
    }
    for (size_t i = 0; i < fieldColumns.size(); ++i) {
      const ColumnDef* column = fieldColumns[i];
      if (column == nullptr) continue;
      ContactRow::Slot& slot = row.Set(columns.Index(column));
      MessengerLineBreaksInto(Unprotected(record.fields[i], unprotected), slot.utf8);
      slot.source.Set(header[i], true);
    }
  }

  ContactColumns columns;
  AddressBookRows& out;
  RowPacker packer;
  ContactRow row;
  const std::string linePattern;  // of a row's label
  size_t count = 0;  // records added, the header among them
  bool failed = false;
  std::string error;
  std::vector<std::string> header;  // its names, unprotected
  const CsvLayout* layout = nullptr;
  std::vector<const ColumnDef*> fieldColumns;  // per field of the table's own columns: its column, or null
  int idField = -1;
  bool identityCarried = true;
  std::vector<TypedRowId> ids;
  std::string text, unprotected;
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
  turning.row.Clear();
  if (turning.layout != nullptr) {
    turning.ForeignRow(record);
  } else {
    turning.OwnRow(record);
  }
  turning.failed = !turning.packer.Add(turning.row, turning.error);
}

bool CsvRows::Finish(std::string& error) const {
  if (turning_->count == 0) {
    error = Tr("it holds no header of column names");
    return false;
  }
  if (turning_->failed) error = turning_->error;
  return !turning_->failed;
}

bool CardUidToBytes(std::string_view uid, CardUidBytes& bytes) {
  constexpr std::string_view kPrefix = "urn:uuid:";
  if (uid.size() != kPrefix.size() + 36 || uid.substr(0, kPrefix.size()) != kPrefix) return false;
  size_t at = kPrefix.size();
  for (unsigned char& byte : bytes) {
    if (uid[at] == '-') ++at;
    int digits[2];
    for (int& digit : digits) {
      const char c = uid[at++];
      digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
    }
    byte = static_cast<unsigned char>(digits[0] * 16 + digits[1]);
  }
  return at == uid.size();
}

void NamedRows::Add(const Row& row) {
  rowIds_.push_back(row.rowId);
  marks_.push_back(static_cast<uint8_t>((row.identityCarried ? kIdentityCarried : 0) |
                                        (row.nameReplaced ? kNameReplaced : 0)));
  for (std::string_view text : {row.label, row.identity, row.cardUid}) {
    texts_ += text;
    ends_.push_back(texts_.size());
  }
}

NamedRows::Row NamedRows::operator[](size_t i) const {
  const auto text = [this, i](size_t part) {
    const size_t start = i == 0 && part == 0 ? 0 : ends_[3 * i + part - 1];
    return std::string_view(texts_).substr(start, ends_[3 * i + part] - start);
  };
  Row row;
  row.rowId = rowIds_[i];
  row.label = text(0);
  row.identityCarried = (marks_[i] & kIdentityCarried) != 0;
  row.identity = text(1);
  row.cardUid = text(2);
  row.nameReplaced = (marks_[i] & kNameReplaced) != 0;
  return row;
}

AddressBookRowSource::AddressBookRowSource(AddressBookRows& rows) : rows_(rows) {
  // Room for the values as the row phase packs them: a column id and a
  // length take at most 8 bytes there.
  for (const std::string& block : rows_.blocks) size_ += block.size();
  size_ += 8 * rows_.cellCount;
}

bool AddressBookRowSource::NextRow() {
  if (row_ >= rows_.rowEnds.size()) return false;
  if (row_ == 0 || row_ == blockEnd_) {
    // The block read to its end goes.
    if (row_ != 0) std::string().swap(rows_.blocks[block_++]);
    blockEnd_ = row_ + rows_.blockRows[block_];
    at_ = rows_.blocks[block_].data();
  } else {
    at_ = end_;
  }
  end_ = rows_.blocks[block_].data() + rows_.rowEnds[row_];
  ++row_;
  return true;
}

bool AddressBookRowSource::NextCell(RowCell& cell) {
  if (at_ >= end_) return false;
  const DescribedColumn& column = rows_.columns[TakeNumber(at_)];
  const size_t size = TakeNumber(at_);
  // A cell names its column as the descriptor does, a nameless one by its id.
  cell.name = column.name;
  if (column.name.empty()) {
    cell.idText = column.idText;
  } else {
    cell.idText.clear();
  }
  cell.text.assign(at_, size);
  cell.encoded = false;
  cell.start = std::string::npos;
  cell.end = std::string::npos;
  at_ += size;
  return true;
}

size_t AddressBookRowSource::Size() const { return size_; }

void AddressBookRowSource::Done() {
  std::vector<std::string>().swap(rows_.blocks);
  std::vector<uint32_t>().swap(rows_.rowEnds);
  std::vector<size_t>().swap(rows_.blockRows);
}

}  // namespace wendax
