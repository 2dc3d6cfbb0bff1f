// The common open and save dialogs and the message box of Windows.
#include <windows.h>
#include <commdlg.h>

#include "platform/platform_parts.h"

namespace wendax {

namespace platform {

namespace parts {

bool SystemFileDialog(FileDialogKind kind, FileDialogSettings& settings) {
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
}

SaveFailureAnswer SystemAbortRetryIgnore(const std::string& text, const std::string& caption) {
  int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(),
                           MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2 | MB_TASKMODAL);
  if (answer == IDRETRY) return SaveFailureAnswer::Retry;
  if (answer == IDIGNORE) return SaveFailureAnswer::Ignore;
  return SaveFailureAnswer::Abort;
}

}  // namespace parts

}  // namespace platform

}  // namespace wendax
