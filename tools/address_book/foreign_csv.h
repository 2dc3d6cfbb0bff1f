// CSV files that other programs write: Google Contacts (both generations of
// its header), Outlook (in English and in Polish) and Thunderbird. One table
// of their layouts says which of their columns fill which contacts column,
// both ways: their rows are read into the contacts columns, and contacts are
// written in the layouts of Google Contacts and Outlook. Nothing here throws.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace wendax {

struct CsvLayout;

// The layout of another program whose header this is (told by columns that
// only its exports name), or null.
const CsvLayout* ForeignCsvLayout(const std::vector<std::string>& header);

// The program whose layout it is: "Google Contacts", "Outlook", "Thunderbird".
const char* LayoutProgram(const CsvLayout& layout);

// One value that a row of another program's CSV gives a contacts column.
struct ForeignValue {
  const char* column;  // the contacts column: "Display", "Cellphone", ...
  std::string utf8;
  std::string source;  // where it comes from, for messages: "the column Mobile Phone"
};

// The contacts columns that a record of layout (its fields under the names
// of header) fills: only those it gives a value (an empty field sets
// nothing); Display, when no field gives it, is made as an address book
// shows such a contact (name and surname, else the company, the e-mail or
// the cellphone). leftOut receives each value that no column takes, said
// as a person knows it ("Pager \"601 000 000\"").
void ReadForeignRecord(const CsvLayout& layout, const std::vector<std::string>& header,
                       const std::vector<std::string>& fields, std::vector<ForeignValue>& values,
                       std::vector<std::string>& leftOut);

// A birthday as the forms of address books write it ("1985-03-15",
// "--03-15", Outlook's "3/15/1985" and "15.03.1985"; the year 1604 stands for
// none) in the form the contacts keep it: "YYYY-MM-DD", or "--MM-DD" without
// a year; empty for the forms of no birthday ("", "0", "0/0/00"); anything
// else as it is.
std::string StoredBirthday(const std::string& written);

// The layouts the export writes.
enum class CsvLayoutOut { Own, Google, Outlook };

// "wendax" (the table's own columns), "google" or "outlook"; false for any
// other text.
bool ParseCsvLayout(const std::string& text, CsvLayoutOut& layout);

// The header of layout (not Own): its columns that the contacts fill.
std::vector<std::string> LayoutHeader(CsvLayoutOut layout);

// One contact (its values in UTF-8 by contacts column name) as a record of
// layout (not Own), in the order of LayoutHeader. asWritten marks the fields
// that go without a spreadsheet's protection (a phone number, which runs
// nothing and which the program that reads the file must get as it is).
// leftOut receives (by column name) what the layout has no form for.
std::vector<std::string> LayoutRecord(CsvLayoutOut layout, const std::map<std::string, std::string>& values,
                                      std::vector<bool>& asWritten, std::vector<std::string>& leftOut);

}  // namespace wendax
