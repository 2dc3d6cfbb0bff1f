// Texts for the reader's robustness test and benchmark: crafted inputs on
// which a plain regular-expression search would retry every candidate start
// over the rest of the text, and a realistic exchange document.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/readable_text.h"

namespace wendax {

namespace hostile {

constexpr size_t kSize = 1 << 20;

// `piece` repeated until the text holds about `total` bytes.
inline std::string Repeat(const std::string& piece, size_t total) {
  std::string text;
  text.reserve(total + piece.size());
  while (text.size() < total) text += piece;
  return text;
}

struct Input {
  const char* name;
  std::string text;
  // Still free of tags inside an element (Element below), and then its own
  // plain text: no markup that would swallow the element's closing tag.
  bool plainInElement;
};

// Texts in which no tag can be found, each about a megabyte.
inline std::vector<Input> TaglessInputs() {
  return {
      {"LessThanRun", std::string(kSize, '<'), true},
      {"OpenTagsWithoutEnd", Repeat("<a ", kSize), false},
      {"NamesRunningIntoSlash", Repeat("<a", kSize) + "/", false},
      {"QuotedValuesWithoutEnd", Repeat("<a b=\"", kSize), false},
      {"BlanksBeforeBrokenCdata", std::string(kSize, ' ') + "<![CDATA[x", false},
      {"BlankLinesBeforeBrokenCdata", Repeat(" \n", kSize) + "<![CDATA[x", false},
      {"CdataOpenersOnOneLine", Repeat("<![CDATA[", kSize), false},
      {"CdataOpenerLines", Repeat("<![CDATA[x\n", kSize), false},
      {"CommentOpeners", Repeat("<!--", kSize), false},
      {"DeclarationOpeners", Repeat("<!", kSize), false},
  };
}

// Lets test names and failure messages show the input's name, not its bytes.
inline void PrintTo(const Input& input, std::ostream* out) { *out << input.name; }

// A tag-free text as the content of one element.
inline std::string Element(const std::string& content) { return "<t>" + content + "</t>"; }

// The rows part of an exchange document with `rows` rows of 12 cells, line
// ends as LoadFile hands them over (line feeds).
inline std::string ExchangeRows(int rows) {
  std::string text = "\n";
  const std::string cell = W("\t\t\t<cell id=\"%d\">Paweł Nowak &#60;%d&#62; ul. Długa %d&#47;%d</cell>\n");
  char line[160];
  for (int r = 0; r < rows; ++r) {
    std::snprintf(line, sizeof line, "\t\t<row id=\"%d\">\n", 0x40000000 + r);
    text += line;
    for (int c = 0; c < 12; ++c) {
      if (c == 11) {
        text += "\t\t\t<cell name=\"Notes\" encoded=\"1\">YWJjZGVm&#47;Z2hp</cell>\n";
      } else {
        std::snprintf(line, sizeof line, cell.c_str(), c, r, c, r % 97);
        text += line;
      }
    }
    text += "\t\t</row>\n";
  }
  return text + "\t";
}

inline std::string ExchangeDocument(int rows) {
  return "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\n"
         "<!-- Plik wygenerowany automagicznie przez Wendax. -->\n"
         "<data>\n\t<info>\n\t\t<date>15-12-24 10:20:30</date>\n\t\t<table>1</table>\n\t</info>\n"
         "\t<descriptor count=\"1\">\n\t\t<col id=\"8\" name=\"x\" type=\"1\" desc=\"1\" key=\"2\"/>\n"
         "\t</descriptor>\n\t<rows count=\"" +
         std::to_string(rows) + "\">" + ExchangeRows(rows) + "</rows>\n</data>\n";
}

}  // namespace hostile

}  // namespace wendax
