#include "platform/platform.h"

#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>
#include <io.h>
// windows.h maps ReplaceFile to ReplaceFileA; platform::ReplaceFile is ours.
#undef ReplaceFile
#else
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wendax {

namespace platform {

namespace {
FileDialogHandler& DialogHandler() {
  static FileDialogHandler handler;
  return handler;
}
QuestionHandler& QuestionBoxHandler() {
  static QuestionHandler handler;
  return handler;
}
}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  FileDialogHandler previous = std::move(DialogHandler());
  DialogHandler() = std::move(handler);
  return previous;
}

QuestionHandler SetQuestionHandler(QuestionHandler handler) {
  QuestionHandler previous = std::move(QuestionBoxHandler());
  QuestionBoxHandler() = std::move(handler);
  return previous;
}

bool ShowFileDialog(FileDialogKind kind, FileDialogSettings& settings) {
  if (DialogHandler()) return DialogHandler()(kind, settings);
#ifdef _WIN32
  OPENFILENAMEA ofn;
  ZeroMemory(&ofn, sizeof ofn);
  // The 76-byte form of the record, without the fields that later Windows
  // versions appended; every Windows accepts it.
  ofn.lStructSize = settings.structSize;
  ofn.hwndOwner = reinterpret_cast<HWND>(settings.ownerWindow);
  ofn.lpstrFilter = settings.filter;
  ofn.lpstrFile = settings.fileBuffer;
  ofn.nMaxFile = settings.fileBufferSize;
  ofn.lpstrInitialDir = settings.initialDir;
  ofn.lpstrTitle = settings.title;
  ofn.Flags = settings.flags;
  ofn.lpstrDefExt = settings.defaultExt;
  BOOL chosen = kind == FileDialogKind::Save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  return chosen != FALSE;
#else
  (void)kind;
  (void)settings;
  return false;
#endif
}

BoxAnswer AskAbortRetryIgnore(const std::string& text, const std::string& caption) {
  if (QuestionBoxHandler()) return QuestionBoxHandler()(text, caption);
#ifdef _WIN32
  int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(),
                           MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2 | MB_TASKMODAL);
  if (answer == IDRETRY) return BoxAnswer::Retry;
  if (answer == IDIGNORE) return BoxAnswer::Ignore;
  return BoxAnswer::Abort;
#else
  std::fprintf(stderr, "%s: %s (answered Abort)\n", caption.c_str(), text.c_str());
  return BoxAnswer::Abort;
#endif
}

std::string FullPath(const std::string& path) {
#ifdef _WIN32
  char buffer[260];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  if (n == 0 || n >= sizeof buffer) return std::string();
  return std::string(buffer, n);
#else
  if (path.empty()) return std::string();
  std::string joined;
  if (path[0] == '/') {
    joined = path;
  } else {
    std::vector<char> cwd(4096);
    if (!getcwd(cwd.data(), cwd.size())) return std::string();
    joined = std::string(cwd.data()) + "/" + path;
  }
  // Fold ".", ".." and repeated separators; keep a trailing separator.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < joined.size()) {
    size_t j = joined.find('/', i);
    if (j == std::string::npos) j = joined.size();
    std::string part = joined.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  if (result.empty()) result = "/";
  else if (joined.back() == '/') result += "/";
  return result;
#endif
}

bool PathExists(const std::string& path) {
#ifdef _WIN32
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat st;
  return stat(path.c_str(), &st) == 0;
#endif
}

bool FlushToDisk(std::FILE* stream) {
  if (std::fflush(stream) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(stream)) == 0;
#else
  return fsync(fileno(stream)) == 0;
#endif
}

bool ReplaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

#ifdef _WIN32
struct RecursiveLock::Impl {
  CRITICAL_SECTION section;
};
RecursiveLock::RecursiveLock() : impl_(new Impl) { InitializeCriticalSection(&impl_->section); }
RecursiveLock::~RecursiveLock() { DeleteCriticalSection(&impl_->section); }
void RecursiveLock::Lock() { EnterCriticalSection(&impl_->section); }
void RecursiveLock::Unlock() { LeaveCriticalSection(&impl_->section); }
#else
struct RecursiveLock::Impl {
  std::recursive_mutex mutex;
};
RecursiveLock::RecursiveLock() : impl_(new Impl) {}
RecursiveLock::~RecursiveLock() = default;
void RecursiveLock::Lock() { impl_->mutex.lock(); }
void RecursiveLock::Unlock() { impl_->mutex.unlock(); }
#endif

}  // namespace platform

}  // namespace wendax
