/*
 * Puts a counting step in front of stream calls, file removal and standard input, so that a build
 * with WENDAX_FAULT_INJECTION can make one chosen call fail, move fewer bytes or end the process;
 * in other builds CountFileCall answers None and the calls run plainly. ReadWholeFile is built on
 * ReadFileBlocks, which opens and reads through OpenStream and ReadStream, so one running count
 * covers them all. The stream wrappers report failure by their result and leave the reason in
 * errno, which the whole-file functions, RemoveFile and ReadStandardInput turn into an error_code.
 */
#include "platform/file_calls.h"
#include "platform/platform.h"
#include "platform/platform_parts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>

#include "platform/wide_text.h"
#else
#include <unistd.h>
#endif

#ifdef WENDAX_FAULT_INJECTION
#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif
#endif

namespace wendax {

namespace platform {

#ifdef WENDAX_FAULT_INJECTION

namespace {

// The fault the environment asks for, read once.
struct FaultPlan {
  uint64_t at = 0;  // 0: none
  enum class Kind { Fail, Short, Kill } kind = Kind::Fail;
  int reason = EIO;
  std::string log;
};

// Parses WENDAX_FAULT as "number:kind"; "3:enospc" makes the third counted call fail with ENOSPC.
// A missing colon, an unknown kind or a number that reads as 0 leaves the plan without a fault.
FaultPlan ReadPlan() {
  FaultPlan plan;
  const char* text = std::getenv("WENDAX_FAULT");
  if (text == nullptr) return plan;
  const std::string setting = text;
  const size_t colon = setting.find(':');
  if (colon == std::string::npos) return plan;
  const std::string kind = setting.substr(colon + 1);
  if (kind == "eio") {
    plan.reason = EIO;
  } else if (kind == "enospc") {
    plan.reason = ENOSPC;
  } else if (kind == "eacces") {
    plan.reason = EACCES;
  } else if (kind == "short") {
    plan.kind = FaultPlan::Kind::Short;
  } else if (kind == "kill") {
    plan.kind = FaultPlan::Kind::Kill;
  } else {
    return plan;
  }
  // Set only once the kind is known, so the early returns above leave at at 0, which turns the
  // fault off.
  plan.at = std::strtoull(setting.substr(0, colon).c_str(), nullptr, 10);
  EnvironmentValue("WENDAX_FAULT_LOG", plan.log);
  return plan;
}

// Notes the call that was hit, with the system's own calls (not counted), in
// a file made for it: never one that is there already, nor through a link.
void NoteHit(const FaultPlan& plan, uint64_t number, const char* call) {
  if (plan.log.empty()) return;
  const std::string line = std::to_string(number) + " " + call + "\n";
#ifdef _WIN32
  std::wstring path;
  std::error_code unnamed;
  if (!WidePath(plan.log, path, unnamed)) return;
  const HANDLE log = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
  }
#else
  const int fd = open(plan.log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const ssize_t written = write(fd, line.data(), line.size());
    (void)written;
    close(fd);
  }
#endif
}

[[noreturn]] void KillProcess() {
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), 137);
#else
  raise(SIGKILL);
#endif
  // Reached only if the call above returns. _Exit runs no exit handlers and need not flush open
  // streams, so the end stays as abrupt as a kill.
  std::_Exit(137);
}

}  // namespace

// The count starts at 1 and is shared by every caller in the process. Exactly one call is hit:
// later ones have a higher number and go on normally.
CallFault CountFileCall(const char* call) {
  static const FaultPlan plan = ReadPlan();
  static uint64_t calls = 0;
  if (plan.at == 0) return CallFault::None;
  if (++calls != plan.at) return CallFault::None;
  NoteHit(plan, calls, call);
  switch (plan.kind) {
    case FaultPlan::Kind::Kill: KillProcess();
    case FaultPlan::Kind::Short: return CallFault::Short;
    case FaultPlan::Kind::Fail:
    default:
      // Set after NoteHit, whose own system calls may change errno; callers take the reason from
      // here.
      errno = plan.reason;
      return CallFault::Fail;
  }
}

#else

// Built as it ships: no switch, no environment read, every call goes on.
CallFault CountFileCall(const char*) { return CallFault::None; }

#endif

std::FILE* OpenStream(const std::string& path, const char* mode) {
  // Only Fail matters for a call that moves no data: a Short that lands here is used up without
  // effect.
  if (CountFileCall("open") == CallFault::Fail) return nullptr;
  // On Windows the programs' fopen is __wrap_fopen (wide_text_windows.cpp):
  // the name is UTF-8 there too, and opened with the wide call.
  return std::fopen(path.c_str(), mode);
}



// True with got below n means the end of the file; false means an error, with got telling how much
// arrived before it.
bool ReadStream(std::FILE* stream, void* data, size_t n, size_t& got) {
  got = 0;
  char* bytes = static_cast<char*>(data);
  while (got < n) {
    size_t ask = n - got;
    switch (CountFileCall("read")) {
      case CallFault::Fail: return false;
      // A short read only splits the request: of 100 bytes, 50 are asked for now and the other 50
      // in the next round, which counts as another call. A single byte is not halved, as asking
      // for 0 would move nothing.
      case CallFault::Short: ask = ask > 1 ? ask / 2 : ask; break;
      case CallFault::None: break;
    }
    errno = 0;
    const size_t moved = std::fread(bytes + got, 1, ask, stream);
    got += moved;
    // Compared with ask, not n, so a halved request that was fully met is not taken for the end of
    // the file.
    if (moved < ask) {
      if (std::ferror(stream)) {
        if (errno == 0) errno = EIO;
        return false;
      }
      return true;  // the end of the file
    }
  }
  return true;
}

