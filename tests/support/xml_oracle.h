// An exchange document as libxml2 reads it, with the format's one
// convention applied: a character reference below 256 names that
// Windows-1250 byte. The references below 256 go to libxml2 as private-use
// characters (ByteReferencesAsPrivateUse) and come back as their bytes;
// every other character comes back as its Windows-1250 byte (U+0080 to
// U+009F as those bytes). libxml2 reads the document's own encoding
// declaration and converts with its own tables; it loads nothing from
// outside (no network, no DTD) and substitutes no entity.
//
// Native only: the cross build has no libxml2. Header-only, so that a test
// and a fuzz target can share it.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text/cp1250.h"
#include "text/xml_check.h"

namespace wendax::xml_oracle {

// What libxml2 makes of an exchange document.
struct Reading {
  // False when an XML tool cannot read the document as an exchange document
  // without loading or expanding anything: not well-formed, a document type
  // that declares anything or points outside, a character no Windows-1250
  // byte stands for, a zero byte, or a root element other than <data>.
  bool readable = false;
  std::string table;  // the text of data/info/table
  // Every row element of data/rows, in order: the cells by their name
  // attribute (a later cell of one name wins), values in Windows-1250.
  std::vector<std::map<std::string, std::string>> rows;
};

// A libxml2 text (UTF-8) in Windows-1250 by the convention; false when a
// character has no byte.
inline bool ToBytes(const xmlChar* utf8, std::string& out) {
  out.clear();
  if (utf8 == nullptr) return true;
  const std::string_view text(reinterpret_cast<const char*>(utf8));
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    if (!NextUtf8CodePoint(text, i, code)) return false;
    int byte;
    if (code >= kByteReferenceBase && code < kByteReferenceBase + 256) {
      byte = static_cast<int>(code - kByteReferenceBase);
    } else if (code >= 0x80 && code <= 0x9F) {
      byte = static_cast<int>(code);
    } else {
      byte = Cp1250Byte(code);
    }
    if (byte <= 0) return false;  // none, or a zero byte no text can hold
    out += static_cast<char>(byte);
  }
  return true;
}

inline const xmlNode* Child(const xmlNode* parent, const char* name) {
  for (const xmlNode* node = parent != nullptr ? parent->children : nullptr; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0) return node;
  }
  return nullptr;
}

inline void Quiet(void*, const char*, ...) {}

// Reads the document's bytes as they stand in its file. A document that
// declares no encoding (and has no byte order mark) is Windows-1250, as the
// exchange format has it; one with a byte order mark is of the mark's
// encoding, whatever it declares.
inline Reading Read(const std::string& bytes, bool declaresEncoding) {
  Reading reading;
  const std::string mapped = ByteReferencesAsPrivateUse(bytes);
  if (mapped.size() > static_cast<size_t>(INT_MAX)) return reading;
  xmlSetGenericErrorFunc(nullptr, Quiet);
  // The exchange format lets a byte order mark decide over a declaration
  // (an editor that saved the document in UTF-8 or UTF-16 kept the old one):
  // the declared encoding is then not used.
  constexpr char16_t kMark = u'\uFEFF';
  const std::string utf16Little{static_cast<char>(kMark & 0xFF), static_cast<char>(kMark >> 8)};
  const std::string utf16Big{utf16Little.rbegin(), utf16Little.rend()};
  const bool marked = bytes.rfind("\uFEFF", 0) == 0 || bytes.rfind(utf16Little, 0) == 0 || bytes.rfind(utf16Big, 0) == 0;
  xmlDocPtr doc = xmlReadMemory(mapped.data(), static_cast<int>(mapped.size()), nullptr,
                                declaresEncoding || marked ? nullptr : "WINDOWS-1250",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                    (marked ? XML_PARSE_IGNORE_ENC : 0));
  if (doc == nullptr) return reading;
  struct Free {
    xmlDocPtr doc;
    ~Free() { xmlFreeDoc(doc); }
  } free{doc};
  // A document type that declares anything or names an outside document.
  if (doc->intSubset != nullptr) {
    if (doc->intSubset->ExternalID != nullptr || doc->intSubset->SystemID != nullptr) return reading;
    for (const xmlNode* node = doc->intSubset->children; node != nullptr; node = node->next) {
      if (node->type != XML_COMMENT_NODE && node->type != XML_PI_NODE) return reading;
    }
  }
  const xmlNode* data = xmlDocGetRootElement(doc);
  if (data == nullptr || xmlStrcmp(data->name, BAD_CAST "data") != 0) return reading;
  const xmlNode* table = Child(Child(data, "info"), "table");
  if (table != nullptr) {
    xmlChar* text = xmlNodeGetContent(table);
    const bool ok = ToBytes(text, reading.table);
    xmlFree(text);
    if (!ok) return reading;
  }
  const xmlNode* rows = Child(data, "rows");
  for (const xmlNode* row = rows != nullptr ? rows->children : nullptr; row != nullptr; row = row->next) {
    if (row->type != XML_ELEMENT_NODE || xmlStrcmp(row->name, BAD_CAST "row") != 0) continue;
    std::map<std::string, std::string> cells;
    for (const xmlNode* cell = row->children; cell != nullptr; cell = cell->next) {
      if (cell->type != XML_ELEMENT_NODE || xmlStrcmp(cell->name, BAD_CAST "cell") != 0) continue;
      xmlChar* name = xmlGetProp(cell, BAD_CAST "name");
      xmlChar* value = xmlNodeGetContent(cell);
      std::string nameBytes, valueBytes;
      const bool ok = ToBytes(name, nameBytes) && ToBytes(value, valueBytes);
      xmlFree(name);
      xmlFree(value);
      if (!ok) return reading;
      cells[nameBytes] = valueBytes;
    }
    reading.rows.push_back(std::move(cells));
  }
  // Every other text of the document must have its bytes too.
  xmlChar* all = xmlNodeGetContent(data);
  std::string ignored;
  const bool ok = ToBytes(all, ignored);
  xmlFree(all);
  if (!ok) return reading;
  reading.readable = true;
  return reading;
}

}  // namespace wendax::xml_oracle
