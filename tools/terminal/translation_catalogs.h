// The message catalogs inside the program: po/pl.po and po/en.po as msgfmt
// compiles them (gettext's .mo form), put into a source file when the tool
// is built (tools/embed_catalog.cmake).
#pragma once

#include <cstddef>

namespace wendax {

extern const unsigned char kPolishCatalog[];
extern const size_t kPolishCatalogSize;
extern const unsigned char kEnglishCatalog[];
extern const size_t kEnglishCatalogSize;

}  // namespace wendax
