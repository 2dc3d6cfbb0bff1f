// A small, strict reader of CSV (RFC 4180) as spreadsheets save it and as
// `wendax show --csv` writes it: UTF-8 with or without a byte order mark,
// fields separated by commas (or semicolons or tabs, as spreadsheets save
// under locales whose decimal mark is the comma, and as "Unicode text"),
// records by CR LF (a lone LF is taken too), fields in double quotes holding
// separators, quotes (doubled) and line breaks. Nothing throws.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wendax {

struct CsvRow {
  std::vector<std::string> fields;  // UTF-8
  int line = 0;                     // the line of the file it starts on, from 1
};

// Where a file is not read as CSV.
struct CsvProblem {
  int line = 0;
  std::string message;
};

// The separator of the fields of a CSV file, told from its first line (the
// header): of the comma, the semicolon and the tab the one it holds most
// often outside quotes; the comma when it holds none.
char CsvSeparator(std::string_view bytes);

// Reads every record of bytes, its fields separated by separator. A last
// line break and empty lines at the end are no records; a header that ends
// in an empty name (a separator at the end of every line) takes records
// without that last empty field. False with the first problem: bytes that
// are not UTF-8, a NUL byte, a quote inside a field that is not quoted, text
// after a closing quote, a quote never closed, a record with another number
// of fields than the first.
bool ReadCsv(std::string_view bytes, std::vector<CsvRow>& records, CsvProblem& problem, char separator = ',');

// The same, each record handed to take as soon as it is read and checked,
// kept nowhere: a file of many rows is read without all of them in memory
// (the record handed may be used again for the next one once take is done).
// The records take has been handed still count when the file as a whole is
// refused. passed, where given, is told after each record where the bytes
// begin that the reading still looks at.
bool ReadCsv(std::string_view bytes, const std::function<void(CsvRow&)>& take, CsvProblem& problem,
             char separator = ',', const std::function<void(const char* pending)>& passed = {});

}  // namespace wendax
