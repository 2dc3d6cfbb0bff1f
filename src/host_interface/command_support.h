// What the export and import commands share around their runs: the host's
// text answers, the owner window of their dialogs, the remembered directory
// (the host setting "Wendax_dir", one for both commands) and the error box
// that ends a failed run. Each talks to the host it is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host_interface/host_control.h"
#include "tables/binary_table_file.h"

namespace wendax {

// A text answer of the host, copied at once (it lives only until the next
// call); a null answer gives the empty text.
std::string HostText(intptr_t answer);

// The text of a buffer up to its first zero byte, never past its end.
std::string BufferText(const char* buffer, size_t size);

// The owner window for a dialog: HM_OWNER_WINDOW with p1 pointing to the
// words 1, 0, -2.
intptr_t AskOwnerWindow(HostControl& host);

// A path the host gives (its texts are Windows-1250) as the platform takes
// every path: in UTF-8.
std::string HostPath(const std::string& hostText);

// The remembered directory: the text of "Wendax_dir" (HM_SETTING_GET, 26-byte
// message, 255-byte buffer), as a path in UTF-8; the empty text when none is
// stored.
std::string ReadRememberedDirectory(HostControl& host);

// The directory of a chosen path, without a trailing separator: cut at the
// last backslash (D:\Dane\a.xml gives D:\Dane, D:\a.xml gives D:); a path
// without one (a native path of the command-line tool) is cut at its last
// slash; a path with neither is kept whole.
std::string DirectoryOf(const std::string& path);

// Stores DirectoryOf(chosenPath) (a path in UTF-8, as the dialogs answer)
// as "Wendax_dir" (HM_SETTING_SET), in Windows-1250 as the host keeps its
// texts, and tells the host with HM_CONFIG_WRITTEN. A directory whose name
// Windows-1250 cannot spell (Cyrillic, Japanese) is not stored: the host
// keeps the one it had, and nothing is sent.
void StoreRememberedDirectory(HostControl& host, const std::string& chosenPath);

// The plug-in's decision when a table file cannot be replaced by its new
// contents: the system's message box, no owner window, "Nie mogę zapisać
// danych do pliku\r\n   " followed by fullPath under the caption "Błąd zapisu
// .DTB", an error icon and the buttons Abort, Retry (the default) and Ignore,
// modal to the task (fullPath in UTF-8, as the platform gives it; the box's
// text in UTF-8 too). A box that cannot be shown counts as Abort.
SaveFailureAnswer AskSaveFailure(const std::string& fullPath);

// Runs body and keeps every failure inside: a RunFailure is shown in
// host's error box as errorPrefix followed by its text, std::bad_alloc as
// errorPrefix + "Brak pamięci.", anything else as errorPrefix +
// "Nieoczekiwany błąd.". Returns normally in every case.
void RunShowingFailures(HostControl& host, const char* errorPrefix, const std::function<void()>& body) noexcept;

}  // namespace wendax
