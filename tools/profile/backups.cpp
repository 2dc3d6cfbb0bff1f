#include "profile/backups.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "exchange/table_kinds.h"
#include "host_interface/host_control.h"
#include "platform/platform.h"
#include "profile/profile_files.h"

namespace wendax {

namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string TableBackup::Date() const {
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) +
         ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

std::string TableBackup::TableFileName() const {
  const TableKind* kind = TableKinds().Find(table);
  return kind != nullptr ? kind->fileName : std::string();
}

bool ParseBackupName(const std::string& name, TableBackup& backup) {
  const std::string suffix = ".bak";
  // The name of a table file of the registry and a dot come first.
  const TableKind* kind = nullptr;
  for (const TableKind& candidate : TableKinds().Kinds()) {
    const std::string prefix = std::string(candidate.fileName) + ".";
    if (name.compare(0, prefix.size(), prefix) == 0) kind = &candidate;
  }
  if (kind == nullptr) return false;
  const size_t start = std::string(kind->fileName).size() + 1;
  if (name.size() < start + 15 + suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const int32_t table = kind->number;
  const std::string middle = name.substr(start, name.size() - start - suffix.size());  // 20261215-031500[-N]
  const std::string stamp = middle.substr(0, 15);
  if (stamp.size() != 15 || !AllDigits(stamp.substr(0, 8)) || stamp[8] != '-' || !AllDigits(stamp.substr(9))) {
    return false;
  }
  int sequence = 1;
  if (middle.size() > 15) {
    const std::string number = middle.substr(16);
    if (middle[15] != '-' || !AllDigits(number) || number.size() > 6) return false;
    sequence = std::stoi(number);
    if (sequence < 2) return false;
  }
  backup.name = name;
  backup.table = table;
  backup.stamp = stamp;
  backup.sequence = sequence;
  return true;
}

std::vector<TableBackup> ListBackups(const std::string& directory) {
  std::error_code ignored;
  return ListBackups(directory, ignored);
}

std::vector<TableBackup> ListBackups(const std::string& directory, std::error_code& error) {
  std::vector<TableBackup> backups;
  std::vector<std::string> names;
  if (!platform::ListDirectory(directory, names, error)) return backups;
  for (const std::string& name : names) {
    TableBackup backup;
    if (!ParseBackupName(name, backup)) continue;
    backup.path = JoinPath(directory, backup.name);
    // Only a file of its own: a link planted under a backup's name is no backup.
    std::error_code unknown;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(backup.path, unknown))) continue;
    backups.push_back(std::move(backup));
  }
  std::sort(backups.begin(), backups.end(), [](const TableBackup& a, const TableBackup& b) {
    if (a.stamp != b.stamp) return a.stamp > b.stamp;
    if (a.sequence != b.sequence) return a.sequence > b.sequence;
    return a.name < b.name;
  });
  return backups;
}

}  // namespace wendax
