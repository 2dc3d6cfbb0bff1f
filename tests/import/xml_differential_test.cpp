// The import and libxml2 read the same documents: generated and mutated
// exchange documents (comments, CDATA, processing instructions, references
// of every range in both forms, the five entities and others, attributes in
// both quotes, child elements, document types, three encodings) and the
// writer's own texts of every byte value. Each is imported into a fresh
// profile host and read by libxml2 with the byte-reference convention
// applied (tests/support/xml_oracle.h): the import stores what libxml2
// reads, cell for cell, or refuses; what libxml2 cannot read, the import
// refuses. Native only (the cross build has no libxml2).
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/profile_host.h"
#include "host_interface/run_failure.h"
#include "import/document_encoding.h"
#include "import/exchange_reader.h"
#include "support/readable_text.h"
#include "support/xml_oracle.h"
#include "text/entities.h"

namespace wendax {

namespace {

constexpr int kColumns = 4;
constexpr int32_t kFirstColumn = 20;

std::string ColumnName(int i) { return "c" + std::to_string(i); }

// The bytes of text (Windows-1250) in another encoding, converted by the
// system's iconv; false when a character has no form there.
bool Convert(const std::string& text, const char* to, std::string& out) {
  iconv_t cd = iconv_open(to, "WINDOWS-1250");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outAt = &out[0];
  size_t outLeft = out.size();
  const size_t done = iconv(cd, &in, &inLeft, &outAt, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return false;
  out.resize(out.size() - outLeft);
  return true;
}

// What the import stored, row by row: the cells of the contacts it added.
struct Imported {
  bool refused = false;
  std::string why;
  std::vector<std::map<std::string, std::string>> rows;
};

// Answers yes to the confirmation and no to the list of refused columns
// (a mutation that spoils a column's type): the import then writes nothing,
// which counts as a refusal.
class TestHost : public ProfileHost {
 protected:
  intptr_t Ask(const std::string& question) override { return question.rfind("Import ", 0) == 0 ? 1 : 0; }
};

Imported Import(const std::string& bytes) {
  TestHost host;
  for (int i = 0; i < kColumns; ++i) {
    host.Table(TABLE_CONTACTS)->Descriptor().SetColumn(kFirstColumn + i, COL_TEXT, 0, ColumnName(i).c_str());
  }
  host.Table(TABLE_SETTINGS)->AddRow(-1);
  Imported imported;
  try {
    if (!ImportDocumentBytes(host, bytes).confirmed) {
      imported.refused = true;
      imported.why = "columns refused";
      return imported;
    }
  } catch (const RunFailure& failure) {
    imported.refused = true;
    imported.why = failure.English();
    return imported;
  }
  DataTable& contacts = *host.Table(TABLE_CONTACTS);
  for (int32_t position = 0; position < contacts.GetRowCount(); ++position) {
    std::map<std::string, std::string> cells;
    for (int i = 0; i < kColumns; ++i) {
      ValueRecord value{};
      value.type = COL_TEXT;
      host.GetValue(TABLE_CONTACTS, contacts.GetRowId(position), kFirstColumn + i, &value);
      if (value.text != nullptr && value.text[0] != '\0') cells[ColumnName(i)] = value.text;
    }
    imported.rows.push_back(std::move(cells));
  }
  return imported;
}

// The oracle's rows with the cells the host has columns for and that hold
// something (an empty value and no value read alike in the host).
std::vector<std::map<std::string, std::string>> Expected(const xml_oracle::Reading& reading) {
  std::vector<std::map<std::string, std::string>> rows;
  for (const auto& row : reading.rows) {
    std::map<std::string, std::string> cells;
    for (const auto& cell : row) {
      bool known = false;
      for (int i = 0; i < kColumns; ++i) known = known || cell.first == ColumnName(i);
      if (known && !cell.second.empty()) cells.insert(cell);
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::string Show(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else if (c == '\n') {
      shown += "\\n\n";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

// One document through both readers. strict: the import must not refuse
// what libxml2 reads (documents the generator makes without faults).
void Compare(const std::string& bytes, bool strict, int* refusedReadable = nullptr) {
  const bool declares = !DeclaredEncoding(bytes).empty() || bytes.rfind("\uFEFF", 0) == 0;
  const xml_oracle::Reading reading = xml_oracle::Read(bytes, declares);
  const Imported imported = Import(bytes);
  if (!reading.readable || reading.table != "1") {
    if (!reading.readable) {
      EXPECT_TRUE(imported.refused) << "libxml2 cannot read it, the import took it:\n" << Show(bytes);
    }
    return;
  }
  if (imported.refused) {
    EXPECT_FALSE(strict) << "refused (" << imported.why << ") what libxml2 reads:\n" << Show(bytes);
    if (refusedReadable != nullptr) ++*refusedReadable;
    return;
  }
  EXPECT_EQ(imported.rows, Expected(reading)) << Show(bytes);
}

// ---- Generated documents -----------------------------------------------------------------

// A decimal or hexadecimal reference to number.
std::string Reference(std::mt19937& random, uint32_t number) {
  char text[32];
  switch (random() % 3) {
    case 0: std::snprintf(text, sizeof text, "&#%u;", number); break;
    case 1: std::snprintf(text, sizeof text, "&#x%x;", number); break;
    default: std::snprintf(text, sizeof text, "&#x%X;", number); break;
  }
  return text;
}

// A piece of a cell's content. With faults, also pieces XML refuses or the
// import refuses.
std::string ContentPiece(std::mt19937& random, bool faults) {
  static const uint32_t kWide[] = {321, 0x141, 0x15A, 8211, 8364, 8222, 0x2C7, 0x102, 0x17C};
  static const uint32_t kNoWindows1250[] = {256, 0x2603, 0x4E2D, 0x1F600};
  const std::vector<std::string> plain = {
      "abc", W("Zażółć gęślą"), " ", "\t", "\n", "O'Neill", "a > b", "\"q\"", "]", "]]", "x]>",
      "&lt;", "&gt;", "&amp;", "&quot;", "&apos;", "&amp;lt;",
      "<![CDATA[<row><cell name=\"c1\">cdata</cell></row> &#60; &amp;]]>", "<![CDATA[]]>",
      "<!-- <cell name=\"c2\">commented</cell> -->", "<!---->", "<?pi <cell name=\"c3\">pi</cell>?>",
      "<b>bold</b>", "<i/>", "<i x='>'>y</i>",
  };
  const std::vector<std::string> faulty = {
      "<", "&", "]]>", "&nbsp;", "&AMP;", "&#X41;", "&#0;", "&#;", "&#x110000;", "&#xD800;",
      std::string(1, '\x01'), std::string(1, static_cast<char>(0x98)), "<!-- a -- b -->", "</b>",
      "<![CDATA[x", "&#65", "<b>", "<!DOCTYPE x>",
  };
  const unsigned pick = random() % 10;
  if (faults && pick == 0) return faulty[random() % faulty.size()];
  switch (pick) {
    case 1: return Reference(random, 1 + random() % 31);
    case 2: return Reference(random, 32 + random() % 96);
    case 3: return Reference(random, 128 + random() % 128);
    case 4: return Reference(random, kWide[random() % (sizeof kWide / sizeof kWide[0])]);
    case 5:
      if (!faults) return Reference(random, kWide[random() % (sizeof kWide / sizeof kWide[0])]);
      if (random() % 4 == 0) return Reference(random, kNoWindows1250[random() % (sizeof kNoWindows1250 / sizeof kNoWindows1250[0])]);
      return Reference(random, 256 + random() % 0x2000);
    default: return plain[random() % plain.size()];
  }
}

std::string Quoted(std::mt19937& random, const std::string& value) {
  return random() % 2 ? "\"" + value + "\"" : "'" + value + "'";
}

std::string Cell(std::mt19937& random, bool faults) {
  std::string cell = "<cell";
  if (random() % 4 == 0) cell += " x=" + Quoted(random, "a>b");
  cell += (random() % 5 == 0 ? "\n\t name = " : " name=") + Quoted(random, ColumnName(static_cast<int>(random() % (kColumns + 1))));
  cell += random() % 3 == 0 ? " >" : ">";
  const int pieces = static_cast<int>(random() % 4);
  for (int i = 0; i < pieces; ++i) cell += ContentPiece(random, faults);
  return cell + "</cell>";
}

std::string Document(std::mt19937& random, bool faults, const char* encoding) {
  std::string text = "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>\n";
  switch (random() % 12) {
    case 0: text += "<!DOCTYPE data>\n"; break;
    case 1: text += "<!DOCTYPE data [<!ENTITY firma \"Acme\">]>\n"; break;
    case 2: text += "<!DOCTYPE data SYSTEM \"file:///etc/hostname\">\n"; break;
    case 3: text += "<!DOCTYPE data [<!-- nothing -->]>\n"; break;
    default: break;
  }
  text += W("<!-- Plik wygenerowany automagicznie przez Wendax. -->\n");
  text += "<data>\n\t<info>\n\t\t<table>1</table>\n\t</info>\n\t<descriptor count=\"4\">\n";
  for (int i = 0; i < kColumns; ++i) text += "\t\t<col name=" + Quoted(random, ColumnName(i)) + " type=\"1\"/>\n";
  text += "\t</descriptor>\n\t<rows>\n";
  const int rows = 1 + static_cast<int>(random() % 4);
  for (int r = 0; r < rows; ++r) {
    switch (random() % 6) {
      case 0: text += "\t\t<!-- <row><cell name=\"c0\">ghost</cell></row> -->\n"; break;
      case 1: text += "\t\t<![CDATA[<row><cell name=\"c0\">ghost</cell></row>]]>\n"; break;
      case 2: text += "\t\t<?skip <row><cell name=\"c0\">ghost</cell></row>?>\n"; break;
      default: break;
    }
    text += "\t\t<row id=" + Quoted(random, std::to_string(0x40000000 + r)) + ">\n";
    const int cells = static_cast<int>(random() % 5);
    for (int c = 0; c < cells; ++c) text += "\t\t\t" + Cell(random, faults) + "\n";
    if (random() % 8 == 0) text += "\t\t\t<cell name=\"c1\">&firma;</cell>\n";
    text += "\t\t</row>\n";
  }
  text += "\t</rows>\n</data>\n";
  return text;
}

// A few bytes changed: one of "<", "&", a quote, ">" or a random byte put in,
// or a byte taken out.
std::string Mutated(std::mt19937& random, std::string text) {
  const int changes = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < changes && !text.empty(); ++i) {
    const size_t at = random() % text.size();
    static const char kBytes[] = {'<', '&', '"', '\'', '>', '/', ';', '#', '\r'};
    switch (random() % 3) {
      case 0: text.erase(at, 1); break;
      case 1: text.insert(at, 1, kBytes[random() % sizeof kBytes]); break;
      default: text[at] = static_cast<char>(random() % 256); break;
    }
  }
  return text;
}

TEST(XmlDifferential, GeneratedDocumentsReadAsLibxml2ReadsThem) {
  std::mt19937 random(1250);
  int readable = 0;
  for (int round = 0; round < 1500; ++round) {
    const bool faults = round % 3 == 0;
    const std::string windows1250 = Document(random, faults, "Windows-1250");
    // A document without faults and without a document type of its own is
    // one the import takes whole.
    const bool plain = !faults && windows1250.find("<!DOCTYPE data [<!E") == std::string::npos &&
                       windows1250.find("SYSTEM") == std::string::npos &&
                       windows1250.find("&firma;") == std::string::npos;
    int refused = 0;
    Compare(windows1250, false, &refused);
    if (plain) {
      ASSERT_EQ(refused, 0) << Show(windows1250);
      EXPECT_FALSE(Import(windows1250).refused) << Import(windows1250).why << "\n" << Show(windows1250);
      ++readable;
    }
    // The same document in UTF-8 and in ISO-8859-2, where it has a form there.
    std::string converted;
    const std::string declared = "encoding=\"Windows-1250\"";
    for (const char* encoding : {"UTF-8", "ISO-8859-2"}) {
      if (!Convert(windows1250, encoding, converted)) continue;
      const size_t at = converted.find(declared);
      if (at == std::string::npos) continue;
      converted.replace(at, declared.size(), std::string("encoding=\"") + encoding + "\"");
      Compare(converted, false);
    }
    Compare(Mutated(random, windows1250), false);
  }
  EXPECT_GT(readable, 500);
}

// The writer's cell texts of every byte value (EncodeEntities, the writer's
// own escaping), control bytes and the bytes Windows-1250 leaves unassigned
// included, read back to the same bytes by both readers.
TEST(XmlDifferential, WritersTextsOfEveryByteReadBackAsWritten) {
  std::string document =
      "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<data>\r\n\t<info>\r\n\t\t<table>1</table>\r\n\t</info>\r\n"
      "\t<rows count=\"255\">\r\n";
  std::vector<std::map<std::string, std::string>> expected;
  for (int b = 1; b < 256; ++b) {
    const std::string value = std::string(1, static_cast<char>(b)) + "x" + std::string(2, static_cast<char>(b));
    document += "\t\t<row id=\"" + std::to_string(0x40000000 + b) + "\">\r\n\t\t\t<cell name=\"c0\">" +
                EncodeEntities(value) + "</cell>\r\n\t\t</row>\r\n";
    expected.push_back({{"c0", value}});
  }
  document += "\t</rows>\r\n</data>\r\n";
  const Imported imported = Import(document);
  ASSERT_FALSE(imported.refused) << imported.why;
  EXPECT_EQ(imported.rows, expected);
  const xml_oracle::Reading reading = xml_oracle::Read(document, true);
  ASSERT_TRUE(reading.readable);
  EXPECT_EQ(Expected(reading), expected);
}

}  // namespace

}  // namespace wendax
