#include "terminal/translation.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "export/export_texts.h"
#include "exchange/exchange_texts.h"
#include "exchange/table_kinds.h"
#include "host_interface/host_texts.h"
#include "host_interface/run_failure.h"
#include "import/import_texts.h"
#include "text/cp1250.h"
#include "translation_catalogs.h"

namespace wendax {

namespace {

Language gLanguage = Language::English;

// The tables' names in the tool's messages (TableKind::label and rowWord),
// which come from the table registry: marked here for the catalog.
[[maybe_unused]] const char* const kTableWords[] = {TrMark("contacts"), TrMark("settings"), TrMark("contact"),
                                                   TrMark("setting")};

// A catalog in gettext's .mo form, as msgfmt writes it: a header of 32-bit
// numbers (in the writer's byte order, told by the magic number), then the
// tables of the original and translated strings (length, offset). Plural
// entries hold their forms one after another, each ending in a zero byte;
// an original with a plural is its singular, a zero byte and its plural.
class Catalog {
 public:
  Catalog(const unsigned char* bytes, size_t size) {
    if (size < 28) return;
    bool swapped = false;
    const uint32_t magic = Word(bytes, 0, false);
    if (magic == 0xde120495u) {
      swapped = true;
    } else if (magic != 0x950412deu) {
      return;
    }
    const uint32_t count = Word(bytes, 8, swapped);
    const uint32_t originals = Word(bytes, 12, swapped);
    const uint32_t translations = Word(bytes, 16, swapped);
    for (uint32_t i = 0; i < count; ++i) {
      std::string_view original, translation;
      if (!Entry(bytes, size, originals + 8 * i, swapped, original) ||
          !Entry(bytes, size, translations + 8 * i, swapped, translation)) {
        return;
      }
      const std::string key(original.substr(0, original.find('\0')));
      if (key.empty()) {
        header_ = std::string(translation);
        continue;
      }
      std::vector<std::string>& forms = entries_[key];
      size_t start = 0;
      while (start <= translation.size()) {
        const size_t end = std::min(translation.find('\0', start), translation.size());
        forms.emplace_back(translation.substr(start, end - start));
        start = end + 1;
      }
    }
  }

  // The form'th form of the message's translation; null when there is none.
  const std::string* Find(const std::string& message, size_t form) const {
    const auto found = entries_.find(message);
    if (found == entries_.end() || found->second.empty()) return nullptr;
    const std::vector<std::string>& forms = found->second;
    const std::string& chosen = forms[form < forms.size() ? form : forms.size() - 1];
    return chosen.empty() ? nullptr : &chosen;
  }
  const std::string& Header() const { return header_; }

 private:
  static uint32_t Word(const unsigned char* bytes, size_t at, bool swapped) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t byte = bytes[at + (swapped ? 3 - i : i)];
      word |= byte << (8 * i);
    }
    return word;
  }
  static bool Entry(const unsigned char* bytes, size_t size, size_t at, bool swapped, std::string_view& text) {
    if (at + 8 > size) return false;
    const uint32_t length = Word(bytes, at, swapped);
    const uint32_t offset = Word(bytes, at + 4, swapped);
    if (offset > size || length > size - offset) return false;
    text = std::string_view(reinterpret_cast<const char*>(bytes) + offset, length);
    return true;
  }

  std::unordered_map<std::string, std::vector<std::string>> entries_;
  std::string header_;
};

const Catalog& PolishCatalog() {
  static const Catalog catalog(kPolishCatalog, kPolishCatalogSize);
  return catalog;
}
const Catalog& EnglishCatalog() {
  static const Catalog catalog(kEnglishCatalog, kEnglishCatalogSize);
  return catalog;
}
const Catalog& CatalogOf(Language language) {
  return language == Language::Polish ? PolishCatalog() : EnglishCatalog();
}

// Polish forms, as po/pl.po's Plural-Forms says: 1; 2-4, 22-24, ... (not
// 12-14); the rest.
size_t PolishForm(unsigned long long n) {
  if (n == 1) return 0;
  if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20)) return 1;
  return 2;
}

// The language an entry of LANGUAGE or a locale names: "pl", "pl_PL",
// "pl_PL.UTF-8@euro"; English for "en..." and for "C" and "POSIX". False for
// another language (the next entry decides).
bool Named(std::string_view entry, Language& language) {
  const std::string_view code = entry.substr(0, entry.find_first_of("_.@"));
  if (code == "pl") {
    language = Language::Polish;
    return true;
  }
  if (code == "en" || code == "C" || code == "POSIX") {
    language = Language::English;
    return true;
  }
  return false;
}

std::string Utf8(std::string_view cp1250) { return Cp1250ToUtf8(cp1250); }

// The plug-in's Polish texts that the tool shows, as PluginText looks them
// up: whole lines without the blanks around them, labels with their colon,
// lines with a number as "%d".
struct PluginPieces {
  std::vector<std::string> lines;
  PluginPieces() {
    // The question before an import: "Import kontaktów", the labels of the
    // owner and the date, the question.
    for (std::string_view word : {exchange_texts::kContactsConfirm.view(), exchange_texts::kSettingsConfirm.view()}) {
      Add(std::string(import_texts::kConfirmStart.view()) + std::string(word));
    }
    Add(import_texts::kConfirmOwner.view());
    Add(import_texts::kConfirmDate.view());
    Add(import_texts::kConfirmQuestion.view());
    Add(import_texts::kRefusedColumns.view());
    Add(import_texts::kRefusedReasons.view());
    // The log lines of the export and the import.
    for (std::string_view line :
         {import_texts::kLogStart.view(), import_texts::kLogReadingDescriptor.view(),
          import_texts::kLogColumnsRead.view(), import_texts::kLogReadingData.view(), host_texts::kLogDone.view(),
          export_texts::kLogStart.view(), export_texts::kLogReadingDescriptor.view(),
          export_texts::kLogWritingDescriptor.view(), export_texts::kLogWritingData.view(),
          export_texts::kLogKeyWrongLength.view(), export_texts::kLogScrambledLeftOut.view()}) {
      Add(line);
    }
    // The boxes of the host shown as errors.
    Add(host_texts::kSaveFailed.view());
    Add(host_texts::kSaveFailedCaption.view());
    Add(host_texts::kOutOfMemory.view());
    Add(host_texts::kUnexpected.view());
  }
  void Add(std::string_view cp1250) {
    const std::string text = Utf8(cp1250);
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      const size_t first = line.find_first_not_of(' ');
      if (first != std::string::npos) lines.push_back(line.substr(first));
      start = end + 1;
    }
  }
};

