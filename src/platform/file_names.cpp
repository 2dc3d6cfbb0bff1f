/*
 * Builds temporary and backup names from a target, and takes such names apart again. Builders and
 * parsers share the marks and lengths below, so both sides must change together or names already
 * on disk are no longer recognised. ParseFileName tries the parsers in turn, then the fixed names;
 * the two yes-or-no tests at the end compare its kind and target.
 */
#include "platform/file_names.h"

#include <algorithm>

namespace wendax {

namespace platform {

namespace {

const std::string kTemporaryMark = "_.";
const std::string kTemporaryEnd = ".tmp";
const std::string kBackupEnd = ".bak";
constexpr size_t kStampSize = 15;     // "20261215-031500"
// Six digits, at most 999999, keep std::stoi within int.
constexpr size_t kMostSequenceDigits = 6;

bool EndsWith(const std::string& text, const std::string& end) {
  // The size is compared first, since the subtraction would wrap for a text shorter than the end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool AllOf(const std::string& text, size_t from, size_t to, bool (*test)(char)) {
  // An empty range fails, where std::all_of alone would accept it.
  return from < to && std::all_of(text.begin() + from, text.begin() + to, test);
}

// "YYYYMMDD-HHMMSS" at text[from].
bool IsStamp(const std::string& text, size_t from) {
  return text.size() >= from + kStampSize && AllOf(text, from, from + 8, IsDigit) && text[from + 8] == '-' &&
         AllOf(text, from + 9, from + kStampSize, IsDigit);
}

bool ParseTemporary(const std::string& name, ParsedFileName& parsed) {
  if (!EndsWith(name, kTemporaryEnd)) return false;
  const size_t end = name.size() - kTemporaryEnd.size();
  // target + "_.tmp"
  if (end > 1 && name[end - 1] == '_') {
    parsed.target = name.substr(0, end - 1);
    return true;
  }
  // target + "_." + letters + ".tmp"
  if (end < kTemporaryLetters + kTemporaryMark.size() + 1) return false;
  // For "cnt.dtb_.Ab3dEf9h.tmp", end is 17, letters 9 and mark 7, which leaves "cnt.dtb". The size
  // check above keeps the target from being empty.
  const size_t letters = end - kTemporaryLetters;
  const size_t mark = letters - kTemporaryMark.size();
  if (name.compare(mark, kTemporaryMark.size(), kTemporaryMark) != 0 || !AllOf(name, letters, end, IsLetterOrDigit)) {
    return false;
  }
  parsed.target = name.substr(0, mark);
  parsed.randomLetters = true;
  return true;
}

bool ParseBackup(const std::string& name, ParsedFileName& parsed) {
  if (!EndsWith(name, kBackupEnd)) return false;
  const size_t end = name.size() - kBackupEnd.size();
  // The sequence, when there is one: "-N" after the stamp.
  size_t stampEnd = end;
  int sequence = 1;
  size_t digits = end;
  while (digits > 0 && IsDigit(name[digits - 1])) --digits;
  // The time of a plain stamp, such as 131500, also looks like a sequence; only a whole stamp with
  // a dot before it, ahead of the dash, settles it. In "cnt.dtb.20261215-031500-2.bak" digits is
  // 24, the stamp starts at 8 and the dot is at 7. The lower bound on digits keeps these
  // subtractions from wrapping.
  if (digits < end && end - digits <= kMostSequenceDigits && name[digits] != '0' && digits > kStampSize + 1 &&
      name[digits - 1] == '-' &&
      IsStamp(name, digits - 1 - kStampSize) && name[digits - 2 - kStampSize] == '.') {
    sequence = std::stoi(name.substr(digits, end - digits));
    // "-1" is refused because the first backup carries no suffix.
    if (sequence < 2) return false;
    stampEnd = digits - 1;
  }
  // Leaves room for the dot and at least one character of target.
  if (stampEnd < kStampSize + 2) return false;
  const size_t stamp = stampEnd - kStampSize;
  if (!IsStamp(name, stamp) || name[stamp - 1] != '.') return false;
  parsed.target = name.substr(0, stamp - 1);
  parsed.stamp = name.substr(stamp, kStampSize);
  parsed.sequence = sequence;
  return true;
}

}  // namespace

std::string TemporaryName(const std::string& target) { return target + "_" + kTemporaryEnd; }

std::string TemporaryName(const std::string& target, const std::string& letters) {
  return target + kTemporaryMark + letters + kTemporaryEnd;
}

std::string BackupName(const std::string& path, std::time_t when, int sequence) {
  // Stays as it is when localtime gives null; IsStamp checks digits, not dates, so the name still
  // parses.
  char stamp[32] = "00000000-000000";
  if (const std::tm* local = std::localtime(&when)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  return BackupName(path, std::string(stamp), sequence);
}

std::string BackupName(const std::string& path, const std::string& stamp, int sequence) {
  return path + "." + stamp + (sequence > 1 ? "-" + std::to_string(sequence) : std::string()) + kBackupEnd;
}

// Wider than ParseBackup: it also matches "cnt.dtb.old.bak".
std::string BackupPattern(const std::string& table) { return table + ".*" + kBackupEnd; }

ParsedFileName ParseFileName(const std::string& name) {
  ParsedFileName parsed;
  // A parser that fails leaves parsed untouched, so the next starts from the defaults.
  if (ParseTemporary(name, parsed)) {
    parsed.kind = FileNameKind::Temporary;
  } else if (ParseBackup(name, parsed)) {
    parsed.kind = FileNameKind::Backup;
  } else if (name == kLockFileName) {
    parsed.kind = FileNameKind::Lock;
  } else if (name == kJournalFileName) {
    parsed.kind = FileNameKind::Journal;
  } else {
    parsed = ParsedFileName();
  }
  return parsed;
}

// RemoveStaleTemporaries deletes by this answer, so the target must match exactly: the temporary
// of a backup of "cnt.dtb" is not one of "cnt.dtb" itself.
bool IsTemporaryOf(const std::string& name, const std::string& target) {
  const ParsedFileName parsed = ParseFileName(name);
  return parsed.kind == FileNameKind::Temporary && parsed.target == target;
}

bool IsBackupOf(const std::string& name, const std::string& table) {
  const ParsedFileName parsed = ParseFileName(name);
  return parsed.kind == FileNameKind::Backup && parsed.target == table;
}

}  // namespace platform

}  // namespace wendax
