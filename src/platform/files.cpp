// What saving a file is on every system: the temporary name beside the
// target (see file_names.h: a plain one, or a random one when that is
// taken), the removal of what killed saves left under either, the staged
// file that is flushed and given its final name in one step (the one way
// Wendax saves a file: table files, exchange documents, backups and
// restores, with the one decision when the name cannot be given), and the small
// helpers the platform's files share. What differs by system is in
// files_posix.cpp and files_windows.cpp.
#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/file_calls.h"
#include "platform/platform_parts.h"

namespace wendax {

namespace platform {

using namespace parts;

namespace parts {

std::error_code ErrnoError(int code) {
  return std::error_code(code != 0 ? code : EIO, std::generic_category());
}

std::string RandomLetters(size_t count) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 random(std::random_device{}() ^
                                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string letters;
  for (size_t i = 0; i < count; ++i) letters += kLetters[random() % (sizeof kLetters - 1)];
  return letters;
}

}  // namespace parts

std::string LaterFailure::Text() const { return what + ": " + reason.message(); }

bool PathExists(const std::string& path) {
  std::error_code ignored;
  return LookFor(path, ignored) == Presence::Present;
}

std::error_code LastFileError() { return ErrnoError(errno); }

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.exists && b.exists && a.volume == b.volume && a.index == b.index;
}

std::FILE* CreateTemporaryFile(const std::string& target, const std::string& like, std::string& tempPath,
                               std::error_code& error) {
  const std::shared_ptr<const Original> looked = LookAt(like);
  const Original& original = *looked;
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // The plain name first; when a killed run left a file there, a name no
    // one can foretell.
    const std::string name =
        attempt == 0 ? TemporaryName(target) : TemporaryName(target, RandomLetters(kTemporaryLetters));
    const int fd = CreateExclusive(name, original);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = ErrnoError(errno);
      return nullptr;
    }
    std::FILE* stream = nullptr;
    if (TakeAttributes(original, fd, name, error)) {
      stream = StreamOf(fd);
      if (stream == nullptr) error = ErrnoError(errno);
    }
    if (stream == nullptr) {
      Discard(fd, name);
      return nullptr;
    }
    tempPath = name;
    return stream;
  }
  error = ErrnoError(EEXIST);
  return nullptr;
}

namespace {

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\' || c == ':';
#else
  return c == '/';
#endif
}

}  // namespace

bool RemoveStaleTemporaries(const std::string& target, std::string& failedName, std::error_code& error) {
  size_t nameAt = target.size();
  while (nameAt > 0 && !IsPathSeparator(target[nameAt - 1])) --nameAt;
  const std::string directory = target.substr(0, nameAt);
  const std::string targetName = target.substr(nameAt);
  std::vector<std::string> names;
  std::error_code unlisted;
  if (!ListDirectory(directory.empty() ? "." : directory, names, unlisted)) return true;
  bool removed = true;
  for (const std::string& name : names) {
    if (!IsTemporaryOf(name, targetName)) continue;
    const std::string path = directory + name;
    if (!IsOwnRegularFile(path)) continue;
    std::error_code reason;
    if (!RemoveFile(path, reason) && removed) {
      removed = false;
      failedName = path;
      error = reason;
    }
  }
  return removed;
}

// ---- Staged file -------------------------------------------------------------------

StagedFile::~StagedFile() { Abandon(); }

void StagedFile::Abandon() {
  if (stream_ == nullptr) return;
  std::fclose(stream_);
  stream_ = nullptr;
  RemoveName(tempPath_);
}

bool StagedFile::Open(const std::string& finalPath, const std::string& like, std::error_code& error) {
  Abandon();
  private_ = false;
  later_ = LaterFailure();
  finalPath_ = LinkTarget(finalPath);
  stream_ = CreateTemporaryFile(finalPath_, like, tempPath_, error);
  return stream_ != nullptr;
}

bool StagedFile::MakePrivate(std::error_code& error) {
  if (stream_ == nullptr) {
    error = std::make_error_code(std::errc::bad_file_descriptor);
    return false;
  }
  private_ = true;
  return MakeOwnerOnly(stream_, error);
}

namespace {

// True when both files can be read to their ends and hold the same bytes. A
// read that fails (a directory in place of a file, a failing disk) makes
// them differ: a file is never given up for one that could not be read.
bool SameContents(const std::string& a, const std::string& b) {
  std::FILE* fa = OpenStream(a, "rb");
  std::FILE* fb = OpenStream(b, "rb");
  bool same = fa && fb;
  char bufferA[4096], bufferB[4096];
  while (same) {
    size_t na = 0, nb = 0;
    if (!ReadStream(fa, bufferA, sizeof bufferA, na) || !ReadStream(fb, bufferB, sizeof bufferB, nb) ||
        na != nb || std::memcmp(bufferA, bufferB, na) != 0) {
      same = false;
    } else if (na < sizeof bufferA) {
      break;  // both at their ends
    }
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

// Removes the file at path, once more when the first call fails: what a
// failed save leaves is its own to clear.
void RemoveTwice(const std::string& path) {
  std::error_code ignored;
  if (!RemoveFile(path, ignored)) RemoveFile(path, ignored);
}

}  // namespace

void StagedFile::Drop() {
  if (stream_ == nullptr) return;
  CloseStream(stream_);
  stream_ = nullptr;
  RemoveTwice(tempPath_);
}

bool StagedFile::Commit(Naming naming, std::error_code& error) {
  return Commit(naming, error, SaveFailureDecision(), std::string());
}

bool StagedFile::Commit(Naming naming, std::error_code& error, const SaveFailureDecision& whenNamingFails,
                        const std::string& shownPath) {
  if (stream_ == nullptr) {
    error = std::make_error_code(std::errc::bad_file_descriptor);
    return false;
  }
  bool written = FlushToDisk(stream_);
  if (!written) error = LastFileError();
  if (!CloseStream(stream_) && written) {
    error = LastFileError();
    written = false;
  }
  stream_ = nullptr;
  // A private file never replaces a file of another user.
  if (written && private_ && OwnedByOtherUser(finalPath_)) {
    error = std::make_error_code(std::errc::operation_not_permitted);
    written = false;
  }
  // An incomplete file never gets the final name.
  if (!written) {
    RemoveTwice(tempPath_);
    return false;
  }
  for (bool failedBefore = false;; failedBefore = true) {
    const bool named = naming == Naming::Replace ? ReplaceFile(tempPath_, finalPath_, error, later_)
                                                 : MoveToFreeName(tempPath_, finalPath_, error, later_);
    if (named) {
      if (failedBefore) error.clear();
      return true;
    }
    const SaveFailureAnswer answer = whenNamingFails ? whenNamingFails(shownPath) : SaveFailureAnswer::Discard;
    if (answer == SaveFailureAnswer::Retry) continue;
    // Ignore gives the temporary file up only when nothing is lost by it.
    if (answer == SaveFailureAnswer::Ignore && SameContents(tempPath_, finalPath_)) {
      RemoveTwice(tempPath_);
      error.clear();
      return true;
    }
    if (answer == SaveFailureAnswer::Discard) RemoveTwice(tempPath_);
    return false;
  }
}

}  // namespace platform

}  // namespace wendax
