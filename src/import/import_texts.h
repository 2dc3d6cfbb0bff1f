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
// Then the table's word (TableWords::confirm): "kontaktów", "konfiguracji".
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

// A document that is no exchange document: no <data> element holding
// <info> and <table>.
inline constexpr auto kNotExchangeDocument =
    Cp1250("To nie jest dokument wymiany danych Wendax: brak elementu <data> z <info> i <table>.");
// A document whose <data> element is never closed: a cut file.
inline constexpr auto kDocumentCut =
    Cp1250("Dokument jest niekompletny: element <data> nie jest zamknięty (plik został ucięty?).");
// A UTF-8 document with a character that Windows-1250 lacks; %d is the line.
inline constexpr auto kLineNotWindows1250 =
    Cp1250("Wiersz %d dokumentu zawiera znak, którego nie ma w kodowaniu Windows-1250.");
// A document said to be UTF-8 whose bytes are not; %d is the line.
inline constexpr auto kLineNotUtf8 =
    Cp1250("Dokument jest zapisany w UTF-8, ale wiersz %d nie jest poprawnym tekstem UTF-8.");

// A document with the UTF-16 byte order mark whose bytes are not UTF-16;
// %d is the line.
inline constexpr auto kLineNotUtf16 =
    Cp1250("Dokument jest zapisany w UTF-16, ale wiersz %d nie jest poprawnym tekstem UTF-16.");

// A document in an encoding the import cannot read; %s is its name.
inline constexpr auto kUnknownEncoding =
    Cp1250("Dokument jest zapisany w kodowaniu %s, którego nie umiem odczytać.");
// A document said to be US-ASCII with other bytes; %d is the line.
inline constexpr auto kLineNotAscii =
    Cp1250("Dokument jest zapisany w kodowaniu US-ASCII, ale wiersz %d zawiera inne znaki.");

// A document that XML cannot read; %d is the line.
inline constexpr auto kNotXml = Cp1250("Wiersz %d: dokument nie jest poprawnym dokumentem XML.");
// A document type that declares entities or other markup; %d is the line.
inline constexpr auto kOwnEntities =
    Cp1250("Wiersz %d: dokument deklaruje własne encje; takiego dokumentu nie importuję.");
// A document type that points at another document; %d is the line.
inline constexpr auto kExternalDocumentType = Cp1250(
    "Wiersz %d: dokument wskazuje zewnętrzny opis swojego typu; nie wczytuję niczego spoza dokumentu.");
// A reference to an entity that XML does not define; %d is the line, %s its name.
inline constexpr auto kUnknownEntity = Cp1250("Wiersz %d: dokument używa nieznanej encji %s.");
// A character reference to a character that Windows-1250 lacks; %d is the line.
inline constexpr auto kReferenceNotWindows1250 =
    Cp1250("Wiersz %d dokumentu odwołuje się do znaku, którego nie ma w kodowaniu Windows-1250.");
// A byte Windows-1250 assigns no character, outside every cell; %d is the line.
inline constexpr auto kLineUnassignedByte =
    Cp1250("Wiersz %d dokumentu zawiera bajt, któremu Windows-1250 nie przypisuje znaku.");

// The document does not fit its table.
// The words of the tables (TableWords) fill the %s: the table's genitive
// ("ustawień"), and the count.
inline constexpr auto kOneRowCount = Cp1250("Dokument %s musi zawierać dokładnie jeden rekord, a zawiera %d.");
// A document of a one-row table (settings) whose record carries a keyed
// table's key columns: the record (kRecord), the keyed table's genitive, the
// document's table (markedAs) and its number.
inline constexpr auto kKeysOfAnotherTable =
    Cp1250("%s zawiera kolumny kluczowe %s, a dokument jest oznaczony jako %s (<table>%d</table>).");
// A document of a keyed table (contacts) whose record carries a one-row
// table's column: the record, that table's genitive, the column, the
// document's table (markedAs) and its number.
inline constexpr auto kColumnOfAnotherTable =
    Cp1250("%s zawiera kolumnę %s %s, a dokument jest oznaczony jako %s (<table>%d</table>).");

// A value that does not fit its column; %s names the record (kRecord), the
// second %s the column.
inline constexpr auto kBadNumber = Cp1250("%s, kolumna %s: wartość nie jest liczbą z zakresu tej kolumny.");
inline constexpr auto kBadBase64 = Cp1250("%s, kolumna %s: wartość nie jest poprawnym tekstem base64.");
inline constexpr auto kUnassignedInCell =
    Cp1250("%s, kolumna %s: wartość zawiera bajt, któremu Windows-1250 nie przypisuje znaku.");
// A record of the document: %d its place among the records, from 1; the
// key, when it has one, follows in brackets.
inline constexpr auto kRecord = Cp1250("Rekord %d dokumentu");
inline constexpr auto kRecordKey = Cp1250(" (klucz: %s)");

}  // namespace wendax::import_texts
