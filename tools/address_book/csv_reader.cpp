#include "address_book/csv_reader.h"

#include <cstdint>
#include <functional>

#include "address_book/charsets.h"
#include "address_book/nul_bytes.h"
#include "text/cp1250.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

bool Fail(CsvProblem& problem, int line, const std::string& message) {
  problem.line = line;
  problem.message = message;
  return false;
}

}  // namespace

char CsvSeparator(std::string_view bytes) {
  SkipUtf8ByteOrderMark(bytes);
  size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '"') quoted = !quoted;  // a doubled quote turns twice
    if (quoted) continue;
    if (c == '\r' || c == '\n') break;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

bool ReadCsv(std::string_view bytes, std::vector<CsvRow>& records, CsvProblem& problem, char separator) {
  records.clear();
  return ReadCsv(bytes, [&records](CsvRow& record) { records.push_back(std::move(record)); }, problem, separator);
}

bool ReadCsv(std::string_view bytes, const std::function<void(CsvRow&)>& take, CsvProblem& problem, char separator) {
  SkipUtf8ByteOrderMark(bytes);
  if (const int bad = FirstNonUtf8Line(bytes)) return Fail(problem, bad, Tr("is not UTF-8"));
  if (const int nul = FirstNulLine(bytes)) return Fail(problem, nul, Tr(kHoldsNulByte));

  // Records are checked against the header and handed on as they come,
  // but empty lines wait: at the end they are no records. The first record
  // of another number of fields is the file's problem unless the reading
  // meets one before its end.
  std::vector<CsvRow> empty;
  size_t headerFields = 0;
  bool openEnd = false;
  CsvProblem fields;
  const auto pass = [&](CsvRow& record) {
    if (fields.line != 0) return;
    if (headerFields == 0) {
      headerFields = record.fields.size();
      // A separator at the end of the header's line, which some programs
      // write at the end of the header only.
      openEnd = headerFields > 1 && record.fields.back().empty();
    }
    if (openEnd && record.fields.size() + 1 == headerFields) record.fields.emplace_back();
    if (record.fields.size() != headerFields) {
      fields = {record.line, Fill(Tr("has {1} fields, the header {2}"),
                                  {std::to_string(record.fields.size()), std::to_string(headerFields)})};
      return;
    }
    take(record);
  };
  int line = 1;
  size_t i = 0;
  while (i < bytes.size()) {
    CsvRow record;
    record.line = line;
    // One record: fields until a line break outside quotes, or the end.
    while (true) {
      std::string field;
      if (i < bytes.size() && bytes[i] == '"') {
        const int opened = line;
        ++i;
        while (true) {
          if (i == bytes.size()) return Fail(problem, opened, Tr("opens a quoted field that is never closed"));
          const char c = bytes[i++];
          if (c == '"') {
            if (i < bytes.size() && bytes[i] == '"') {
              field += '"';
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
        if (i < bytes.size() && bytes[i] != separator && bytes[i] != '\r' && bytes[i] != '\n') {
          return Fail(problem, line, Tr("has text after the closing quote of a field"));
        }
      } else {
        while (i < bytes.size() && bytes[i] != separator && bytes[i] != '\r' && bytes[i] != '\n') {
          if (bytes[i] == '"') return Fail(problem, line, Tr("has a quote inside a field that is not quoted"));
          field += bytes[i++];
        }
      }
      record.fields.push_back(std::move(field));
      if (i < bytes.size() && bytes[i] == separator) {
        ++i;
        continue;
      }
      break;
    }
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] != '\n') return Fail(problem, line, Tr("ends in a CR without LF"));
    }
    if (i < bytes.size() && bytes[i] == '\n') {
      ++i;
      ++line;
    }
    if (record.fields.size() == 1 && record.fields[0].empty()) {
      empty.push_back(std::move(record));
      continue;
    }
    for (CsvRow& waiting : empty) pass(waiting);
    empty.clear();
    pass(record);
  }
  if (fields.line != 0) return Fail(problem, fields.line, fields.message);
  return true;
}

}  // namespace wendax
