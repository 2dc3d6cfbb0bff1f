// The Windows-1250 code page: its table against the code page's chart (and,
// natively, against the C library's own converter), the conversions both
// ways, and the compile-time form of the system's texts.
#include "text/cp1250.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/readable_text.h"

#if defined(__GLIBC__)
#include <iconv.h>
#endif

namespace wendax {

namespace {

// The upper half of the code page as its chart shows it, one row of 16 bytes
// per line from 80 to FF. "�" marks the five bytes the code page leaves
// unassigned (81, 83, 88, 90, 98); A0 is the no-break space, AD the soft
// hyphen.
const char* const kChartRows[8] = {
    "€�‚�„…†‡�‰Š‹ŚŤŽŹ",  // 80
    "�‘’“”•–—�™š›śťžź",   // 90
    "\u00A0ˇ˘Ł¤Ą¦§¨©Ş«¬\u00AD®Ż",  // A0
    "°±˛ł´µ¶·¸ąş»Ľ˝ľż",  // B0
    "ŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎ",  // C0
    "ĐŃŇÓÔŐÖ×ŘŮÚŰÜÝŢß",  // D0
    "ŕáâăäĺćçčéęëěíîď",  // E0
    "đńňóôőö÷řůúűüýţ˙",  // F0
};

// The characters of a row of the chart, each as its own UTF-8 text.
std::vector<std::string> Characters(std::string_view utf8) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < utf8.size();) {
    size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    characters.emplace_back(utf8.substr(i, length));
    i += length;
  }
  return characters;
}

const std::string kUnassigned = "�";

TEST(Cp1250, EveryByteOfTheUpperHalfIsTheCharacterOfTheChart) {
  for (int row = 0; row < 8; ++row) {
    const std::vector<std::string> characters = Characters(kChartRows[row]);
    ASSERT_EQ(characters.size(), 16u) << "chart row " << row;
    for (int column = 0; column < 16; ++column) {
      const int byte = 0x80 + row * 16 + column;
      const std::string one(1, static_cast<char>(byte));
      const std::string& character = characters[column];
      EXPECT_EQ(Cp1250ToUtf8(one), character) << "byte " << byte;
      std::string back = "x";
      if (character == kUnassigned) {
        EXPECT_FALSE(Utf8ToCp1250(character, back)) << "byte " << byte;
      } else {
        ASSERT_TRUE(Utf8ToCp1250(character, back)) << "byte " << byte;
        EXPECT_EQ(back, one) << "byte " << byte;
      }
    }
  }
}

TEST(Cp1250, TheLowerHalfIsAsciiBothWays) {
  for (int byte = 0; byte < 0x80; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Cp1250ToUtf8(one), one) << "byte " << byte;
    std::string back;
    ASSERT_TRUE(Utf8ToCp1250(one, back)) << "byte " << byte;
    EXPECT_EQ(back, one) << "byte " << byte;
  }
}

#if defined(__GLIBC__)
// The C library's converter for the same code page, byte by byte; false when
// it knows no character for the byte.
bool ReferenceToUtf8(char byte, std::string& utf8) {
  iconv_t converter = iconv_open("UTF-8", "CP1250");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  char in[1] = {byte};
  char out[8] = {};
  char* inPointer = in;
  char* outPointer = out;
  size_t inLeft = 1, outLeft = sizeof out;
  const bool converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  utf8.assign(out, outPointer);
  return converted && inLeft == 0;
}

TEST(Cp1250, AgreesWithTheCLibraryOnEveryByte) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    std::string reference;
    if (ReferenceToUtf8(one[0], reference)) {
      EXPECT_EQ(Cp1250ToUtf8(one), reference) << "byte " << byte;
    } else {
      EXPECT_EQ(Cp1250ToUtf8(one), kUnassigned) << "byte " << byte;
    }
  }
}
#endif

