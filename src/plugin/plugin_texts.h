// The texts of the plug-in's entry point, in readable UTF-8, turned into
// Windows-1250 when the library is compiled.
#pragma once

#include "text/cp1250.h"

namespace wendax::plugin_texts {

// The labels of the four actions in the plug-in's group of the host's menu.
inline constexpr auto kImport = Cp1250("Importuj");
inline constexpr auto kExportSettings = Cp1250("Exportuj ustawienia");
inline constexpr auto kExportContacts = Cp1250("Exportuj kontakty");
inline constexpr auto kExportSelected = Cp1250("Exportuj kontakty zaznaczone");

}  // namespace wendax::plugin_texts
