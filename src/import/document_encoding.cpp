#include "import/document_encoding.h"

#include <cctype>
#include <utility>

#include "text/cp1250.h"

namespace wendax {

namespace {

// The UTF-8 byte order mark, U+FEFF.
constexpr unsigned char kUtf8Bom[] = {0xEF, 0xBB, 0xBF};
constexpr size_t kUtf8BomSize = sizeof kUtf8Bom;

bool StartsWithBom(std::string_view text) {
  return text.size() >= kUtf8BomSize && static_cast<unsigned char>(text[0]) == kUtf8Bom[0] &&
         static_cast<unsigned char>(text[1]) == kUtf8Bom[1] &&
         static_cast<unsigned char>(text[2]) == kUtf8Bom[2];
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool SameCaseless(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The first fault of a UTF-8 text on its way to Windows-1250.
EncodingFault FirstFault(std::string_view text) {
  EncodingFault fault;
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    if (!NextUtf8CodePoint(text, i, code)) {
      fault.kind = EncodingFault::Kind::NotUtf8;
      fault.line = line;
      return fault;
    }
    if (Cp1250Byte(code) < 0) {
      fault.kind = EncodingFault::Kind::NotInWindows1250;
      fault.line = line;
      fault.character = code;
      return fault;
    }
    if (code == '\n') ++line;
  }
  return fault;
}

}  // namespace

std::string DeclaredEncoding(std::string_view document) {
  if (StartsWithBom(document)) document.remove_prefix(kUtf8BomSize);
  constexpr std::string_view kOpen = "<?xml";
  if (document.substr(0, kOpen.size()) != kOpen || document.size() == kOpen.size() ||
      !IsBlank(document[kOpen.size()])) {
    return "";
  }
  const std::string_view declaration = document.substr(0, document.find("?>"));
  constexpr std::string_view kName = "encoding";
  for (size_t at = declaration.find(kName); at != std::string_view::npos;
       at = declaration.find(kName, at + 1)) {
    if (!IsBlank(declaration[at - 1])) continue;
    size_t i = at + kName.size();
    while (i < declaration.size() && IsBlank(declaration[i])) ++i;
    if (i >= declaration.size() || declaration[i] != '=') continue;
    ++i;
    while (i < declaration.size() && IsBlank(declaration[i])) ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) continue;
    const size_t end = declaration.find(declaration[i], i + 1);
    if (end == std::string_view::npos) return "";
    return std::string(declaration.substr(i + 1, end - i - 1));
  }
  return "";
}

DocumentEncoding EncodingOf(std::string_view document) {
  if (StartsWithBom(document)) return DocumentEncoding::Utf8;
  const std::string declared = DeclaredEncoding(document);
  return SameCaseless(declared, "UTF-8") || SameCaseless(declared, "UTF8") ? DocumentEncoding::Utf8
                                                                           : DocumentEncoding::Windows1250;
}

EncodingFault MakeWindows1250(std::string& document) {
  if (EncodingOf(document) != DocumentEncoding::Utf8) return EncodingFault();
  std::string_view text = document;
  if (StartsWithBom(text)) text.remove_prefix(kUtf8BomSize);
  std::string converted;
  if (!Utf8ToCp1250(text, converted)) return FirstFault(text);
  document = std::move(converted);
  return EncodingFault();
}

int FirstUtf8Line(std::string_view text) {
  int line = 1, first = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    uint32_t code = 0;
    if (!NextUtf8CodePoint(text, i, code)) return 0;
    if (i - start > 1 && first == 0) first = line;
    if (code == '\n') ++line;
  }
  return first;
}

}  // namespace wendax
