// The streaming JSON writer against nlohmann's dump of the whole value, the
// form every JSON the tool wrote so far had: each value is written once
// whole and once a member and element at a time, and the two texts must be
// the same bytes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "output/json_output.h"
#include "support/readable_text.h"
#include "tables/column_descriptor.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

// Writes value through writer, opening every object and array it holds one
// at a time and writing the scalars with the writer's own calls.
void Stream(JsonWriter& writer, const Json& value) {
  if (value.is_object()) {
    writer.BeginObject();
    for (const auto& member : value.items()) {
      writer.Key(member.key());
      Stream(writer, member.value());
    }
    writer.End();
  } else if (value.is_array()) {
    writer.BeginArray();
    for (const Json& element : value) Stream(writer, element);
    writer.End();
  } else if (value.is_string()) {
    writer.Text(value.get<std::string>());
  } else if (value.is_number_integer()) {
    writer.Number(value.get<int64_t>());
  } else if (value.is_null()) {
    writer.Null();
  } else {
    writer.Value(value);
  }
}

std::string Whole(const Json& value) {
  std::ostringstream out;
  WriteJson(out, value);
  return out.str();
}

TEST(JsonWriterTest, WritesWhatTheWholeDumpWrites) {
  const std::string notUtf8 = Bytes({'a', 0xC3, '(', 'b', 0xFF});
  const std::vector<Json> values = {
      Json::object(),
      Json::array(),
      nullptr,
      42,
      "żółw",
      {{"a", Json::object()}, {"b", Json::array()}, {"c", {1, 2, {{"d", nullptr}}}}},
      {{"file", "kontakty ąę.dtb"},
       {"rows", {{{"id", 1}, {"cells", {{"Imię", "Łukasz \"Łuk\" Wójcik"}, {"Net", -7}}}},
                 {{"id", 2}, {"cells", Json::object()}}}}},
      {{"escapes", "tab\tnew\nline \\ \x01\x1F\x7F end"}, {"key \"quoted\"\n", true}, {"nothing", false}},
      {{"big", INT64_MIN}, {"bigger", INT64_MAX}, {"unsigned", 4294967295u}},
      {{"not utf-8", notUtf8}, {notUtf8, {notUtf8}}},
      {{"nested", {{{"a", {{{"b", {{{"c", Json::array()}}}}}}}}}}},
  };
  for (const Json& value : values) {
    std::ostringstream streamed;
    JsonWriter writer(streamed);
    Stream(writer, value);
    EXPECT_EQ(streamed.str(), Whole(value)) << Whole(value);
    // Whole values written in place give the same bytes as well.
    if (value.is_object()) {
      std::ostringstream members;
      JsonWriter memberWriter(members);
      memberWriter.BeginObject();
      for (const auto& member : value.items()) {
        memberWriter.Key(member.key());
        memberWriter.Value(member.value());
      }
      memberWriter.End();
      EXPECT_EQ(members.str(), Whole(value)) << Whole(value);
    }
  }
}

// A cell written by the writer is what CellJson makes of it, for every kind
// of column and the texts that need escapes.
TEST(JsonWriterTest, WritesCellsAsCellJsonMakesThem) {
  const struct {
    uint32_t type;
    std::string bytes;
  } cells[] = {
      {COL_INT, "12"},         {COL_INT, ""},          {COL_INT, "-3"},         {COL_INT, "12a"},
      {COL_INT64, "1700100000000"}, {COL_INT64, "99999999999999999999"}, {COL_TEXT, W("Źdźbło \"ą\"\t\\")},
      {COL_TEXT, ""},          {COL_TEXT, Bytes({'a', 0x01, 0x81, 0x98, 'z'})}, {COL_BINARY, Bytes({0x00, 0xFF, 0x10})},
  };
  for (const auto& cell : cells) {
    std::ostringstream streamed;
    JsonWriter writer(streamed);
    writer.BeginArray();
    writer.Cell(cell.type, cell.bytes);
    writer.End();
    EXPECT_EQ(streamed.str(), Whole(Json::array({CellJson(cell.type, cell.bytes)}))) << Cp1250ToUtf8(cell.bytes);
  }
}

}  // namespace

}  // namespace wendax
