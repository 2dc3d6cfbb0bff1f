# Writes a compiled message catalog (CATALOG, a .mo file) as a C++ source
# (OUTPUT) that defines the array NAME and NAME + "Size" in namespace wendax.
# Run with cmake -P when the tool is built.
file(READ ${CATALOG} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUTPUT}.new
  "// Made by tools/embed_catalog.cmake from ${CATALOG_NAME}; not to be edited.\n"
  "#include <cstddef>\n\nnamespace wendax {\n\n"
  "extern const unsigned char ${NAME}[];\nextern const size_t ${NAME}Size;\n"
  "const unsigned char ${NAME}[] = {\n  ${bytes}0};\n"
  "const size_t ${NAME}Size = ${size};\n\n}  // namespace wendax\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
