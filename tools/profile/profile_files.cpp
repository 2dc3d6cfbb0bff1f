#include "profile/profile_files.h"
#include "exchange/table_kinds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file_calls.h"
#include "platform/platform.h"
#include "tables/binary_table_file.h"
#include "terminal/translation.h"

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

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (IsSeparator(directory.back())) return directory + name;
  return directory + kSeparator + name;
}

std::string LastComponent(const std::string& path) {
  std::string trimmed = path;
  while (!trimmed.empty() && IsSeparator(trimmed.back())) trimmed.pop_back();
  size_t start = trimmed.size();
  while (start > 0 && !IsSeparator(trimmed[start - 1])) --start;
  std::string last = trimmed.substr(start);
#ifdef _WIN32
  if (last.size() == 2 && last[1] == ':') last.clear();  // a drive alone
#endif
  if (last.empty() || last == "." || last == "..") {
    const std::string full = platform::FullPath(path.empty() ? "." : path);
    if (!full.empty() && full != path) return LastComponent(full);
    return "";
  }
  return last;
}

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(std::filesystem::u8path(path), error);
}

bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
}

PathKind LookAt(const std::string& path, std::error_code& reason) {
  if (path.empty()) return PathKind::Absent;
  switch (platform::LookFor(path, reason)) {
    case platform::Presence::Absent: return PathKind::Absent;
    case platform::Presence::Unknown: return PathKind::Unknown;
    case platform::Presence::Present: break;
  }
  const std::filesystem::file_status status = std::filesystem::status(std::filesystem::u8path(path), reason);
  switch (status.type()) {
    case std::filesystem::file_type::regular: return PathKind::File;
    case std::filesystem::file_type::directory: return PathKind::Directory;
    case std::filesystem::file_type::not_found: return PathKind::Absent;  // gone meanwhile
    default: return reason ? PathKind::Unknown : PathKind::Other;
  }
}

Result CheckReadableFile(const std::string& path) {
  std::error_code reason;
  switch (LookAt(path, reason)) {
    case PathKind::File: return {};
    case PathKind::Unknown: return Result::Failed(Fill(Tr("cannot read {1}: {2}"), {path, reason.message()}), reason);
    default: return Result::Failed(Fill(Tr("cannot read {1}: no such file"), {path}));
  }
}

namespace {

// Whether the file at path is a table file: named as a table of the
// profile is, or starting as one does (a backup, a copy under another name).
bool IsTableFileOrName(const std::string& path) {
  std::string name = LastComponent(path);
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const TableKind& kind : TableKinds().Kinds()) {
    if (name == kind.fileName) return true;
  }
  return IsTableFile(path);
}

}  // namespace

Result CheckProfileDirectory(const std::string& profile) {
  std::error_code reason;
  switch (LookAt(profile, reason)) {
    case PathKind::Directory: return {};
    case PathKind::Unknown:
      return Result::Failed(Fill(Tr("cannot read the profile directory {1}: {2}"), {profile, reason.message()}), reason);
    case PathKind::File:
      if (IsTableFileOrName(profile)) {
        std::string directory = std::filesystem::u8path(profile).parent_path().u8string();
        if (directory.empty()) directory = ".";
        return Result::Failed(Fill(Tr("no profile directory {1}: it is a table file; give --profile {2}, the "
                                      "directory that holds it"),
                                   {profile, directory}));
      }
      return Result::Failed(Fill(Tr("no profile directory {1}: it is a file"), {profile}));
    default: return Result::Failed(Fill(Tr("no profile directory {1}"), {profile}));
  }
}

