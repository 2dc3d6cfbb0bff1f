// Cells and values as the tool shows them: on the terminal (quoted, escaped,
// shortened where long), and as fields of CSV records. Cells come as the
// bytes CellBytes gives (Windows-1250 texts); what these functions answer is
// UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wendax {

// A Windows-1250 text for the terminal, with control characters, quotes and
// backslashes written as escapes ("\r", "\n", "\t", "\xNN", "\"", "\\"),
// in double quotes.
std::string QuotedText(const std::string& cp1250);

// The bytes of a binary cell: "N bytes: 0A 1B ..." with at most `shown` of
// them ("..." after a longer cell); "0 bytes" for none.
std::string BinaryText(const std::string& bytes, size_t shown = 32);

// A column's name in UTF-8, or "#" and its id when it has none.
std::string ColumnLabel(const std::string& cp1250Name, int32_t id);

// A cell of a column of type word `type` for the terminal: texts quoted
// (QuotedText), numbers as they are ("(none)" for a missing one), binary
// cells as BinaryText.
std::string CellForTerminal(uint32_t type, const std::string& bytes);

// Values longer than this are shortened in a change old -> new.
constexpr size_t kShownValueLength = 60;

// Both sides of a change old -> new for the terminal (as CellForTerminal).
// When a text side is longer than `limit`, both text sides show `limit`
// characters from a little before the first place where they differ, with
// "..." outside the quotes where a side was cut.
std::pair<std::string, std::string> ChangeForTerminal(uint32_t type, const std::string& before,
                                                      const std::string& after,
                                                      size_t limit = kShownValueLength);

// Hexadecimal digits of bytes ("0a1b"), for binary cells in JSON and CSV.
std::string HexBytes(const std::string& bytes);

}  // namespace wendax
