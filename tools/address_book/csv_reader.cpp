#include "address_book/csv_reader.h"

#include <cstdint>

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
  SkipUtf8ByteOrderMark(bytes);
  if (const int bad = FirstNonUtf8Line(bytes)) return Fail(problem, bad, Tr("is not UTF-8"));
  if (const int nul = FirstNulLine(bytes)) return Fail(problem, nul, Tr(kHoldsNulByte));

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
    records.push_back(std::move(record));
  }
  // Empty lines at the end are no records.
  while (!records.empty() && records.back().fields.size() == 1 && records.back().fields[0].empty()) {
    records.pop_back();
  }
  // A separator at the end of the header's line, which some programs write
  // at the end of the header only.
  const bool openEnd = !records.empty() && records.front().fields.size() > 1 && records.front().fields.back().empty();
  for (CsvRow& record : records) {
    if (openEnd && record.fields.size() + 1 == records.front().fields.size()) record.fields.emplace_back();
    if (record.fields.size() != records.front().fields.size()) {
      return Fail(problem, record.line,
                  Fill(Tr("has {1} fields, the header {2}"),
                       {std::to_string(record.fields.size()), std::to_string(records.front().fields.size())}));
    }
  }
  return true;
}

}  // namespace wendax