Result MakeDirectories(const std::string& directory) {
  if (IsDirectory(directory)) return {};
  if (platform::PathExists(directory)) {
    return Result::Failed(Fill(Tr("{1} exists and is not a directory"), {directory}));
  }
  // Each missing directory from the top down, each flushed into its parent;
  // the ones that are there (a drive or the root among them) are never made.
  std::vector<std::string> missing;
  for (std::filesystem::path up = std::filesystem::u8path(directory); !up.empty() && !IsDirectory(up.u8string());
       up = up.parent_path()) {
    missing.push_back(up.u8string());
    if (up.parent_path() == up) break;
  }
  for (auto step = missing.rbegin(); step != missing.rend(); ++step) {
    std::error_code failure;
    // One that another run made meanwhile is as good.
    if (!platform::MakeDirectory(*step, failure) && !(failure == std::errc::file_exists && IsDirectory(*step))) {
      return Result::Failed(Fill(Tr("cannot create the directory {1}: {2}"), {directory, failure.message()}), failure);
    }
  }
  if (!IsDirectory(directory)) return Result::Failed(Fill(Tr("cannot create the directory {1}"), {directory}));
  return {};
}

std::string BackupName(const std::string& path, std::time_t when) {
  // A name is taken by anything there, a link that points nowhere included.
  auto taken = [](const std::string& candidate) {
    std::error_code unknown;
    return std::filesystem::symlink_status(std::filesystem::u8path(candidate), unknown).type() !=
           std::filesystem::file_type::not_found;
  };
  std::string name = platform::BackupName(path, when);
  for (int n = 2; taken(name); ++n) name = platform::BackupName(path, when, n);
  return name;
}

namespace {

Result Unreadable(const std::string& path, const std::error_code& reason) {
  return Result::Failed(Fill(Tr("cannot read {1}: {2}"), {path, reason.message()}), reason);
}

}  // namespace

Result ReadWholeFile(const std::string& path, std::string& bytes) {
  std::error_code reason;
  if (!platform::ReadWholeFile(path, bytes, reason)) return Unreadable(path, reason);
  return {};
}

