// A birthday as the Birthday column keeps it: "YYYY-MM-DD", or "--MM-DD"
// for a day whose year is not known.
#pragma once

#include <string>
#include <string_view>

namespace wendax {

// A date as address books write a birthday, in the form the column keeps:
// YYYY-MM-DD and YYYYMMDD (a time after 'T' dropped), --MM-DD and --MMDD
// (a day without a year). The year 1604, which address books write for a
// day without a year, and omittedYear (when given: the year a program says
// it wrote for none) read as no year. False, with stored untouched, for any
// other text or a month or day out of range.
bool StoredBirthday(std::string_view text, std::string& stored, std::string_view omittedYear = {});

// Whether a kept birthday is a day without a year ("--MM-DD").
bool IsDayWithoutYear(std::string_view stored);

}  // namespace wendax
