#include "address_book/foreign_csv.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "terminal/translation.h"

namespace wendax {

namespace {

// What a column of another program's CSV is to the contacts.
enum class Role {
  None,          // not carried: a value in it is named as left out
  Quiet,         // says something of another column's value ("E-mail 1 - Type"), or the program's default
  Display,
  Name,
  Surname,
  Nick,
  Email,
  Mobile,        // a cellphone column
  PhoneType,     // Google's "Phone N - Type" ("Mobile", "Home Fax", ...)
  PhoneValue,    // and its "Phone N - Value"
  City,
  Birthday,
  BirthYear,
  BirthMonth,
  BirthDay,
  Info,
  Group,
  Organization,  // names a contact that has no name
};

// A column of a layout: its name ("{n}" stands for the number of a repeated
// column), what it is, and whether the export writes it.
struct LayoutColumn {
  const char* name;
  Role role;
  bool written = false;
};

}  // namespace

struct CsvLayout {
  const char* program;
  std::vector<const char*> marks;  // columns that only this program's header names
  std::vector<LayoutColumn> columns;
  const char* groupSeparator;  // between the groups (labels, categories) of a field
  const char* valueSeparator;  // between the values of one field ("" for none)
};

namespace {

constexpr const char* kDisplay = "Display";
constexpr const char* kName = "Name";
constexpr const char* kSurname = "Surname";
constexpr const char* kNick = "Nick";
constexpr const char* kCellphone = "Cellphone";
constexpr const char* kEmail = "Email";
constexpr const char* kCity = "City";
constexpr const char* kBirthday = "Birthday";
constexpr const char* kInfo = "Info";
constexpr const char* kGroup = "Group";

// Google Contacts' two generations share one layout: the old header
// ("Name,Given Name,Additional Name,Family Name,...,Group Membership,E-mail 1
// - Type,E-mail 1 - Value,...") and the new ("First Name,Middle Name,Last
// Name,...,File As,...,Labels,E-mail 1 - Label,E-mail 1 - Value,...") name
// their columns apart. A field holds several values joined by " ::: ".
// Outlook writes 92 columns in the language of its installation; both
// English and Polish are read. Thunderbird ends its header with a comma.
const CsvLayout kLayouts[] = {
    {"Google Contacts",
     {"Given Name", "Family Name", "Additional Name", "Group Membership", "Labels", "File As", "Phonetic First Name",
      "E-mail 1 - Value", "Phone 1 - Value"},
     {{"Name", Role::Display},
      {"Given Name", Role::Name},
      {"First Name", Role::Name, true},
      {"Family Name", Role::Surname},
      {"Last Name", Role::Surname, true},
      {"Nickname", Role::Nick, true},
      {"File As", Role::Display, true},
      {"Birthday", Role::Birthday, true},
      {"Notes", Role::Info, true},
      {"Group Membership", Role::Group},
      {"Labels", Role::Group, true},
      {"E-mail {n} - Type", Role::Quiet},
      {"E-mail {n} - Label", Role::Quiet},
      {"E-mail {n} - Value", Role::Email, true},
      {"Phone {n} - Type", Role::PhoneType},
      {"Phone {n} - Label", Role::PhoneType, true},
      {"Phone {n} - Value", Role::PhoneValue, true},
      {"Address {n} - Type", Role::Quiet},
      {"Address {n} - Label", Role::Quiet},
      {"Address {n} - City", Role::City, true},
      {"Organization 1 - Name", Role::Organization},
      {"Organization Name", Role::Organization}},
     " ::: ",
     " ::: "},
    {"Outlook",
     {"E-mail Address", "Mobile Phone", "Business Phone", "Business City", "E-mail Display Name", "Home Street"},
     {{"First Name", Role::Name, true},
      {"Last Name", Role::Surname, true},
      {"Company", Role::Organization},
      {"Home City", Role::City, true},
      {"Business City", Role::City},
      {"Other City", Role::City},
      {"Mobile Phone", Role::Mobile, true},
      {"Birthday", Role::Birthday, true},
      {"Categories", Role::Group, true},
      {"E-mail Address", Role::Email, true},
      {"E-mail 2 Address", Role::Email},
      {"E-mail 3 Address", Role::Email},
      {"Notes", Role::Info, true},
      {"E-mail Type", Role::Quiet},
      {"E-mail Display Name", Role::Quiet},
      {"E-mail 2 Type", Role::Quiet},
      {"E-mail 2 Display Name", Role::Quiet},
      {"E-mail 3 Type", Role::Quiet},
      {"E-mail 3 Display Name", Role::Quiet},
      {"Gender", Role::Quiet},
      {"Initials", Role::Quiet},
      {"Priority", Role::Quiet},
      {"Private", Role::Quiet},
      {"Sensitivity", Role::Quiet},
      {"Anniversary", Role::Quiet}},
     ";",
     ""},
    {"Outlook",
     {"Adres e-mail", "Telefon komórkowy", "Telefon służbowy", "Miejscowość (dom)", "Miejscowość (służbowy)",
      "Nazwa wyświetlana e-mail"},
     {{"Imię", Role::Name},
      {"Nazwisko", Role::Surname},
      {"Firma", Role::Organization},
      {"Miejscowość (dom)", Role::City},
      {"Miejscowość (służbowy)", Role::City},
      {"Miejscowość (inny)", Role::City},
      {"Telefon komórkowy", Role::Mobile},
      {"Urodziny", Role::Birthday},
      {"Kategorie", Role::Group},
      {"Adres e-mail", Role::Email},
      {"Adres e-mail 2", Role::Email},
      {"Adres e-mail 3", Role::Email},
      {"Notatki", Role::Info},
      {"Typ e-mail", Role::Quiet},
      {"Nazwa wyświetlana e-mail", Role::Quiet},
      {"Typ e-mail 2", Role::Quiet},
      {"Nazwa wyświetlana e-mail 2", Role::Quiet},
      {"Typ e-mail 3", Role::Quiet},
      {"Nazwa wyświetlana e-mail 3", Role::Quiet},
      {"Płeć", Role::Quiet},
      {"Inicjały", Role::Quiet},
      {"Priorytet", Role::Quiet},
      {"Prywatne", Role::Quiet},
      {"Poufność", Role::Quiet},
      {"Rocznica", Role::Quiet}},
     ";",
     ""},
    {"Thunderbird",
     {"Primary Email", "Secondary Email", "Mobile Number", "Screen Name", "Display Name", "Birth Year"},
     {{"First Name", Role::Name},
      {"Last Name", Role::Surname},
      {"Display Name", Role::Display},
      {"Nickname", Role::Nick},
      {"Primary Email", Role::Email},
      {"Secondary Email", Role::Email},
      {"Mobile Number", Role::Mobile},
      {"Home City", Role::City},
      {"Work City", Role::City},
      {"Organization", Role::Organization},
      {"Birth Year", Role::BirthYear},
      {"Birth Month", Role::BirthMonth},
      {"Birth Day", Role::BirthDay},
      {"Notes", Role::Info}},
     "",
     ""},
};

const CsvLayout& WrittenLayout(CsvLayoutOut layout) { return kLayouts[layout == CsvLayoutOut::Google ? 0 : 1]; }

// Whether name is the layout column's name, "{n}" standing for a number;
// number receives it (0 without one).
bool NameFits(const char* pattern, const std::string& name, int& number) {
  const std::string text = pattern;
  number = 0;
  const size_t place = text.find("{n}");
  if (place == std::string::npos) return text == name;
  const std::string after = text.substr(place + 3);
  if (name.size() <= place + after.size() || name.compare(0, place, text, 0, place) != 0 ||
      name.compare(name.size() - after.size(), after.size(), after) != 0) {
    return false;
  }
  const std::string digits = name.substr(place, name.size() - place - after.size());
  if (digits.empty() || digits.size() > 3) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  number = std::atoi(digits.c_str());
  return true;
}

// What the column name is in layout; place receives the place of its entry
// in the layout's table (the end for none).
Role RoleOf(const CsvLayout& layout, const std::string& name, int& number, size_t* place = nullptr) {
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    if (!NameFits(layout.columns[i].name, name, number)) continue;
    if (place != nullptr) *place = i;
    return layout.columns[i].role;
  }
  if (place != nullptr) *place = layout.columns.size();
  return Role::None;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The parts of a field between separator (the whole field for none), trimmed,
// the empty ones dropped.
std::vector<std::string> Parts(const std::string& field, const char* separator) {
  std::vector<std::string> parts;
  const std::string between = separator;
  size_t start = 0;
  while (true) {
    const size_t end = between.empty() ? std::string::npos : field.find(between, start);
    const std::string part = Trimmed(field.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!part.empty()) parts.push_back(part);
    if (end == std::string::npos) break;
    start = end + between.size();
  }
  return parts;
}

bool SameCaseless(const std::string& a, const char* b) {
  const std::string other = b;
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(other[i]))) {
      return false;
    }
  }
  return true;
}