TEST(Cp1250, PolishTextGoesThereAndBackAndBothConversionsAgree) {
  const std::string utf8 = "Zażółć gęślą jaźń. ŁŚŻŹĆŃÓĘĄ – „cytat”";
  std::string bytes;
  ASSERT_TRUE(Utf8ToCp1250(utf8, bytes));
  EXPECT_EQ(bytes.size(), 38u);  // one byte per character
  EXPECT_EQ(Cp1250ToUtf8(bytes), utf8);

  constexpr auto atCompileTime = Cp1250("Zażółć gęślą jaźń. ŁŚŻŹĆŃÓĘĄ – „cytat”");
  EXPECT_EQ(atCompileTime.view(), bytes);
  EXPECT_EQ(atCompileTime.str(), bytes);
  EXPECT_EQ(std::string(atCompileTime.c_str()), bytes);
}

TEST(Cp1250, CompileTimeTextsKeepEveryByteOfTheirLiteral) {
  // An embedded zero byte stays, and the text is zero-terminated behind it.
  constexpr auto filter = Cp1250("*.xml\0*.xml\0");
  static_assert(filter.size == 12, "every byte of the literal");
  EXPECT_EQ(filter.view(), std::string_view("*.xml\0*.xml\0", 12));
  EXPECT_EQ(filter.bytes[12], '\0');

  constexpr auto empty = Cp1250("");
  static_assert(empty.size == 0, "the empty text");
  EXPECT_STREQ(empty.c_str(), "");

  // The characters that Polish texts use are one byte each.
  static_assert(Cp1250("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ").size == 18, "the Polish letters");
  static_assert(Cp1250Byte(0x0142) == 0xB3 && Cp1250Byte(0x017B) == 0xAF && Cp1250Byte(0x20AC) == 0x80,
                "ł, Ż and € as the chart places them");
  static_assert(Cp1250Byte(0x00F1) == -1 && Cp1250Byte(0x65E5) == -1, "ñ and 日 are not in the code page");
}

TEST(Cp1250, FieldsOfATableHoldTextsOfDifferentLengthsInOneType) {
  struct Entry {
    Cp1250Field<24> name;
    int number;
  };
  constexpr Entry kEntries[] = {{"Łódź", 1}, {"", 2}, {"Żółw – ślimak", 3}};
  EXPECT_EQ(kEntries[0].name.view(), Cp1250("Łódź").view());
  EXPECT_EQ(kEntries[0].name.size, 4u);
  EXPECT_STREQ(kEntries[1].name, "");
  std::string expected;
  ASSERT_TRUE(Utf8ToCp1250("Żółw – ślimak", expected));
  EXPECT_EQ(kEntries[2].name.str(), expected);
  EXPECT_EQ(kEntries[2].number, 3);
}

TEST(Cp1250, UnassignedBytesBecomeTheReplacementCharacter) {
  // The bytes themselves are the point here: the five the chart leaves empty.
  EXPECT_EQ(Cp1250ToUtf8("a" + Bytes({0x81}) + "b" + Bytes({0x83, 0x88, 0x90, 0x98})), "a�b����");
}

TEST(Cp1250, RefusesInvalidUtf8AndCharactersWindows1250Lacks) {
  // Broken UTF-8 is given by its byte numbers; characters as themselves.
  const std::string refused[] = {
      Bytes({0xC0, 0xAF}),              // overlong "/"
      Bytes({0x80}),                    // continuation byte alone
      Bytes({0xC5}),                    // cut off
      "a" + Bytes({0xC5}) + "b",        // cut off inside a text
      Bytes({0xED, 0xA0, 0x80}),        // surrogate
      Bytes({0xF4, 0x90, 0x80, 0x80}),  // above U+10FFFF
      Bytes({0xFF}),                    // never a lead byte
      "日",
      "ñ",
      "Zażółć ñ",
      "�",  // the replacement character has no byte of its own
  };
  for (const std::string& text : refused) {
    std::string out = "x";
    EXPECT_FALSE(Utf8ToCp1250(text, out)) << text;
    EXPECT_TRUE(out.empty()) << text;
  }
}

}  // namespace

}  // namespace wendax