const PluginPieces& Pieces() {
  static const PluginPieces pieces;
  return pieces;
}

// One line of a plug-in text (UTF-8, without its line break) in English.
std::string EnglishLine(const std::string& line) {
  const Catalog& catalog = EnglishCatalog();
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return line;
  size_t last = line.size();
  while (last > first && line[last - 1] == ' ') --last;
  const std::string lead = line.substr(0, first);
  const std::string body = line.substr(first, last - first);
  const std::string trail = line.substr(last);
  if (const std::string* english = catalog.Find(body, 0)) return lead + *english + trail;
  // A label and its value: "Wygenerowany przez: Ala".
  const size_t colon = body.find(": ");
  if (colon != std::string::npos) {
    if (const std::string* english = catalog.Find(body.substr(0, colon + 1), 0)) {
      return lead + *english + body.substr(colon + 1) + trail;
    }
  }
  // A line with one number: "- Wczytałem 16 kolumn".
  const size_t digit = body.find_first_of("0123456789");
  if (digit != std::string::npos) {
    const size_t end = body.find_first_not_of("0123456789", digit);
    const std::string number = body.substr(digit, end == std::string::npos ? std::string::npos : end - digit);
    const std::string pattern = body.substr(0, digit) + "%d" + (end == std::string::npos ? "" : body.substr(end));
    if (pattern.find_first_of("0123456789") == std::string::npos) {
      if (const std::string* english = catalog.Find(pattern, 0)) {
        std::string filled = *english;
        const size_t at = filled.find("%d");
        if (at != std::string::npos) filled.replace(at, 2, number);
        return lead + filled + trail;
      }
    }
  }
  return line;
}

}  // namespace

Language CurrentLanguage() { return gLanguage; }
void SetLanguage(Language language) { gLanguage = language; }

Language LanguageFromEnvironment(const std::function<const char*(const char*)>& variable, Language system) {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  Language language = system;
  if (locale != "C" && locale != "POSIX") {
    const char* list = variable("LANGUAGE");
    std::string_view entries = list != nullptr ? list : "";
    if (!locale.empty()) {
      while (!entries.empty()) {
        const size_t colon = entries.find(':');
        const std::string_view entry = entries.substr(0, colon);
        if (!entry.empty() && entry != "C" && Named(entry, language)) return language;
        entries = colon == std::string_view::npos ? std::string_view() : entries.substr(colon + 1);
      }
    }
  }
  if (locale.empty()) return system;
  return Named(locale, language) ? language : Language::English;
}

std::string Tr(const char* english) {
  if (gLanguage == Language::Polish) {
    if (const std::string* polish = PolishCatalog().Find(english, 0)) return *polish;
  }
  return english;
}

std::string TrN(const char* singular, const char* plural, unsigned long long count) {
  if (gLanguage == Language::Polish) {
    if (const std::string* polish = PolishCatalog().Find(singular, PolishForm(count))) return *polish;
  }
  return count == 1 ? singular : plural;
}

std::string Fill(const std::string& pattern, std::initializer_list<std::string> values) {
  std::string out;
  out.reserve(pattern.size() + 32);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '1' &&
        pattern[i + 1] <= '9') {
      const size_t index = static_cast<size_t>(pattern[i + 1] - '1');
      if (index < values.size()) {
        out += values.begin()[index];
        i += 2;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

std::string TableNames(const std::string& separator) {
  std::string names;
  const auto& kinds = TableKinds().Kinds();
  for (size_t i = 0; i < kinds.size(); ++i) names += (i == 0 ? "" : separator) + Tr(kinds[i].label);
  return names;
}

std::string Padded(const std::string& text, size_t width, bool right) {
  size_t characters = 0;
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  const size_t blanks = characters < width ? width - characters : (right ? 0 : 1);
  return right ? std::string(blanks, ' ') + text : text + std::string(blanks, ' ');
}

std::string PluginText(const std::string& cp1250) {
  if (gLanguage == Language::Polish) return cp1250;
  const std::string text = Utf8(cp1250);
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out += EnglishLine(text.substr(start, end - start));
    if (end == text.size()) break;
    const size_t breakEnd = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    out += text.substr(end, breakEnd - end);
    start = breakEnd;
  }
  std::string back;
  return Utf8ToCp1250(out, back) ? back : cp1250;
}

std::string FailureReason(const RunFailure& failure) {
  if (gLanguage != Language::Polish) return failure.English();
  std::string text = Utf8(failure.Text());
  while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::vector<std::string> PluginTextPieces() { return Pieces().lines; }

bool HasTranslation(Language language, const std::string& message) {
  return CatalogOf(language).Find(message, 0) != nullptr;
}

std::string CatalogHeader(Language language) { return CatalogOf(language).Header(); }

}  // namespace wendax