// Google marks the preferred value's type with "* " ("* Mobile"), and names
// its own labels so ("* myContacts", "* starred"). The labels that are no
// groups are passed over; its old system groups ("* Friends") are groups.
std::string WithoutStar(const std::string& text) { return text.compare(0, 2, "* ") == 0 ? text.substr(2) : text; }
bool SystemLabel(const std::string& label) {
  return label == "* myContacts" || label == "* starred" || label == "* other";
}

bool Digits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string TwoDigits(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", number);
  return text;
}

// The stored form of a day: "YYYY-MM-DD", or "--MM-DD" for no year (empty, or
// the year 1604 that address books write for none); empty when month or day
// is no month or day.
std::string DayText(const std::string& year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return "";
  const std::string monthDay = TwoDigits(month) + "-" + TwoDigits(day);
  if (year.empty() || year == "1604" || year == "0000") return "--" + monthDay;
  return year + "-" + monthDay;
}

// The three numbers of a date separated by separator (with no other text).
bool ThreeNumbers(const std::string& text, char separator, std::string parts[3]) {
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? text.find(separator, start) : text.size();
    if (end == std::string::npos) return false;
    parts[i] = text.substr(start, end - start);
    if (!Digits(parts[i]) || parts[i].size() > 4) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

const CsvLayout* ForeignCsvLayout(const std::vector<std::string>& header) {
  const CsvLayout* best = nullptr;
  size_t bestMarks = 0;
  for (const CsvLayout& layout : kLayouts) {
    size_t marks = 0;
    for (const std::string& name : header) {
      for (const char* mark : layout.marks) marks += name == mark;
    }
    if (marks > bestMarks) {
      best = &layout;
      bestMarks = marks;
    }
  }
  return best;
}

const char* LayoutProgram(const CsvLayout& layout) { return layout.program; }

std::string StoredBirthday(const std::string& written) {
  std::string text = Trimmed(written);
  const size_t time = text.find_first_of(" T", 1);
  if (time != std::string::npos) text.erase(time);
  std::string parts[3];
  if (ThreeNumbers(text, '-', parts) && parts[0].size() == 4 && parts[1].size() == 2 && parts[2].size() == 2) {
    const std::string day = DayText(parts[0], std::atoi(parts[1].c_str()), std::atoi(parts[2].c_str()));
    return day.empty() ? written : day;
  }
  if (text.size() == 7 && text.compare(0, 2, "--") == 0 && text[4] == '-' && Digits(text.substr(2, 2)) &&
      Digits(text.substr(5, 2))) {
    return text;
  }
  int month = 0, day = 0;
  if (ThreeNumbers(text, '.', parts)) {
    day = std::atoi(parts[0].c_str());
    month = std::atoi(parts[1].c_str());
  } else if (ThreeNumbers(text, '/', parts)) {
    // Outlook writes the dates of its locale: month first in English, the
    // day first where the first number cannot be a month.
    month = std::atoi(parts[0].c_str());
    day = std::atoi(parts[1].c_str());
    if (month > 12 && day <= 12) std::swap(month, day);
  } else {
    return text == "0" ? "" : written;
  }
  // "0/0/00", "00.00.0000": no birthday.
  if (month == 0 && day == 0 && std::atoi(parts[2].c_str()) == 0) return "";
  if (parts[2].size() != 4) return written;
  const std::string stored = DayText(parts[2], month, day);
  return stored.empty() ? written : stored;
}

void ReadForeignRecord(const CsvLayout& layout, const std::vector<std::string>& header,
                       const std::vector<std::string>& fields, std::vector<ForeignValue>& values,
                       std::vector<std::string>& leftOut) {
  std::map<std::string, size_t> taken;  // contacts column -> its place in values
  const auto take = [&](const char* column, const std::string& value, const std::string& name) {
    if (value.empty()) return;
    if (taken.count(column) == 0) {
      taken[column] = values.size();
      values.push_back({column, value, Fill(Tr("the column {1}"), {name})});
    } else {
      leftOut.push_back(Fill(Tr("{1} {2} (only the first is carried)"), {name, Quoted(value)}));
    }
  };
  // The fields in the order of the layout's table, where several may fill
  // one column: Outlook's "Home City" before its "Business City", whatever
  // the header's order; repeated columns by their number.
  std::vector<std::pair<std::pair<size_t, int>, size_t>> order;  // (table place, number), field
  for (size_t i = 0; i < header.size() && i < fields.size(); ++i) {
    int number = 0;
    size_t place = 0;
    RoleOf(layout, header[i], number, &place);
    order.push_back({{place, number}, i});
  }
  std::stable_sort(order.begin(), order.end());
  // Google's phones by their number: the type and the value.
  std::map<int, std::pair<std::string, size_t>> phoneTypes;  // number -> type, its field
  std::string birthYear, birthMonth, birthDay;
  std::string organization;
  for (size_t i = 0; i < header.size() && i < fields.size(); ++i) {
    int number = 0;
    if (RoleOf(layout, header[i], number) == Role::PhoneType) phoneTypes[number] = {WithoutStar(fields[i]), i};
  }
  for (const auto& [place, i] : order) {
    const std::string& name = header[i];
    const std::string& field = fields[i];
    int number = 0;
    const Role role = RoleOf(layout, name, number);
    const std::vector<std::string> parts = Parts(field, role == Role::Group ? layout.groupSeparator
                                                                          : layout.valueSeparator);
    switch (role) {
      case Role::None:
        if (name.empty() && Trimmed(field).empty()) break;
        if (!Trimmed(field).empty()) leftOut.push_back(name + " " + Quoted(field));
        break;
      case Role::Quiet:
      case Role::PhoneType: break;
      case Role::Display: take(kDisplay, Trimmed(field), name); break;
      case Role::Name: take(kName, Trimmed(field), name); break;
      case Role::Surname: take(kSurname, Trimmed(field), name); break;
      case Role::Nick: take(kNick, Trimmed(field), name); break;
      case Role::Info: take(kInfo, field, name); break;
      case Role::Birthday: take(kBirthday, StoredBirthday(field), name); break;
      case Role::BirthYear: birthYear = Trimmed(field); break;
      case Role::BirthMonth: birthMonth = Trimmed(field); break;
      case Role::BirthDay: birthDay = Trimmed(field); break;
      case Role::Organization:
        if (organization.empty()) organization = Trimmed(field);
        if (!Trimmed(field).empty()) leftOut.push_back(name + " " + Quoted(field));
        break;
      case Role::Email:
      case Role::City:
      case Role::Mobile:
        for (const std::string& part : parts) {
          take(role == Role::Email ? kEmail : role == Role::City ? kCity : kCellphone, part, name);
        }
        break;
      case Role::PhoneValue: {
        const auto type = phoneTypes.find(number);
        const std::string kind = type == phoneTypes.end() ? "" : type->second.first;
        for (const std::string& part : parts) {
          if (SameCaseless(kind, "Mobile")) {
            take(kCellphone, part, name);
          } else {
            leftOut.push_back(Fill(Tr("{1} {2} ({3}: only a mobile phone fills Cellphone)"),
                                   {name, Quoted(part), kind.empty() ? Tr("of no type") : kind}));
          }
        }
        break;
      }
      case Role::Group: {
        std::vector<std::string> groups;
        for (const std::string& part : parts) {
          if (!SystemLabel(part)) groups.push_back(WithoutStar(part));
        }
        for (const std::string& group : groups) take(kGroup, group, name);
        break;
      }
    }
  }
  if (!birthMonth.empty() || !birthDay.empty()) {
    const std::string day = Digits(birthMonth) && Digits(birthDay) && (birthYear.empty() || Digits(birthYear))
                                ? DayText(birthYear, std::atoi(birthMonth.c_str()), std::atoi(birthDay.c_str()))
                                : "";
    if (!day.empty()) {
      take(kBirthday, day, "Birth Year, Birth Month, Birth Day");
    } else {
      leftOut.push_back(Fill(Tr("the birthday {1} (no date)"), {Quoted(birthYear + "-" + birthMonth + "-" + birthDay)}));
    }
  }
  // A contact without a display name is shown by what it has, as address
  // books show it.
  if (taken.count(kDisplay) == 0) {
    std::string shown;
    for (const char* part : {kName, kSurname}) {
      const auto at = taken.find(part);
      if (at != taken.end()) shown += (shown.empty() ? "" : " ") + values[at->second].utf8;
    }
    const auto from = [&](const char* column) {
      const auto at = taken.find(column);
      return at == taken.end() ? std::string() : values[at->second].utf8;
    };
    if (shown.empty()) shown = organization;
    if (shown.empty()) shown = from(kEmail);
    if (shown.empty()) shown = from(kCellphone);
    if (!shown.empty() && taken.count(kDisplay) == 0) {
      taken[kDisplay] = values.size();
      values.push_back({kDisplay, shown, Tr("the display name made of the others")});
    }
  }
}

bool ParseCsvLayout(const std::string& text, CsvLayoutOut& layout) {
  if (text == "wendax") {
    layout = CsvLayoutOut::Own;
  } else if (text == "google") {
    layout = CsvLayoutOut::Google;
  } else if (text == "outlook") {
    layout = CsvLayoutOut::Outlook;
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> LayoutHeader(CsvLayoutOut layout) {
  std::vector<std::string> header;
  for (const LayoutColumn& column : WrittenLayout(layout).columns) {
    if (!column.written) continue;
    std::string name = column.name;
    const size_t place = name.find("{n}");
    if (place != std::string::npos) name.replace(place, 3, "1");
    header.push_back(name);
  }
  return header;
}

std::vector<std::string> LayoutRecord(CsvLayoutOut layout, const std::map<std::string, std::string>& values,
                                      std::vector<bool>& asWritten, std::vector<std::string>& leftOut) {
  const auto value = [&values](const char* column) {
    const auto found = values.find(column);
    return found == values.end() ? std::string() : found->second;
  };
  const bool google = layout == CsvLayoutOut::Google;
  std::string name = value(kName);
  // Outlook shows a contact by its name: one that has only a display name
  // gets it as its first name.
  if (!google && name.empty() && value(kSurname).empty()) name = value(kDisplay);
  std::string birthday = value(kBirthday);
  if (!google && !birthday.empty()) {
    // Outlook in English reads month/day/year, and has no day without a year.
    const std::string stored = StoredBirthday(birthday);
    if (stored.size() == 10 && stored[4] == '-') {
      birthday = std::to_string(std::atoi(stored.substr(5, 2).c_str())) + "/" +
                 std::to_string(std::atoi(stored.substr(8, 2).c_str())) + "/" + stored.substr(0, 4);
    } else {
      leftOut.push_back(kBirthday);
      birthday.clear();
    }
  }
  std::vector<std::string> record;
  asWritten.clear();
  for (const LayoutColumn& column : WrittenLayout(layout).columns) {
    if (!column.written) continue;
    std::string field;
    bool phone = false;
    switch (column.role) {
      case Role::Display: field = value(kDisplay); break;
      case Role::Name: field = name; break;
      case Role::Surname: field = value(kSurname); break;
      case Role::Nick: field = value(kNick); break;
      case Role::Birthday: field = birthday; break;
      case Role::Info: field = value(kInfo); break;
      case Role::Group: field = value(kGroup); break;
      case Role::Email: field = value(kEmail); break;
      case Role::City: field = value(kCity); break;
      case Role::Mobile:
      case Role::PhoneValue:
        field = value(kCellphone);
        phone = true;
        break;
      case Role::PhoneType: field = value(kCellphone).empty() ? "" : "Mobile"; break;
      default: break;
    }
    // A phone number of digits, blanks and "+-()./" runs nothing in a
    // spreadsheet, and the program it is for must read it as it is.
    asWritten.push_back(phone && field.find_first_not_of("0123456789 +-()./") == std::string::npos);
    record.push_back(field);
  }
  return record;
}

}  // namespace wendax
