// The common open and save dialogs and the message box of Windows, in their
// wide forms: what they show and the path they answer are UTF-8 on our side.
#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform_parts.h"
#include "platform/wide_text.h"

namespace wendax {

namespace platform {

namespace parts {

namespace {

// The filter's NUL-separated entries, up to the empty one that ends them, in
// UTF-16 with that end.
std::wstring WideList(const char* list) {
  std::wstring wide;
  if (list == nullptr) return wide;
  for (const char* entry = list; *entry != '\0'; entry += std::strlen(entry) + 1) {
    wide += ShownWide(entry);
    wide += L'\0';
  }
  wide += L'\0';
  return wide;
}

}  // namespace

bool SystemFileDialog(FileDialogKind kind, FileDialogSettings& settings) {
  const size_t bytes = settings.fileBufferBytes != 0 ? settings.fileBufferBytes : settings.fileBufferSize;
  if (settings.fileBuffer == nullptr || settings.fileBufferSize == 0 || bytes == 0) return false;
  // The proposed name, cut where the dialog's room ends.
  std::vector<wchar_t> file(settings.fileBufferSize, L'\0');
  const std::wstring proposed = ShownWide(std::string(settings.fileBuffer, strnlen(settings.fileBuffer, bytes)));
  proposed.copy(file.data(), file.size() - 1);
  const std::wstring filter = WideList(settings.filter);
  const std::wstring title = ShownWide(settings.title != nullptr ? settings.title : "");
  const std::wstring defaultExt = ShownWide(settings.defaultExt != nullptr ? settings.defaultExt : "");
  // A remembered directory that is no UTF-8 name is none: the dialog opens
  // where it would without one.
  std::wstring initialDir;
  std::error_code unnamed;
  const bool haveDir = settings.initialDir != nullptr && WidePath(settings.initialDir, initialDir, unnamed);

  OPENFILENAMEW ofn;
  ZeroMemory(&ofn, sizeof ofn);
  // The 76-byte form of the record, without the fields that later Windows
  // versions appended; every Windows accepts it.
  ofn.lStructSize = settings.structSize;
  ofn.hwndOwner = reinterpret_cast<HWND>(settings.ownerWindow);
  ofn.lpstrFilter = settings.filter != nullptr ? filter.c_str() : nullptr;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = settings.fileBufferSize;
  ofn.lpstrInitialDir = haveDir ? initialDir.c_str() : nullptr;
  ofn.lpstrTitle = settings.title != nullptr ? title.c_str() : nullptr;
  ofn.Flags = settings.flags;
  ofn.lpstrDefExt = settings.defaultExt != nullptr ? defaultExt.c_str() : nullptr;
  const BOOL chosen = kind == FileDialogKind::Save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (chosen == FALSE) return false;
  std::string path;
  const size_t length = wcsnlen(file.data(), file.size());
  if (!Utf8FromWide(std::wstring_view(file.data(), length), path) || path.size() >= bytes) return false;
  std::memcpy(settings.fileBuffer, path.c_str(), path.size() + 1);
  return true;
}

SaveFailureAnswer SystemAbortRetryIgnore(const std::string& text, const std::string& caption) {
  int answer = MessageBoxW(nullptr, ShownWide(text).c_str(), ShownWide(caption).c_str(),
                           MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2 | MB_TASKMODAL);
  if (answer == IDRETRY) return SaveFailureAnswer::Retry;
  if (answer == IDIGNORE) return SaveFailureAnswer::Ignore;
  return SaveFailureAnswer::Abort;
}

}  // namespace parts

}  // namespace platform

}  // namespace wendax
