// The texts of the import, in readable UTF-8, turned into Windows-1250 when
// the library is compiled.
#pragma once

#include "text/cp1250.h"

namespace wendax::import_texts {

// The error box of a failed import: the prefix, then the failure's text.
inline constexpr auto kErrorPrefix = Cp1250("Wystąpił błąd podczas importowania:\r\n\r\n");
inline constexpr auto kCannotLoad = Cp1250("Nie mogłem wczytać pliku!");
inline constexpr auto kWrongTable = Cp1250("Importowane mogą być tylko tablice ustawień i kontaktów!");

// The title of the open dialog.
inline constexpr auto kDialogTitle = Cp1250("Importowanie danych");

// The question before anything is imported; the document's owner, date and
// comment follow their labels.
inline constexpr auto kConfirmStart = Cp1250("Import ");
inline constexpr auto kConfirmContacts = Cp1250("kontaktów");
inline constexpr auto kConfirmSettings = Cp1250("konfiguracji");
inline constexpr auto kConfirmOwner = Cp1250("\r\n  Wygenerowany przez: ");
inline constexpr auto kConfirmDate = Cp1250("\r\n  Dnia: ");
inline constexpr auto kConfirmComment = Cp1250("\r\n  ");
inline constexpr auto kConfirmQuestion = Cp1250("\r\nZaimportować?");

// The warning about refused columns: the start, the list of the columns, the
// reasons and the question.
inline constexpr auto kRefusedColumns = Cp1250("Poniższe kolumny nie zostaną wczytane: \r\n");
inline constexpr auto kRefusedReasons = Cp1250(
    "\r\n - zmieniłeś coś w xml'u,"
    "\r\n - masz włączone nie wszystkie wtyczki"
    "\r\n - wtyczki są w innych wersjach."
    "\r\n\r\nKontynuować?");

// The log lines of an import, in their order; it ends with host_texts::kLogDone.
inline constexpr auto kLogStart = Cp1250("- Importuję");
inline constexpr auto kLogReadingDescriptor = Cp1250("- Wczytuję deskryptor");
inline constexpr auto kLogColumnsRead = Cp1250("- Wczytałem %d kolumn");  // the number of columns
inline constexpr auto kLogReadingData = Cp1250("- Wczytuję dane");

}  // namespace wendax::import_texts
