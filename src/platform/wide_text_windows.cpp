#include "platform/wide_text.h"

#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include <windows.h>

namespace wendax {

namespace platform {

namespace {

// MultiByteToWideChar over the whole of text; false when flags refuse it.
bool ToWide(std::string_view text, DWORD flags, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (text.size() > static_cast<size_t>(INT_MAX)) return false;
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
  if (needed <= 0) return false;
  wide.resize(static_cast<size_t>(needed));
  if (MultiByteToWideChar(CP_UTF8, flags, text.data(), size, &wide[0], needed) != needed) {
    wide.clear();
    return false;
  }
  return true;
}

// WideCharToMultiByte over the whole of wide; false (utf8 empty) when flags
// refuse it.
bool FromWide(std::wstring_view wide, DWORD flags, std::string& utf8) {
  utf8.clear();
  if (wide.empty()) return true;
  if (wide.size() > static_cast<size_t>(INT_MAX)) return false;
  const int size = static_cast<int>(wide.size());
  const int needed = WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  utf8.resize(static_cast<size_t>(needed));
  if (WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, &utf8[0], needed, nullptr, nullptr) != needed) {
    utf8.clear();
    return false;
  }
  return true;
}

}  // namespace

bool WidePath(std::string_view path, std::wstring& wide, std::error_code& error) {
  // A zero inside would cut the name the system sees: refused as well.
  if (path.find('\0') == std::string_view::npos && ToWide(path, MB_ERR_INVALID_CHARS, wide)) return true;
  wide.clear();
  error = std::make_error_code(std::errc::illegal_byte_sequence);
  return false;
}

bool Utf8FromWide(std::wstring_view wide, std::string& utf8) { return FromWide(wide, WC_ERR_INVALID_CHARS, utf8); }

std::string ShownUtf8(std::wstring_view wide) {
  std::string utf8;
  FromWide(wide, 0, utf8);
  return utf8;
}

std::wstring ShownWide(std::string_view text) {
  std::wstring wide;
  ToWide(text, 0, wide);
  return wide;
}

bool EnvironmentValue(const char* name, std::string& value) {
  value.clear();
  std::wstring wideName;
  std::error_code unused;
  if (!WidePath(name, wideName, unused)) return false;
  std::wstring wide(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), &wide[0], static_cast<DWORD>(wide.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      return true;  // set, and empty
    }
    if (n < wide.size()) {
      wide.resize(n);
      return Utf8FromWide(wide, value);
    }
    wide.assign(n, L'\0');
  }
}

}  // namespace platform

}  // namespace wendax

// The C runtime's fopen, wherever a library linked into the program calls it
// (the C++ library's file streams do), reads its name in the ANSI code page.
// The programs are linked with --wrap=fopen (src/platform/CMakeLists.txt), so
// that such a call comes here instead and takes the name in UTF-8, as every
// path of ours, through the wide call.
extern "C" std::FILE* __wrap_fopen(const char* path, const char* mode) {
  std::wstring widePath;
  std::error_code unnamed;
  if (path == nullptr || mode == nullptr || !wendax::platform::WidePath(path, widePath, unnamed)) {
    errno = EILSEQ;
    return nullptr;
  }
  return _wfopen(widePath.c_str(), wendax::platform::ShownWide(mode).c_str());
}
