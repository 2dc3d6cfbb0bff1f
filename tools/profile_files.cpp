/*
 * Path, backup and locking helpers for the command-line tools. Whole files are written through
 * WriteStaged, which fills a staged file and commits it either over the old one (ReplaceWithBytes)
 * or under a free name (BackUpFile). Failures come back as false with a message or an error code.
 * Trouble that shows up after the new file is in place goes into a separate LaterFailure, so a
 * caller can tell it from a failed write. LockProfile guards a profile directory by taking its
 * lock file first and then the tables themselves, in an order common to all runs.
 */
#include "profile_files.h"
#include "exchange/table_kinds.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <system_error>

#include "platform/file_calls.h"
#include "platform/platform.h"

namespace wendax {

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Closes a stream on every way out.
struct StreamCloser {
  std::FILE* stream;
  ~StreamCloser() {
    if (stream != nullptr) std::fclose(stream);
  }
};

}  // namespace

// An empty directory gives the bare name, which stays relative instead of turning into a path at
// the root. With '/' as separator, "/a" and "/a/" both give "/a/b" for the name "b".
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (IsSeparator(directory.back())) return directory + name;
  return directory + kSeparator + name;
}

std::string LastComponent(const std::string& path) {
  // Trailing separators go first, so "/data/kopie/" gives "kopie" and not an empty name.
  std::string trimmed = path;
  while (!trimmed.empty() && IsSeparator(trimmed.back())) trimmed.pop_back();
  size_t start = trimmed.size();
  while (start > 0 && !IsSeparator(trimmed[start - 1])) --start;
  std::string last = trimmed.substr(start);
#ifdef _WIN32
  if (last.size() == 2 && last[1] == ':') last.clear();  // a drive alone
#endif
  // What is left may name nothing by itself: a root, "." or "..". The full path is then taken
  // apart instead.
  if (last.empty() || last == "." || last == "..") {
    const std::string full = platform::FullPath(path.empty() ? "." : path);
    // Recursion goes on only while the full path differs from the input. A root that resolves to
    // itself ends here with an empty result.
    if (!full.empty() && full != path) return LastComponent(full);
    return "";
  }
  return last;
}

bool IsDirectory(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw; a path that cannot be examined counts as no directory.
  return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), error);
}

bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

bool MakeDirectories(const std::string& directory, std::string& error) {
  if (IsDirectory(directory)) return true;
  if (platform::PathExists(directory)) {
    error = directory + " exists and is not a directory";
    return false;
  }
  std::error_code failure;
  std::filesystem::create_directories(std::filesystem::path(directory), failure);
  // Checking the directory again, rather than the bool that create_directories returns, accepts
  // one that another process made in the meantime.
  if (failure || !IsDirectory(directory)) {
    error = "cannot create the directory " + directory;
    return false;
  }
  return true;
}

std::string BackupName(const std::string& path, std::time_t when) {
  // The zero stamp stays when localtime cannot convert the time, so the name keeps its shape.
  char stamp[32] = "00000000-000000";
  if (const std::tm* local = std::localtime(&when)) {
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  }
  const std::string base = path + "." + stamp;
  std::string name = base + ".bak";
  // A name is taken by anything there, a link that points nowhere included.
  auto taken = [](const std::string& candidate) {
    std::error_code unknown;
    return std::filesystem::symlink_status(std::filesystem::path(candidate), unknown).type() !=
           std::filesystem::file_type::not_found;
  };
  // Numbering starts at 2 because the plain name is the first: "a.20250131-093005.bak", then
  // "a.20250131-093005-2.bak".
  for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n) + ".bak";
  return name;
}

// Variant for callers that look at errno; it is set only on failure.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::error_code error;
  if (ReadWholeFile(path, bytes, error)) return true;
  errno = error.value();
  return false;
}

// On failure bytes may hold the part read so far, so use it only after true. The error is fetched
// before source goes out of scope, since closing the stream could replace it.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::error_code& error) {
  bytes.clear();
  StreamCloser source{platform::OpenStream(path, "rb")};
  if (source.stream == nullptr) {
    error = platform::LastFileError();
    return false;
  }
  char block[1 << 16];
  for (;;) {
    size_t n = 0;
    if (!platform::ReadStream(source.stream, block, sizeof block, n)) {
      error = platform::LastFileError();
      return false;
    }
    bytes.append(block, n);
    // A short block marks the end. 70000 bytes come as 65536 and 4464; a file of exactly 65536
    // needs a second read that returns 0.
    if (n < sizeof block) return true;
  }
}

namespace {

// Writes bytes as a new file named path (see platform::StagedFile), with the
// permissions, owner and group of the file at like. False with the system's
// reason when any step fails; nothing is then left behind.
bool WriteStaged(const std::string& path, const std::string& like, const std::string& bytes,
                 platform::StagedFile::Naming naming, std::error_code& reason, platform::LaterFailure& later) {
  platform::StagedFile file;
  if (!file.Open(path, like, reason)) return false;
  if (!platform::WriteStream(file.Stream(), bytes.data(), bytes.size())) {
    reason = platform::LastFileError();
    return false;
  }
  if (!file.Commit(naming, reason)) return false;
  // Reached only after the commit, so whatever is noted here concerns a file already in place and
  // the result is still true.
  later = file.Later();
  return true;
}

}  // namespace

