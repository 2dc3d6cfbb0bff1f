// The texts that the plug-in shows through the host and the system's boxes,
// each written once in UTF-8 and turned into Windows-1250 at compile time.
#pragma once

#include "text/cp1250.h"

namespace wendax::host_texts {

// The question when a table file cannot be replaced by its new contents: the
// text (followed by the file's full path) and the caption of the box.
inline constexpr auto kSaveFailed = Cp1250("Nie mogę zapisać danych do pliku\r\n   ");
inline constexpr auto kSaveFailedCaption = Cp1250("Błąd zapisu .DTB");

}  // namespace wendax::host_texts
