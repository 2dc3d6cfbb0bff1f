#include "address_book/foreign_csv.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

bool StartsWith(const std::string& text, std::string_view start) { return text.compare(0, start.size(), start) == 0; }

struct ProgramColumns {
  const char* program;
  std::vector<std::string_view> names;    // a column of this name
  std::vector<std::string_view> starts;   // a column whose name starts so
};

// Columns that one program's export names and the others' do not. Google
// numbers its repeated columns ("E-mail 1 - Value", "Phone 1 - Label"),
// Outlook writes "E-mail Address" and "Business Phone", Thunderbird
// "Primary Email" and "Mobile Number".
const ProgramColumns kPrograms[] = {
    {"Google Contacts", {"Group Membership", "Given Name", "Family Name"}, {"E-mail 1 - ", "Phone 1 - "}},
    {"Outlook", {"E-mail Address", "E-mail Display Name", "Business Phone", "Mobile Phone"}, {}},
    {"Thunderbird", {"Primary Email", "Secondary Email", "Mobile Number", "Screen Name"}, {}},
};

}  // namespace

std::string CsvHeaderProgram(const std::vector<std::string>& header) {
  for (const ProgramColumns& program : kPrograms) {
    for (const std::string& column : header) {
      for (std::string_view name : program.names) {
        if (column == name) return program.program;
      }
      for (std::string_view start : program.starts) {
        if (StartsWith(column, start)) return program.program;
      }
    }
  }
  return "";
}

std::string OtherCsvSeparator(std::string_view bytes) {
  const std::string_view line = bytes.substr(0, bytes.find('\n'));
  if (line.find(',') != std::string_view::npos) return "";
  if (line.find(';') != std::string_view::npos) return TrMark("semicolons");
  if (line.find('\t') != std::string_view::npos) return TrMark("tabs");
  return "";
}

}  // namespace wendax
