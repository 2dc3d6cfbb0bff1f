#include "text/pattern.h"

#include <pcre.h>

#include <algorithm>
#include <cstdlib>

namespace wendax {

namespace {

// The engine allocates through its two memory-function variables; they hold
// the standard allocation functions, set once before the first compilation.
void UseStandardAllocation() {
  static const bool set = [] {
    pcre_malloc = std::malloc;
    pcre_free = std::free;
    return true;
  }();
  (void)set;
}

void ReleaseForm(real_pcre* code, pcre_extra* study) {
  if (code) pcre_free(code);
  if (study) pcre_free(study);
}

uint32_t FlagBit(char letter) {
  switch (letter) {
    case 'i': return PAT_CASELESS;
    case 'm': return PAT_MULTILINE;
    case 's': return PAT_DOTALL;
    case 'x': return PAT_EXTENDED;
    case 'A': return PAT_ANCHORED;
    case 'D': return PAT_DOLLAR_ENDONLY;
    case 'X': return PAT_EXTRA;
    case 'B': return PAT_NOTBOL;
    case 'N': return PAT_NOTEOL;
    case 'U': return PAT_UNGREEDY;
    case 'E': return PAT_NOTEMPTY;
    case '8': return PAT_UTF8;
    default: return 0;
  }
}

// A position of the subject put back inside [0, size].
size_t Clamp(int position, size_t size) {
  if (position < 0) return 0;
  return std::min(static_cast<size_t>(position), size);
}

}  // namespace

Pattern::Pattern() : Pattern(true) {}

Pattern::Pattern(bool useCacheValue) : useCache(useCacheValue) {
  std::fill(std::begin(offsets), std::end(offsets), 0);
}

Pattern::~Pattern() {
  ReleaseOwnForm();
  for (auto& entry : cache_) ReleaseForm(entry.second.code, entry.second.study);
}

void Pattern::ReleaseOwnForm() {
  if (!useCache) ReleaseForm(compiled_, study_);  // else the cache owns it
  compiled_ = nullptr;
  study_ = nullptr;
}

void Pattern::SetPattern(const std::string& patternText) {
  options_ = 0;
  body_.clear();
  if (!patternText.empty()) {
    const char delimiter = patternText[0];
    const size_t close = patternText.find_last_of(delimiter);
    for (size_t i = close + 1; i < patternText.size(); ++i) options_ |= FlagBit(patternText[i]);
    if (close > 0) body_ = patternText.substr(1, close - 1);
  }
  // With the cache on the form in use stays: Match() stops using it when the
  // key changed, and the cache still owns it.
  if (!useCache) ReleaseOwnForm();
}

void Pattern::SetSubject(const std::string& subject) {
  subject_ = subject;
  startOffset = 0;
}

std::string Pattern::CacheKey(const std::string& body, uint32_t options) {
  std::string key = body;
  key += '/';
  key += static_cast<char>(65 + (options & PAT_KEY_MASK));
  return key;
}

int Pattern::Match() {
  std::string key = CacheKey(body_, options_);
  // A form compiled for another key is no longer used (with the cache on the
  // cache keeps it).
  if (compiled_ && key != lastKey_) ReleaseOwnForm();
  lastKey_ = std::move(key);
  if (useCache && !compiled_) {
    auto found = cache_.find(lastKey_);
    if (found != cache_.end()) {
      compiled_ = found->second.code;
      study_ = found->second.study;
    }
  }
  count_ = PAT_COUNT_NONE;
  errorText_ = nullptr;
  errorOffset_ = 0;
  if (!compiled_) {
    UseStandardAllocation();
    const char* message = nullptr;
    int errorAt = 0;
    compiled_ = pcre_compile(body_.c_str(), static_cast<int>(options_ & PAT_COMPILE_MASK), &message,
                             &errorAt, tables_);
    if (!compiled_) {
      errorText_ = message;
      errorOffset_ = errorAt;
      matched_ = false;
      return 0;
    }
    if (useCache) cache_[lastKey_] = Compiled{compiled_, study_};
  }
  count_ = pcre_exec(compiled_, study_, subject_.data(), static_cast<int>(subject_.size()), startOffset,
                     static_cast<int>(options_ & PAT_EXEC_MASK), offsets, PAT_OFFSETS_SIZE);
  matched_ = count_ > 0;
  return count_;
}

int Pattern::Match(const std::string& patternText, const std::string& subject) {
  SetPattern(patternText);
  SetSubject(subject);
  const int count = Match();
  return count > 0 ? count : 0;
}

std::string Pattern::Capture(int index) const {
  if (index < 0 || index >= count_) return std::string();
  const int start = offsets[2 * index];
  const int end = offsets[2 * index + 1];
  if (start < 0 || end < start || static_cast<size_t>(end) > subject_.size()) return std::string();
  return subject_.substr(start, end - start);
}

const char* Pattern::MatchStart() const {
  if (count_ < 1) return nullptr;
  return subject_.data() + Clamp(offsets[0], subject_.size());
}

std::string Pattern::ExpandTemplate(const std::string& templateText) const {
  std::string out;
  out.reserve(templateText.size());
  for (size_t i = 0; i < templateText.size(); ++i) {
    const char c = templateText[i];
    const char next = i + 1 < templateText.size() ? templateText[i + 1] : '\0';
    if ((c == '$' || c == '\\') && next >= '0' && next <= '9') {
      out += Capture(next - '0');
      ++i;
    } else if (c == '$' && next == '&') {
      out += Capture(0);
      ++i;
    } else if (c == '\\' && next == '&') {
      out += '&';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

template <typename Expand>
std::string Pattern::ReplaceLoop(int limit, Expand expand) {
  const size_t size = subject_.size();
  std::string result = subject_.substr(0, Clamp(startOffset, size));
  int replaced = 0;
  while (limit == 0 || replaced < limit) {
    if (Match() < 1) break;
    const size_t from = Clamp(startOffset, size);
    const size_t matchStart = std::max(Clamp(offsets[0], size), from);
    const size_t matchEnd = std::max(Clamp(offsets[1], size), matchStart);
    result.append(subject_, from, matchStart - from);
    expand(result);
    ++replaced;
    options_ |= PAT_NOTBOL;
    if (matchEnd > matchStart) {
      startOffset = static_cast<int>(matchEnd);
      continue;
    }
    // An empty match: step one byte past it, copied unchanged, so the scan
    // advances; at the end of the subject nothing is left to scan.
    if (matchStart >= size) {
      startOffset = static_cast<int>(size);
      break;
    }
    result += subject_[matchStart];
    startOffset = static_cast<int>(matchStart + 1);
  }
  const size_t rest = Clamp(startOffset, size);
  result.append(subject_, rest, std::string::npos);
  return result;
}

std::string Pattern::Replace(const std::string& templateText, int limit) {
  return ReplaceLoop(limit, [&](std::string& out) { out += ExpandTemplate(templateText); });
}

std::string Pattern::ReplaceWith(ReplaceCallback callback, int limit, intptr_t userValue) {
  std::string replacement;
  return ReplaceLoop(limit, [&](std::string& out) {
    replacement.clear();
    if (callback) callback(replacement, *this, userValue);
    out += replacement;
  });
}

std::string Pattern::Replace(const std::string& patternText, const std::string& templateText,
                             const std::string& subject, int limit) {
  SetPattern(patternText);
  SetSubject(subject);
  return Replace(templateText, limit);
}

std::string Pattern::ReplaceWith(const std::string& patternText, ReplaceCallback callback,
                                 const std::string& subject, int limit, intptr_t userValue) {
  SetPattern(patternText);
  SetSubject(subject);
  return ReplaceWith(callback, limit, userValue);
}

}  // namespace wendax
