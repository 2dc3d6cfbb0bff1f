#include "address_book/csv_reader.h"

#include <cstdint>
#include <cstring>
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

bool ReadCsv(std::string_view bytes, const std::function<void(CsvRow&)>& take, CsvProblem& problem, char separator,
             const std::function<void(const char* pending)>& passed) {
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
  const size_t size = bytes.size();
  const char* const data = bytes.data();
  // Where a field that is not quoted ends: at the separator, a line end or
  // the end; a quote before it is found too.
  const auto plainEnd = [&](size_t from) {
    while (from < size) {
      const char c = data[from];
      if (c == separator || c == '\r' || c == '\n' || c == '"') return from;
      ++from;
    }
    return from;
  };
  int line = 1;
  size_t i = 0;
  // The record being read; its fields' strings serve the next record again.
  CsvRow record;
  while (i < size) {
    record.line = line;
    size_t count = 0;
    // One record: fields until a line break outside quotes, or the end.
    while (true) {
      if (count == record.fields.size()) record.fields.emplace_back();
      std::string& field = record.fields[count++];
      field.clear();
      if (i < size && data[i] == '"') {
        const int opened = line;
        ++i;
        while (true) {
          const void* quote = std::memchr(data + i, '"', size - i);
          if (quote == nullptr) return Fail(problem, opened, Tr("opens a quoted field that is never closed"));
          const size_t at = static_cast<size_t>(static_cast<const char*>(quote) - data);
          for (size_t k = i; k < at; ++k) line += data[k] == '\n' ? 1 : 0;
          field.append(data + i, at - i);
          i = at + 1;
          if (i < size && data[i] == '"') {
            field += '"';
            ++i;
            continue;
          }
          break;
        }
        if (i < size && data[i] != separator && data[i] != '\r' && data[i] != '\n') {
          return Fail(problem, line, Tr("has text after the closing quote of a field"));
        }
      } else {
        const size_t end = plainEnd(i);
        if (end < size && data[end] == '"') return Fail(problem, line, Tr("has a quote inside a field that is not quoted"));
        field.assign(data + i, end - i);
        i = end;
      }
      if (i < size && data[i] == separator) {
        ++i;
        continue;
      }
      break;
    }
    record.fields.resize(count);
    if (i < size && data[i] == '\r') {
      ++i;
      if (i < size && data[i] != '\n') return Fail(problem, line, Tr("ends in a CR without LF"));
    }
    if (i < size && data[i] == '\n') {
      ++i;
      ++line;
    }
    if (record.fields.size() == 1 && record.fields[0].empty()) {
      empty.push_back(record);
      continue;
    }
    for (CsvRow& waiting : empty) pass(waiting);
    empty.clear();
    pass(record);
    if (passed) passed(data + i);
  }
  if (fields.line != 0) return Fail(problem, fields.line, fields.message);
  return true;
}

}  // namespace wendax
