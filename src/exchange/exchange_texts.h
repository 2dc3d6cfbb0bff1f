// The texts of the table registry, in readable UTF-8, turned into
// Windows-1250 when compiled: the parts of a document's proposed name that
// name its table.
#pragma once

#include "text/cp1250.h"

namespace wendax::exchange_texts {

inline constexpr auto kSettingsDocumentName = Cp1250("_ustawienia");
inline constexpr auto kContactsDocumentName = Cp1250("_kontakty");

}  // namespace wendax::exchange_texts
