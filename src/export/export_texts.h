// The texts of the export, in readable UTF-8, turned into Windows-1250 when
// the library is compiled.
#pragma once

#include "text/cp1250.h"

namespace wendax::export_texts {

// The error box of a failed export: the prefix, then the failure's text.
inline constexpr auto kErrorPrefix = Cp1250("Wystąpił błąd podczas exportowanie:\r\n\r\n");
inline constexpr auto kCannotCreate = Cp1250("Plik nie mógł zostać utworzony!");
inline constexpr auto kUnknownKind = Cp1250("Nieznany typ danych.");

// The save dialog: its title (the source path follows) and the proposed file
// name, "quelvin_" + profile name + the table kind's document name + ".xml",
// or the plain name when the table is given by its path.
inline constexpr auto kDialogTitle = Cp1250("Exportowanie ");
inline constexpr auto kPlainFileName = Cp1250("quelvin.xml");
inline constexpr auto kFileNameStart = Cp1250("quelvin_");
inline constexpr auto kDocumentExtension = Cp1250(".xml");

// The comment on the document's second line, inside "<!-- " and " -->".
inline constexpr auto kDocumentComment =
    Cp1250("Plik wygenerowany automagicznie przez Wendax. Najlepiej za dużo w nim nie mieszać...");

// The log lines of an export, in their order; it ends with host_texts::kLogDone.
inline constexpr auto kLogStart = Cp1250("- Export");
inline constexpr auto kLogReadingDescriptor = Cp1250("- Wczytuję deskryptor z dtb");
inline constexpr auto kLogWritingDescriptor = Cp1250("- Zapisuję deskryptor");
inline constexpr auto kLogWritingData = Cp1250("- Zapisuję dane");
// Log lines of an export of the host's table without a usable scramble key,
// written before the descriptor: the key has the wrong length (it is taken as
// no key), and the scrambled columns are left out.
inline constexpr auto kLogKeyWrongLength = Cp1250("- Klucz szyfrowania ma złą długość, pomijam go");
inline constexpr auto kLogScrambledLeftOut = Cp1250("- Brak klucza szyfrowania: pomijam kolumny szyfrowane");

}  // namespace wendax::export_texts
