// The texts that the plug-in shows or logs through the host and the system's
// boxes, in readable UTF-8, turned into Windows-1250 when the library is
// compiled.
#pragma once

#include "text/cp1250.h"

namespace wendax::host_texts {

// Shown in the error box after the command's own prefix when a run fails
// without a text of its own: for want of memory, or for a reason nobody
// foresaw.
inline constexpr auto kOutOfMemory = Cp1250("Brak pamięci.");
inline constexpr auto kUnexpected = Cp1250("Nieoczekiwany błąd.");

// The last line that a completed export or import logs.
inline constexpr auto kLogDone = Cp1250("- Gotowe");

// The question when a table file cannot be replaced by its new contents: the
// text (followed by the file's full path) and the caption of the box.
inline constexpr auto kSaveFailed = Cp1250("Nie mogę zapisać danych do pliku\r\n   ");
inline constexpr auto kSaveFailedCaption = Cp1250("Błąd zapisu .DTB");

}  // namespace wendax::host_texts
