// Realistic contacts for the benchmarks: 20 columns of Polish names,
// addresses, notes and numbers, as a host's contacts table and as an
// exchange document in the writer's format (Windows-1250, CR LF lines, tab
// indentation, references for the bytes outside the kept set). Contact i has
// the user id 1000000 + 7 * i on network 1; the display name and notes are
// the same for a contact in both, unless a document asks for new ones.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "text/cp1250.h"
#include "text/entities.h"

namespace wendax {

namespace bench {

// The columns: id and name; 0 and 1 are the level-1 key columns, 8 the
// level-2 one (as the export marks them).
struct ContactColumn {
  int32_t id;
  const char* name;
};

inline const std::vector<ContactColumn>& ContactColumns() {
  static const std::vector<ContactColumn> columns = {
      {0, "UIN"},     {1, "Net"},      {2, "Status"},  {3, "Nick"},     {4, "Name"},
      {5, "Surname"}, {6, "Email"},    {7, "Cellphone"}, {8, "Display"}, {9, "City"},
      {10, "Street"}, {11, "Zip"},     {12, "Born"},   {13, "Info"},    {14, "Status text"},
      {15, "WWW"},    {16, "Company"}, {17, "Last seen"}, {18, "Flags"}, {19, "Group"}};
  return columns;
}

// The words the values are made of, in Windows-1250.
inline const std::vector<std::string>& Words(int which) {
  static const std::vector<std::vector<std::string>> words = [] {
    const std::vector<std::vector<const char*>> utf8 = {
        // first names, surnames, cities, streets, companies
        {"Anna", "Piotr", "Krzysztof", "Małgorzata", "Tomasz", "Agnieszka", "Łukasz", "Katarzyna", "Paweł",
         "Zofia"},
        {"Nowak", "Kowalski", "Wiśniewska", "Wójcik", "Kamiński", "Lewandowska", "Zieliński", "Szymańska",
         "Woźniak", "Dąbrowski"},
        {"Warszawa", "Kraków", "Łódź", "Wrocław", "Poznań", "Gdańsk", "Szczecin", "Bydgoszcz", "Lublin",
         "Białystok"},
        {"ul. Długa", "ul. Kwiatowa", "al. Jerozolimskie", "ul. Polna", "ul. Leśna", "pl. Grunwaldzki",
         "ul. Słoneczna", "ul. Ogrodowa"},
        {"Firma Sp. z o.o.", "Biuro Rachunkowe", "Sklep \"Pod Lipami\"", "Uniwersytet", "Szpital Miejski",
         "Drukarnia & Wydawnictwo"},
    };
    std::vector<std::vector<std::string>> lists;
    for (const auto& list : utf8) {
      lists.emplace_back();
      for (const char* word : list) {
        std::string text;
        Utf8ToCp1250(word, text);
        lists.back().push_back(text);
      }
    }
    return lists;
  }();
  return words[which];
}

inline std::string UserId(int contact) { return std::to_string(1000000 + 7 * contact); }

// The 20 values of contact i, in column order. `renamed` gives the contact
// another display name and note (an update of a contact that matches);
// `noted` another note only (an update of one column).
inline std::vector<std::string> ContactValues(int contact, bool renamed = false, bool noted = false) {
  std::mt19937 random(static_cast<uint32_t>(contact) * 2654435761u + 17);
  auto pick = [&random](int which) {
    const std::vector<std::string>& list = Words(which);
    return list[random() % list.size()];
  };
  const std::string first = pick(0), last = pick(1), city = pick(2);
  const std::string nick = first.substr(0, 3) + std::to_string(contact % 977);
  std::string note;
  Utf8ToCp1250("Poznałem ", note);
  note += first + " w " + city + " na konferencji; kontakt przez e-mail <" + nick + ">, tel. wieczorem. Notatka #" +
          std::to_string(contact);
  if (renamed || noted) note += " (nowa)";
  std::string status;
  Utf8ToCp1250("Jestem dostępny/a ą od 9:00 do 17:00 :-)", status);
  return {UserId(contact),
          "1",
          std::to_string(contact % 5),
          nick,
          first,
          last,
          nick + "@poczta.example.pl",
          "+48 6" + std::to_string(10000000 + random() % 89999999),
          (renamed ? "Nowy " : "") + first + " " + last,
          city,
          pick(3) + " " + std::to_string(1 + contact % 120) + "/" + std::to_string(1 + contact % 40),
          std::to_string(10 + contact % 89) + "-" + std::to_string(100 + contact % 899),
          std::to_string(19500101 + contact % 500000),
          note,
          contact % 4 == 0 ? std::string() : status,
          contact % 3 == 0 ? "http://www.example.pl/~" + nick + "/" : std::string(),
          contact % 2 == 0 ? pick(4) : std::string(),
          std::to_string(1700000000000LL + contact * 1000LL),
          std::to_string(contact & 0xFF),
          "Znajomi"};
}

// Gives table the 20 text columns and the contacts first .. first + count - 1.
inline void FillContacts(DataTable& table, int first, int count) {
  for (const ContactColumn& column : ContactColumns()) {
    table.Descriptor().SetColumn(column.id, COL_TEXT, 0, column.name);
  }
  for (int contact = first; contact < first + count; ++contact) {
    const int32_t row = table.AddRow(-1);
    const std::vector<std::string> values = ContactValues(contact);
    for (size_t c = 0; c < values.size(); ++c) {
      table.SetText(row, ContactColumns()[c].id, values[c].c_str());
    }
  }
}

// Writes the exchange document of the contacts first .. first + count - 1
// (renamed ones from `renamedFrom` on, ones with another note only from
// `notedFrom` on) to path; false when it cannot.
inline bool WriteContactsDocument(const std::string& path, int first, int count, int renamedFrom = INT32_MAX,
                                  int notedFrom = INT32_MAX) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::string text =
      "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<data>\r\n\t<info>\r\n"
      "\t\t<date>15-12-26 10:00:00</date>\r\n\t\t<table>1</table>\r\n\t\t<owner>bench</owner>\r\n"
      "\t</info>\r\n\t<descriptor count=\"20\">\r\n";
  for (const ContactColumn& column : ContactColumns()) {
    text += "\t\t<col id=\"" + std::to_string(column.id) + "\" name=\"" + column.name + "\" type=\"1\"";
    if (column.id == 0 || column.id == 1) text += " key=\"1\"";
    if (column.id == 8) text += " key=\"2\"";
    text += "/>\r\n";
  }
  text += "\t</descriptor>\r\n\t<rows count=\"" + std::to_string(count) + "\">\r\n";
  for (int contact = first; contact < first + count; ++contact) {
    text += "\t\t<row id=\"" + std::to_string(0x40000000 + contact + 1) + "\">\r\n";
    const std::vector<std::string> values = ContactValues(contact, contact >= renamedFrom, contact >= notedFrom);
    for (size_t c = 0; c < values.size(); ++c) {
      text += "\t\t\t<cell name=\"";
      text += ContactColumns()[c].name;
      text += "\">" + EncodeEntities(values[c]) + "</cell>\r\n";
    }
    text += "\t\t</row>\r\n";
    if (text.size() > (1u << 20)) {
      std::fwrite(text.data(), 1, text.size(), file);
      text.clear();
    }
  }
  text += "\t</rows>\r\n</data>\r\n";
  std::fwrite(text.data(), 1, text.size(), file);
  return std::fclose(file) == 0;
}

}  // namespace bench

}  // namespace wendax
