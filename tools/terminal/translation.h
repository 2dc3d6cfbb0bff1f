// The language of the tool's messages: English, or Polish under a Polish
// locale. One language serves a whole run.
//
// The tool's own messages are written in English in the sources, marked with
// Tr("...") (TrN("...", "...", n) where a count decides the form), and looked
// up in the Polish catalog, po/pl.po. The plug-in's own texts (its questions
// and log lines, Polish in Windows-1250) are shown as they are in a Polish
// run and looked up in the English catalog, po/en.po, otherwise. Both
// catalogs are compiled by msgfmt when the tool is built and carried inside
// the program, so that it needs neither a library nor a generated locale.
// scripts/extract-messages.sh collects the marked messages for the catalogs.
//
// Messages are whole sentences; the values in them stand as {1}, {2}, ...
// (Fill), so that a translation may put them in its own order.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace wendax {

class RunFailure;

enum class Language { English, Polish };

// The language of the run's messages; English until SetLanguage says
// otherwise.
Language CurrentLanguage();
void SetLanguage(Language language);

// The language that the environment asks for, as gettext reads it: the locale
// is the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty;
// unless it is "C" or "POSIX", LANGUAGE (a list such as "pl:en") comes before
// it. The first entry naming Polish ("pl", "pl_PL.UTF-8") or English decides.
// With none of these set, `system` (the user's language of the system).
Language LanguageFromEnvironment(const std::function<const char*(const char*)>& variable, Language system);

// The message in the run's language (UTF-8): the Polish translation of an
// English message, or the message itself.
std::string Tr(const char* english);
// Marks a message for translation where it is defined; Tr translates it
// where it is shown.
constexpr const char* TrMark(const char* english) { return english; }
// The form of a message with a count: singular for one, plural otherwise in
// English; Polish has three forms (1 plik, 2 pliki, 5 plików).
std::string TrN(const char* singular, const char* plural, unsigned long long count);

// The pattern with {1}, {2}, ... replaced by the values in their order.
std::string Fill(const std::string& pattern, std::initializer_list<std::string> values);

// The names of the registry's tables in the run's language, joined by
// separator ("settings and contacts"; in Polish "ustawienia i kontakty").
std::string TableNames(const std::string& separator);

// text (UTF-8) with blanks after it (before it, when `right`) up to width
// characters, at least one after it unless `right`: columns of labels and
// values whose translations differ in length.
std::string Padded(const std::string& text, size_t width, bool right = false);

// A text of the plug-in (Windows-1250, Polish, its line breaks as they are) in
// the run's language: line by line, a known line, a known label before ": "
// or a known line with one number in it is put into English; anything else
// (names, values) stays as it is. A Polish run keeps the text.
std::string PluginText(const std::string& cp1250);
// What went wrong in a run of the plug-in's export or import, in the run's
// language: the failure's English, or in a Polish run the plug-in's own text
// (without its closing full stop).
std::string FailureReason(const RunFailure& failure);

// The pieces of the plug-in's texts that PluginText knows (UTF-8 msgids of
// po/en.po), for the test that each has its English translation.
std::vector<std::string> PluginTextPieces();

// Whether the catalog of language holds a translation of the message (for
// the tests of the catalogs).
bool HasTranslation(Language language, const std::string& message);
// The catalog's header (its "Plural-Forms" line and the rest).
std::string CatalogHeader(Language language);

}  // namespace wendax
