// JSON output of the tool (show --json, import --json), with nlohmann's JSON
// library: texts in UTF-8, numbers as numbers.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace wendax {

// JSON objects keep their members in the order they were added.
using Json = nlohmann::ordered_json;

// A cell of a column of type word `type` (bytes as CellBytes gives them) as a
// JSON value: an integer cell as a number (null when it is missing), a text
// cell as its UTF-8 text, a binary cell as its hexadecimal digits.
Json CellJson(uint32_t type, const std::string& bytes);

// Writes value to out, indented by two spaces, with a line feed after it.
void WriteJson(std::ostream& out, const Json& value);

}  // namespace wendax
