// The language of the tool's messages: which one the environment asks for,
// the catalogs inside the program, the Polish forms of counts, and the
// plug-in's own Polish texts shown in English.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "import/import_texts.h"
#include "terminal/translation.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

// Sets the run's language for one test and puts English back after it.
class InLanguage {
 public:
  explicit InLanguage(Language language) { SetLanguage(language); }
  ~InLanguage() { SetLanguage(Language::English); }
};

// The Windows-1250 form of a UTF-8 text.
std::string Cp(const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(Utf8ToCp1250(utf8, bytes)) << utf8;
  return bytes;
}

TEST(LanguageFromEnvironment, ReadsTheVariablesAsGettextDoes) {
  struct Case {
    std::map<std::string, std::string> env;
    Language system;
    Language expected;
  } cases[] = {
      {{{"LANG", "pl_PL.UTF-8"}}, Language::English, Language::Polish},
      {{{"LANG", "pl_PL"}}, Language::English, Language::Polish},
      {{{"LANG", "C"}}, Language::Polish, Language::English},
      {{{"LANG", "C.UTF-8"}}, Language::Polish, Language::English},
      {{{"LANG", "en_GB.UTF-8"}}, Language::Polish, Language::English},
      // Another language than these two: English.
      {{{"LANG", "de_DE.UTF-8"}}, Language::Polish, Language::English},
      // Nothing set: the system's language (the user's on Windows).
      {{}, Language::Polish, Language::Polish},
      {{}, Language::English, Language::English},
      {{{"LANG", ""}}, Language::Polish, Language::Polish},
      // LC_ALL before LC_MESSAGES before LANG.
      {{{"LC_ALL", "C"}, {"LANG", "pl_PL.UTF-8"}}, Language::English, Language::English},
      {{{"LC_MESSAGES", "pl_PL.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::English, Language::Polish},
      {{{"LC_ALL", "pl_PL.UTF-8"}, {"LC_MESSAGES", "C"}}, Language::English, Language::Polish},
      // LANGUAGE comes first unless the locale is C; its first entry of a
      // known language decides.
      {{{"LANGUAGE", "pl:en"}, {"LANG", "en_US.UTF-8"}}, Language::English, Language::Polish},
      {{{"LANGUAGE", "de:pl"}, {"LANG", "en_US.UTF-8"}}, Language::English, Language::Polish},
      {{{"LANGUAGE", "en"}, {"LANG", "pl_PL.UTF-8"}}, Language::English, Language::English},
      {{{"LANGUAGE", "pl"}, {"LANG", "C"}}, Language::English, Language::English},
      {{{"LANGUAGE", "pl"}}, Language::English, Language::English},
  };
  for (const Case& c : cases) {
    const auto variable = [&c](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    std::string shown;
    for (const auto& entry : c.env) shown += entry.first + "=" + entry.second + " ";
    EXPECT_EQ(LanguageFromEnvironment(variable, c.system), c.expected) << shown;
  }
}

TEST(Translation, EnglishIsTheMessageItselfAndPolishItsTranslation) {
  EXPECT_EQ(Tr("dry run: nothing was written"), "dry run: nothing was written");
  EXPECT_EQ(Tr("a message that no catalog holds"), "a message that no catalog holds");
  InLanguage polish(Language::Polish);
  EXPECT_EQ(Tr("dry run: nothing was written"), "próba: niczego nie zapisano");
  EXPECT_EQ(Tr("a message that no catalog holds"), "a message that no catalog holds");
}

TEST(Translation, PolishCountsTakeTheirThreeForms) {
  struct Case {
    unsigned long long count;
    const char* english;
    const char* polish;
  } cases[] = {
      {0, "0 rows", "0 wierszy"},   {1, "1 row", "1 wiersz"},       {2, "2 rows", "2 wiersze"},
      {4, "4 rows", "4 wiersze"},   {5, "5 rows", "5 wierszy"},     {12, "12 rows", "12 wierszy"},
      {14, "14 rows", "14 wierszy"}, {22, "22 rows", "22 wiersze"}, {25, "25 rows", "25 wierszy"},
      {104, "104 rows", "104 wiersze"}, {112, "112 rows", "112 wierszy"},
  };
  for (const Case& c : cases) {
    const std::string count = std::to_string(c.count);
    EXPECT_EQ(Fill(TrN("{1} row", "{1} rows", c.count), {count}), c.english);
    InLanguage polish(Language::Polish);
    EXPECT_EQ(Fill(TrN("{1} row", "{1} rows", c.count), {count}), c.polish);
  }
  // The rule the code applies is the one the catalog states.
  EXPECT_NE(CatalogHeader(Language::Polish)
                .find("Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
                      "n%100>=20) ? 1 : 2);"),
            std::string::npos)
      << CatalogHeader(Language::Polish);
}

TEST(Translation, FillPutsValuesWhereTheTranslationWantsThem) {
  EXPECT_EQ(Fill("{2} before {1}", {"one", "two"}), "two before one");
  EXPECT_EQ(Fill("{1} and {1}", {"ą"}), "ą and ą");
  // A mark without a value, and braces that are no mark, stay as written.
  EXPECT_EQ(Fill("{1} {3} {x} {", {"a"}), "a {3} {x} {");
}

TEST(PluginText, ThePluginsQuestionAndLogLinesAreShownInEnglish) {
  // The question as the import puts it together.
  const std::string question = Cp1250ToUtf8(import_texts::kConfirmStart.view()) + "kontaktów" +
                               Cp1250ToUtf8(import_texts::kConfirmOwner.view()) + "Łucja" +
                               Cp1250ToUtf8(import_texts::kConfirmDate.view()) + "15-12-26 03:15:00" +
                               Cp1250ToUtf8(import_texts::kConfirmComment.view()) +
                               Cp1250ToUtf8(import_texts::kConfirmQuestion.view());
  std::string cp1250;
  ASSERT_TRUE(Utf8ToCp1250(question, cp1250));
  // The comment the document carries is shown as it is, Polish or not.
  std::string withComment;
  ASSERT_TRUE(Utf8ToCp1250("Import kontaktów\r\n  Wygenerowany przez: Żaneta\r\n  Dnia: 01-02-03 04:05:06\r\n"
                           "  Kopia z pracy\r\nZaimportować?",
                           withComment));
  struct Case {
    std::string polish;  // Windows-1250
    const char* english;  // UTF-8
  } cases[] = {
      {cp1250, "Import of contacts\r\n  Generated by: Łucja\r\n  Date: 15-12-26 03:15:00\r\n  \r\nImport?"},
      {withComment,
       "Import of contacts\r\n  Generated by: Żaneta\r\n  Date: 01-02-03 04:05:06\r\n  Kopia z pracy\r\nImport?"},
      {import_texts::kLogReadingData.str(), "- Reading the data"},
      {Cp("- Wczytałem 15 kolumn"), "- Columns read: 15"},
      {Cp("- Wczytałem 1 kolumn"), "- Columns read: 1"},
      // What the plug-in never says stays as it is.
      {Cp("- Wczytałem 15 wierszy"), "- Wczytałem 15 wierszy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1250ToUtf8(PluginText(c.polish)), c.english);
    InLanguage polish(Language::Polish);
    EXPECT_EQ(PluginText(c.polish), c.polish);
  }
}

TEST(PluginText, EveryPieceOfThePluginTheToolShowsHasItsEnglish) {
  const std::vector<std::string> pieces = PluginTextPieces();
  ASSERT_GE(pieces.size(), 20u);
  for (const std::string& piece : pieces) {
    EXPECT_TRUE(HasTranslation(Language::English, piece)) << "po/en.po lacks: " << piece;
  }
}

}  // namespace

}  // namespace wendax