Result FingerprintFile(const std::string& path, FileFingerprint& print) {
  // FNV-1a over every byte: no two contents that one save and the next
  // could leave are expected to meet by chance, and a changed length is
  // told apart in any case.
  print = FileFingerprint{};
  print.hash = 0xcbf29ce484222325ull;
  std::error_code reason;
  const bool read = platform::ReadFileBlocks(
      path, nullptr,
      [&print](const char* data, size_t n) {
        print.size += n;
        for (size_t i = 0; i < n; ++i) {
          print.hash = (print.hash ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ull;
        }
      },
      reason);
  if (!read) return Unreadable(path, reason);
  return {};
}

namespace {

// Writes a new file named path (see platform::StagedFile), with the
// permissions, owner and group of the file at like: fill(stream) writes its
// bytes, answering false with the system's reason. False with the reason
// when any step fails; nothing is then left behind.
template <typename Fill>
bool WriteStagedBy(const std::string& path, const std::string& like, platform::StagedFile::Naming naming,
                   std::error_code& reason, platform::LaterFailure& later, Fill fill) {
  platform::StagedFile file;
  if (!file.Open(path, like, reason)) return false;
  if (!fill(file.Stream(), reason)) return false;
  if (!file.Commit(naming, reason)) return false;
  later = file.Later();
  return true;
}

// WriteStagedBy with bytes as the file's bytes.
bool WriteStaged(const std::string& path, const std::string& like, const std::string& bytes,
                 platform::StagedFile::Naming naming, std::error_code& reason, platform::LaterFailure& later) {
  return WriteStagedBy(path, like, naming, reason, later, [&bytes](std::FILE* stream, std::error_code& failure) {
    if (platform::WriteStream(stream, bytes.data(), bytes.size())) return true;
    failure = platform::LastFileError();
    return false;
  });
}

}  // namespace

Result ReplaceWithBytes(const std::string& path, const std::string& bytes, platform::LaterFailure& later) {
  std::error_code reason;
  if (!WriteStaged(path, path, bytes, platform::StagedFile::Naming::Replace, reason, later)) {
    return Result::Failed(Fill(Tr("cannot replace {1}: {2}"), {path, reason.message()}), reason);
  }
  // What killed saves of this file left under either temporary name.
  std::error_code stale;
  std::string staleName;
  if (!platform::RemoveStaleTemporaries(platform::LinkTarget(path), staleName, stale) && !later) {
    later.step = platform::LaterFailure::Step::TemporaryRemoval;
    later.what = Fill(Tr("the temporary file {1} could not be removed"), {staleName});
    later.reason = stale;
  }
  return {};
}

namespace {

// The names of the run's scratch directories: "wendax-UID-PID", a second one
// of the same process "wendax-UID-PID.N".
std::string ScratchPrefix() {
#ifdef _WIN32
  return "wendax-0-";
#else
  return "wendax-" + std::to_string(geteuid()) + "-";
#endif
}

uint64_t ProcessNumber() {
#ifdef _WIN32
  return static_cast<uint64_t>(_getpid());
#else
  return static_cast<uint64_t>(getpid());
#endif
}

// Removes the scratch directories in base that killed runs of this user left:
// named as ours, a directory (no link) of the user that no one else may
// enter, of a process that is no longer there.
void RemoveLeftScratch(const std::filesystem::path& base) {
#ifndef _WIN32
  const std::string prefix = ScratchPrefix();
  std::vector<std::string> names;
  std::error_code failure;
  if (!platform::ListDirectory(base.u8string(), names, failure)) return;
  for (const std::string& name : names) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string number = name.substr(prefix.size(), name.find('.', prefix.size()) - prefix.size());
    if (number.empty() || number.size() > 9 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(number));
    if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::filesystem::path left = base / std::filesystem::u8path(name);
    struct stat st;
    if (lstat(left.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
      continue;
    }
    std::filesystem::remove_all(left, failure);
  }
#else
  (void)base;
#endif
}

// Removes directory and the files in it with the counted file calls; false
// with "P: reason" (P what is left) in left when something stays.
bool RemoveScratch(const std::string& directory, std::string& left) {
  std::vector<std::string> names;
  std::error_code failure;
  if (!platform::ListDirectory(directory, names, failure)) {
    left = directory + ": " + failure.message();
    return false;
  }
  for (const std::string& name : names) {
    const std::string file = JoinPath(directory, name);
    if (!platform::RemoveFile(file, failure)) {
      left = file + ": " + failure.message();
      return false;
    }
  }
  if (!std::filesystem::remove(std::filesystem::u8path(directory), failure) && failure) {
    left = directory + ": " + failure.message();
    return false;
  }
  return true;
}

}  // namespace

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  std::string left;
  if (!RemoveScratch(path_, left) && whenLeft_) whenLeft_(left);
}

Result PrivateDirectory::Make() {
  std::error_code failure;
  const std::filesystem::path base = std::filesystem::temp_directory_path(failure);
  if (failure) return Result::Failed(Tr("no temporary directory"), failure);
  RemoveLeftScratch(base);
  const std::string own = ScratchPrefix() + std::to_string(ProcessNumber());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (attempt == 0 ? own : own + "." + std::to_string(attempt));
    // Only a new directory is ours: one that is there already is passed by.
    if (!platform::MakeDirectory(candidate.u8string(), failure, true)) {
      // Made, but not flushed: still ours to remove.
      if (failure != std::errc::file_exists && IsDirectory(candidate.u8string())) path_ = candidate.u8string();
      if (failure != std::errc::file_exists) break;
      failure.clear();
      continue;
    }
    path_ = candidate.u8string();
    return {};
  }
  return Result::Failed(failure ? Fill(Tr("cannot make a directory in {1}: {2}"), {base.u8string(), failure.message()})
                                : Fill(Tr("cannot make a directory in {1}"), {base.u8string()}),
                        failure);
}

