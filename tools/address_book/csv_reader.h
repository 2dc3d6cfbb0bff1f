// A small, strict reader of CSV (RFC 4180) as spreadsheets save it and as
// `wendax show --csv` writes it: UTF-8 with or without a byte order mark,
// fields separated by commas, records by CR LF (a lone LF is taken too),
// fields in double quotes holding commas, quotes (doubled) and line breaks.
// Nothing throws.
#pragma once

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

// Reads every record of bytes. A last line break and empty lines at the end
// are no records. False with the first problem: bytes that are not UTF-8, a
// NUL byte, a quote inside a field that is not quoted, text after a closing quote, a
// quote never closed, a record with another number of fields than the first.
bool ReadCsv(std::string_view bytes, std::vector<CsvRow>& records, CsvProblem& problem);

}  // namespace wendax
