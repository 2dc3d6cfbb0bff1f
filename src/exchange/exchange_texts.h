// The texts of the table registry, in readable UTF-8, turned into
// Windows-1250 when compiled: the parts of a document's proposed name that
// name its table, and the import's words for each table.
#pragma once

#include "text/cp1250.h"

namespace wendax::exchange_texts {

inline constexpr auto kSettingsDocumentName = Cp1250("_ustawienia");
inline constexpr auto kContactsDocumentName = Cp1250("_kontakty");

// "Import konfiguracji", "Import kontaktów"
inline constexpr auto kSettingsConfirm = Cp1250("konfiguracji");
inline constexpr auto kContactsConfirm = Cp1250("kontaktów");
// "Dokument ustawień", "kolumny kluczowe kontaktów"
inline constexpr auto kSettingsGenitive = Cp1250("ustawień");
inline constexpr auto kContactsGenitive = Cp1250("kontaktów");
// "oznaczony jako ustawienia", "oznaczony jako kontakty"
inline constexpr auto kSettingsMarkedAs = Cp1250("ustawienia");
inline constexpr auto kContactsMarkedAs = Cp1250("kontakty");

}  // namespace wendax::exchange_texts
