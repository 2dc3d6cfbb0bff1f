// CSV files that other programs write: their header names their own
// columns, which no table has. Told apart so that a refusal can say where
// the file comes from and what to do with it. Nothing here throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wendax {

// The program whose CSV export of contacts has this header of column names
// ("Google Contacts", "Outlook", "Thunderbird"), told by columns that only
// its exports name; empty when none is recognised.
std::string CsvHeaderProgram(const std::vector<std::string>& header);

// The separator of the first line of a CSV file ("semicolons", "tabs") when
// it holds no comma but that separator (as spreadsheets save CSV under
// locales whose decimal mark is the comma, and "Unicode text"); empty
// otherwise.
std::string OtherCsvSeparator(std::string_view bytes);

}  // namespace wendax