bool ReplaceWithBytes(const std::string& path, const std::string& bytes, std::string& error,
                      platform::LaterFailure& later) {
  std::error_code reason;
  // The path serves as its own model, so the new file takes over the permissions and owner of the
  // one it replaces.
  if (!WriteStaged(path, path, bytes, platform::StagedFile::Naming::Replace, reason, later)) {
    error = reason.message();
    return false;
  }
  // What a killed save of this file left under the plain temporary name.
  const std::string replaced = platform::LinkTarget(path);
  std::error_code stale;
  // The removal is tried in any case, but its failure is recorded only if later is still empty:
  // the earlier report wins. The result stays true because the new bytes are in place.
  if (!platform::RemoveStaleTemporary(replaced, stale) && !later) {
    later.step = platform::LaterFailure::Step::TemporaryRemoval;
    later.what = "the temporary file " + platform::TemporaryName(replaced) + " could not be removed";
    later.reason = stale;
  }
  return true;
}

PrivateDirectory::~PrivateDirectory() {
  // An empty path_ means that Make created nothing, so there is nothing to remove.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(path_), ignored);
}

bool PrivateDirectory::Make(std::string& error) {
  std::error_code failure;
  const std::filesystem::path base = std::filesystem::temp_directory_path(failure);
  if (failure) {
    error = "no temporary directory";
    return false;
  }
  // The clock is mixed in because the standard lets random_device be a deterministic generator.
  std::mt19937_64 random(std::random_device{}() ^
                         static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("wendax-" + std::to_string(random() % 1000000000));
    // create_directory answers false for a directory that is there already:
    // only a new one is ours.
    if (!std::filesystem::create_directory(candidate, failure)) {
      // A system error ends the attempts; a name already in use only costs one of the 100.
      if (failure) break;
      continue;
    }
    // Set before the permissions are changed, so that the destructor also removes the directory
    // when that step fails.
    path_ = candidate.string();
    std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, failure);
    if (failure) {
      error = "cannot make " + path_ + " private";
      return false;
    }
    return true;
  }
  error = "cannot make a directory in " + base.string();
  return false;
}

bool BackUpFile(const std::string& path, std::string& backupPath, std::string& error) {
  platform::LaterFailure later;
  return BackUpFile(path, backupPath, error, later);
}

bool BackUpFile(const std::string& path, std::string& backupPath, std::string& error, platform::LaterFailure& later) {
  std::string bytes;
  std::error_code failure;
  // The contents are read once, before the loop, so each attempt writes the same bytes.
  if (!ReadWholeFile(path, bytes, failure)) {
    error = "cannot read " + path + " to back it up: " + failure.message();
    return false;
  }
  // A backup name that someone takes meanwhile is given up for the next one.
  constexpr int kNameAttempts = 3;
  std::error_code reason;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    backupPath = BackupName(path, std::time(nullptr));
    if (WriteStaged(backupPath, path, bytes, platform::StagedFile::Naming::FreeName, reason, later)) return true;
    // Only a taken name is worth another round, with a fresh time and a fresh search. Any other
    // reason would meet the next name too.
    if (reason != std::errc::file_exists) break;
  }
  error = "cannot write the backup " + backupPath + ": " + reason.message();
  return false;
}

// Returns a reference to the one static value, so assigning through it changes the wait for later
// locks in this process.
std::chrono::milliseconds& ProfileLockWait() {
  static std::chrono::milliseconds wait = std::chrono::seconds(10);
  return wait;
}

bool LockProfile(platform::FileLock& lock, const std::string& directory, std::string& error) {
  const std::string lockPath = JoinPath(directory, kProfileLockName);
  std::error_code reason;
  // The lock being waited for; the messages below name it.
  std::string held = lockPath;
  if (lock.Acquire(lockPath, ProfileLockWait(), reason)) {
    // The tables themselves, by what they are: a table that two profiles
    // share through a link is changed by one run at a time. In the order of
    // their identity, so that two runs never wait for each other.
    std::vector<std::pair<platform::FileIdentity, std::string>> tables;
    for (const TableKind& kind : TableKinds().Kinds()) {
      const std::string table = JoinPath(directory, kind.fileName);
      tables.emplace_back(platform::IdentifyFile(table), table);
    }
    // Volume decides first, then index: (1, 50) comes before (2, 7).
    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) {
      return std::make_pair(a.first.volume, a.first.index) < std::make_pair(b.first.volume, b.first.index);
    });
    bool locked = true;
    for (const auto& table : tables) {
      if (SameFile(table.first, tables.front().first) && &table != &tables.front()) continue;
      // Each lock gets the full wait. With the lock file and three tables, 10 s each can add up to
      // 40 s.
      if (!lock.AcquireAlso(table.second, ProfileLockWait(), reason)) {
        held = table.second;
        locked = false;
        break;
      }
    }
    if (locked) return true;
    // Gives up what was obtained so far, so a failed call leaves no part of the profile locked.
    lock.Release();
  }
  if (reason == std::errc::resource_unavailable_try_again) {
    // Converted to fractional seconds, so a wait of 1500 ms is reported as 1.5.
    const auto waited = std::chrono::duration_cast<std::chrono::duration<double>>(ProfileLockWait()).count();
    std::ostringstream text;
    text << "another wendax run is changing the profile " << directory << " (it holds " << held
         << "); waited " << waited << " s";
    error = text.str();
  } else {
    error = "cannot lock the profile " + directory + " (" + held + "): " + reason.message();
  }
  return false;
}

}  // namespace wendax