Result BackUpFile(const std::string& path, std::string& backupPath, platform::LaterFailure& later) {
  // The file is copied a block at a time: a large table is not held in
  // memory beside the one loaded.
  std::error_code readFailure;
  const auto unreadable = [&path](const std::error_code& reason) {
    return Result::Failed(Fill(Tr("cannot read {1} to back it up: {2}"), {path, reason.message()}), reason);
  };
  // A backup name that someone takes meanwhile is given up for the next one.
  constexpr int kNameAttempts = 3;
  std::error_code reason;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    StreamCloser source{platform::OpenStream(path, "rb")};
    if (source.stream == nullptr) return unreadable(platform::LastFileError());
    const auto copy = [&](std::FILE* target, std::error_code& failure) {
      char block[1 << 16];
      for (;;) {
        size_t n = 0;
        if (!platform::ReadStream(source.stream, block, sizeof block, n)) {
          readFailure = failure = platform::LastFileError();
          return false;
        }
        if (!platform::WriteStream(target, block, n)) {
          failure = platform::LastFileError();
          return false;
        }
        if (n < sizeof block) return true;
      }
    };
    backupPath = BackupName(path, std::time(nullptr));
    if (WriteStagedBy(backupPath, path, platform::StagedFile::Naming::FreeName, reason, later, copy)) return {};
    if (readFailure) return unreadable(readFailure);
    if (reason != std::errc::file_exists) break;
  }
  return Result::Failed(Fill(Tr("cannot write the backup {1}: {2}"), {backupPath, reason.message()}), reason);
}

std::chrono::milliseconds& ProfileLockWait() {
  static std::chrono::milliseconds wait = std::chrono::seconds(10);
  return wait;
}

Result LockProfile(platform::FileLock& lock, const std::string& directory,
                   const std::function<void(const std::string& line)>& waiting) {
  const std::string lockPath = JoinPath(directory, kProfileLockName);
  std::error_code reason;
  std::string held = lockPath;
  // Taken at once, or said to be waited for (whose run holds it, when that
  // run noted it) and then waited for.
  bool taken = waiting && lock.Acquire(lockPath, std::chrono::milliseconds(0), reason);
  if (!taken && (!waiting || reason == std::errc::resource_unavailable_try_again)) {
    if (waiting) {
      const long holder = platform::LockHolder(lockPath);
      waiting(holder > 0 ? Fill(Tr("waiting for another wendax run (pid {1}) to finish\u2026"), {std::to_string(holder)})
                         : Tr("waiting for another wendax run to finish\u2026"));
    }
    taken = lock.Acquire(lockPath, ProfileLockWait(), reason);
  }
  if (taken) {
    // The tables themselves, by what they are: a table that two profiles
    // share through a link is changed by one run at a time. In the order of
    // their identity, so that two runs never wait for each other.
    std::vector<std::pair<platform::FileIdentity, std::string>> tables;
    for (const TableKind& kind : TableKinds().Kinds()) {
      const std::string table = JoinPath(directory, kind.fileName);
      tables.emplace_back(platform::IdentifyFile(table), table);
    }
    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) {
      return std::make_pair(a.first.volume, a.first.index) < std::make_pair(b.first.volume, b.first.index);
    });
    bool locked = true;
    for (const auto& table : tables) {
      if (SameFile(table.first, tables.front().first) && &table != &tables.front()) continue;
      if (!lock.AcquireAlso(table.second, ProfileLockWait(), reason)) {
        held = table.second;
        locked = false;
        break;
      }
    }
    if (locked) return {};
    lock.Release();
  }
  if (reason == std::errc::resource_unavailable_try_again) {
    const auto waited = std::chrono::duration_cast<std::chrono::duration<double>>(ProfileLockWait()).count();
    std::ostringstream seconds;
    seconds << waited;
    return Result::Busy(Fill(Tr("another wendax run is changing the profile {1} (it holds {2}); waited {3} s"),
                             {directory, held, seconds.str()}),
                        reason);
  }
  return Result::Failed(Fill(Tr("cannot lock the profile {1} ({2}): {3}"), {directory, held, reason.message()}),
                        reason);
}

}  // namespace wendax
