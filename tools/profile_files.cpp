#include "profile_files.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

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
  if (failure || !IsDirectory(directory)) {
    error = "cannot create the directory " + directory;
    return false;
  }
  return true;
}

std::string BackupName(const std::string& path, std::time_t when) {
  char stamp[32] = "00000000-000000";
  if (const std::tm* local = std::localtime(&when)) {
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  }
  const std::string base = path + "." + stamp;
  std::string name = base + ".bak";
  for (int n = 2; platform::PathExists(name); ++n) name = base + "-" + std::to_string(n) + ".bak";
  return name;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  StreamCloser source{std::fopen(path.c_str(), "rb")};
  if (source.stream == nullptr) return false;
  char block[1 << 16];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, source.stream)) > 0) bytes.append(block, n);
  return std::ferror(source.stream) == 0;
}

namespace {

// Writes bytes to a new file at path, flushed to the disk; false (and no
// file left) when that fails.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
  std::FILE* target = std::fopen(path.c_str(), "wb");
  bool written = target != nullptr &&
                 (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), target) == bytes.size()) &&
                 platform::FlushToDisk(target);
  if (target != nullptr && std::fclose(target) != 0) written = false;
  if (!written) std::remove(path.c_str());
  return written;
}

}  // namespace

bool ReplaceWithBytes(const std::string& path, const std::string& bytes, std::string& error) {
  std::string temporary = path + ".new";
  for (int n = 2; platform::PathExists(temporary); ++n) temporary = path + ".new-" + std::to_string(n);
  if (!WriteNewFile(temporary, bytes)) {
    error = "cannot write " + temporary;
    return false;
  }
  if (!platform::ReplaceFile(temporary, path)) {
    std::remove(temporary.c_str());
    error = "cannot replace " + path;
    return false;
  }
  return true;
}

PrivateDirectory::~PrivateDirectory() {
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
  std::mt19937_64 random(std::random_device{}() ^
                         static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("wendax-" + std::to_string(random() % 1000000000));
    // create_directory answers false for a directory that is there already:
    // only a new one is ours.
    if (!std::filesystem::create_directory(candidate, failure)) {
      if (failure) break;
      continue;
    }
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
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    error = "cannot read " + path + " to back it up";
    return false;
  }
  backupPath = BackupName(path, std::time(nullptr));
  if (!WriteNewFile(backupPath, bytes)) {
    error = "cannot write the backup " + backupPath;
    return false;
  }
  return true;
}

}  // namespace wendax