bool WriteStream(std::FILE* stream, const void* data, size_t n) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < n) {
    size_t ask = n - done;
    switch (CountFileCall("write")) {
      case CallFault::Fail: return false;
      case CallFault::Short: ask = ask > 1 ? ask / 2 : ask; break;
      case CallFault::None: break;
    }
    errno = 0;
    const size_t moved = std::fwrite(bytes + done, 1, ask, stream);
    done += moved;
    if (moved < ask) {
      // fwrite need not set errno; cleared before the call, a 0 here means no reason was given,
      // and EIO stands in so that the caller never reports success as the error.
      if (errno == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

bool SeekStream(std::FILE* stream, long offset, int origin) {
  if (CountFileCall("seek") == CallFault::Fail) return false;
  return std::fseek(stream, offset, origin) == 0;
}

long TellStream(std::FILE* stream) {
  if (CountFileCall("tell") == CallFault::Fail) return -1;
  return std::ftell(stream);
}

bool FlushStream(std::FILE* stream) {
  if (CountFileCall("flush") == CallFault::Fail) return false;
  return std::fflush(stream) == 0;
}

bool CloseStream(std::FILE* stream) {
  if (CountFileCall("close") == CallFault::Fail) {
    const int reason = errno;
    // The stream is closed even when the failure is injected, so in either case the caller must
    // not use it again. errno is put back because fclose may change it.
    std::fclose(stream);
    errno = reason;
    return false;
  }
  return std::fclose(stream) == 0;
}

bool RemoveFile(const std::string& path, std::error_code& error) {
  // An injected failure skips RemoveName, so the file stays in place.
  if (CountFileCall("remove") == CallFault::Fail || !parts::RemoveName(path)) {
    error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return false;
  }
  return true;
}

// Reads the descriptor directly until a read gives 0 bytes. On failure, bytes keeps what had
// already arrived, unlike ReadWholeFile, which empties it.
bool ReadStandardInput(std::string& bytes, std::error_code& error) {
  bytes.clear();
  std::vector<char> block(size_t{1} << 16);
  for (;;) {
    size_t ask = block.size();
    switch (CountFileCall("read stdin")) {
      case CallFault::Fail:
        error = std::error_code(errno, std::generic_category());
        return false;
      case CallFault::Short: ask /= 2; break;
      case CallFault::None: break;
    }
#ifdef _WIN32
    const int got = _read(0, block.data(), static_cast<unsigned>(ask));
#else
    const ssize_t got = read(0, block.data(), ask);
    // A read interrupted by a signal is asked again, and the new try is counted as a call of its
    // own.
    if (got < 0 && errno == EINTR) continue;
#endif
    if (got < 0) {
      error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
      return false;
    }
    if (got == 0) return true;
    bytes.append(block.data(), static_cast<size_t>(got));
  }
}

bool ReadFileBlocks(const std::string& path, const std::function<void(uint64_t size)>& size,
                    const std::function<void(const char* data, size_t n)>& take, std::error_code& error) {
  std::FILE* stream = OpenStream(path, "rb");
  if (stream == nullptr) {
    error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return false;
  }
  std::error_code unknown;
  const uintmax_t held = std::filesystem::file_size(std::filesystem::u8path(path), unknown);
  // The size is only a hint given before the first block, and is left out when it can't be found;
  // the loop below relies on the reads alone to find the end.
  if (!unknown && size) size(held);
  std::vector<char> block(size_t{1} << 20);
  for (;;) {
    size_t n = 0;
    if (!ReadStream(stream, block.data(), block.size(), n)) {
      // Taken before fclose, which may overwrite errno.
      error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
      std::fclose(stream);
      return false;
    }
    // The last block is the one shorter than 1 MiB and may be empty: a file of exactly 2 MiB gives
    // two full blocks and one of 0 bytes, an empty file a single call with 0.
    take(block.data(), n);
    if (n < block.size()) break;
  }
  // Read only: nothing is lost when the close reports an error.
  std::fclose(stream);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::error_code& error,
                   const std::function<void(size_t read, size_t total)>& progress) {
  bytes.clear();
  size_t total = 0;
  const bool read = ReadFileBlocks(
      path,
      [&](uint64_t size) {
        // reserve would throw for a size beyond max_size; without it total stays 0, which is also
        // what progress receives when the size is unknown.
        if (size >= bytes.max_size()) return;
        total = static_cast<size_t>(size);
        bytes.reserve(total);
        PreferLargePages(bytes.data(), bytes.capacity());
      },
      [&](const char* data, size_t n) {
        bytes.append(data, n);
        if (progress) progress(bytes.size(), total);
      },
      error);
  // Blocks appended before the error are dropped, so a failed read never leaves part of a file in
  // bytes.
  if (!read) bytes.clear();
  return read;
}

}  // namespace platform

}  // namespace wendax
