/*
 * Recognises a date by its length and separators, cuts out year, month and day as views into the
 * caller's text, and checks the ranges before it writes any result.
 */
#include "address_book/birthday.h"

namespace wendax {

namespace {

bool Digits(std::string_view text, size_t from, size_t count) {
  if (from + count > text.size()) return false;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Expects digits only, so callers test the text with Digits first; an empty text gives 0.
int Number(std::string_view text) {
  int number = 0;
  for (char c : text) number = number * 10 + (c - '0');
  return number;
}

// The year "1604" that address books write for none.
constexpr std::string_view kNoYear = "1604";

}  // namespace

bool StoredBirthday(std::string_view text, std::string& stored, std::string_view omittedYear) {
  // Without a 'T', find gives npos and substr keeps the whole text.
  std::string_view date = text.substr(0, text.find('T'));
  std::string_view year, month, day;
  if (date.size() == 10 && Digits(date, 0, 4) && date[4] == '-' && Digits(date, 5, 2) && date[7] == '-' &&
      Digits(date, 8, 2)) {
    year = date.substr(0, 4), month = date.substr(5, 2), day = date.substr(8, 2);
  } else if (date.size() == 8 && Digits(date, 0, 8)) {
    year = date.substr(0, 4), month = date.substr(4, 2), day = date.substr(6, 2);
  } else if (date.size() == 7 && date.substr(0, 2) == "--" && Digits(date, 2, 2) && date[4] == '-' &&
             Digits(date, 5, 2)) {
    month = date.substr(2, 2), day = date.substr(5, 2);
  } else if (date.size() == 6 && date.substr(0, 2) == "--" && Digits(date, 2, 4)) {
    month = date.substr(2, 2), day = date.substr(4, 2);
  } else {
    return false;
  }
  const int m = Number(month), d = Number(day);
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  if (year == kNoYear || (!omittedYear.empty() && year == omittedYear)) year = {};
  // A missing year becomes "-", which with the separator makes the leading "--": "16040229" is
  // stored as "--02-29".
  stored = (year.empty() ? std::string("-") : std::string(year)) + "-" + std::string(month) + "-" + std::string(day);
  return true;
}

// The length test turns away "--0229", which StoredBirthday would accept but which is not the kept
// form.
bool IsDayWithoutYear(std::string_view stored) {
  std::string ignored;
  return stored.size() == 7 && stored.substr(0, 2) == "--" && StoredBirthday(stored, ignored);
}

}  // namespace wendax
