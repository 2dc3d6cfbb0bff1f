#include "profile_files.h"

#include <cstdio>
#include <filesystem>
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

bool BackUpFile(const std::string& path, std::string& backupPath, std::string& error) {
  std::vector<char> bytes;
  {
    StreamCloser source{std::fopen(path.c_str(), "rb")};
    if (source.stream == nullptr) {
      error = "cannot read " + path + " to back it up";
      return false;
    }
    char block[1 << 16];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, source.stream)) > 0) bytes.insert(bytes.end(), block, block + n);
    if (std::ferror(source.stream)) {
      error = "cannot read " + path + " to back it up";
      return false;
    }
  }
  backupPath = BackupName(path, std::time(nullptr));
  std::FILE* target = std::fopen(backupPath.c_str(), "wb");
  bool written = target != nullptr &&
                 (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), target) == bytes.size()) &&
                 platform::FlushToDisk(target);
  if (target != nullptr && std::fclose(target) != 0) written = false;
  if (!written) {
    std::remove(backupPath.c_str());
    error = "cannot write the backup " + backupPath;
    return false;
  }
  return true;
}

}  // namespace wendax
