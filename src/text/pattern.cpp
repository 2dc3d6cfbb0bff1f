#include "text/pattern.h"

#include <pcre.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <mutex>
#include <unordered_map>

namespace wendax {

// The engine's compiled form and study data, released through the engine.
struct CompiledForm {
  pcre* code = nullptr;
  pcre_extra* study = nullptr;  // null when the study found nothing to add
  bool machineCode = false;     // study holds the just-in-time compiled code
  // The interpreter's view of the study data, for an execution that the
  // machine code cannot finish.
  pcre_extra interpreted{};

  CompiledForm() = default;
  CompiledForm(const CompiledForm&) = delete;
  CompiledForm& operator=(const CompiledForm&) = delete;
  ~CompiledForm() {
    if (study) pcre_free_study(study);
    if (code) pcre_free(code);
  }
};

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

// Compiles body with options and studies it (with the just-in-time compiler
// where the engine has one). Null with the engine's message and offset when
// the body does not compile.
std::shared_ptr<const CompiledForm> Compile(const std::string& body, uint32_t options, const char** message,
                                            int* errorAt) {
  UseStandardAllocation();
  auto form = std::make_shared<CompiledForm>();
  form->code = pcre_compile(body.c_str(), static_cast<int>(options), message, errorAt, nullptr);
  if (!form->code) return nullptr;
  const char* studyError = nullptr;
  form->study = pcre_study(form->code, PCRE_STUDY_JIT_COMPILE, &studyError);
  if (form->study) {
    int jit = 0;
    form->machineCode = pcre_fullinfo(form->code, form->study, PCRE_INFO_JIT, &jit) == 0 && jit != 0;
    form->interpreted = *form->study;
    form->interpreted.flags &= ~static_cast<unsigned long>(PCRE_EXTRA_EXECUTABLE_JIT);
  }
  return form;
}

// The compiled forms of the process, the most recently used kept: a body
// compiled once serves every later object that sets it.
class SharedForms {
 public:
  std::shared_ptr<const CompiledForm> Get(const std::string& key, const std::string& body, uint32_t options,
                                          const char** message, int* errorAt) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      const auto found = index_.find(key);
      if (found != index_.end()) {
        order_.splice(order_.begin(), order_, found->second);
        return found->second->second;
      }
    }
    std::shared_ptr<const CompiledForm> form = Compile(body, options, message, errorAt);
    if (!form) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    if (index_.find(key) == index_.end()) {
      order_.emplace_front(key, form);
      index_[key] = order_.begin();
      if (order_.size() > PAT_SHARED_FORMS) {
        index_.erase(order_.back().first);
        order_.pop_back();
      }
    }
    return form;
  }

 private:
  using Entry = std::pair<std::string, std::shared_ptr<const CompiledForm>>;
  std::mutex lock_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

SharedForms& Forms() {
  static SharedForms forms;
  return forms;
}

}  // namespace

Pattern::Pattern() : Pattern(true) {}

Pattern::Pattern(bool useCacheValue) : useCache(useCacheValue) {
  std::fill(std::begin(offsets), std::end(offsets), 0);
}

Pattern::~Pattern() = default;

bool Pattern::EngineHasMachineCode() {
  int jit = 0;
  return pcre_config(PCRE_CONFIG_JIT, &jit) == 0 && jit != 0;
}

bool Pattern::UsesMachineCode() const { return form_ && form_->machineCode; }

std::string Pattern::FormKey() const {
  std::string key = CacheKey(body_, options_);
  const uint32_t rest = options_ & (PAT_UNGREEDY | PAT_UTF8);
  if (rest != 0) key += static_cast<char>('0' + (rest >> 9));
  return key;
}

void Pattern::SetPattern(const std::string& patternText) {
  options_ = 0;
  if (patternText == patternText_ && !key_.empty()) {
    // The same text: same body, options and key.
    for (size_t i = patternText.find_last_of(patternText[0]) + 1; i < patternText.size(); ++i) {
      options_ |= FlagBit(patternText[i]);
    }
    return;
  }
  body_.clear();
  if (!patternText.empty()) {
    const char delimiter = patternText[0];
    const size_t close = patternText.find_last_of(delimiter);
    for (size_t i = close + 1; i < patternText.size(); ++i) options_ |= FlagBit(patternText[i]);
    if (close > 0) body_ = patternText.substr(1, close - 1);
  }
  patternText_ = patternText;
  key_ = FormKey();
  // With the cache on the form in use stays: Match() stops using it when the
  // key changed, and the cache still keeps it.
  if (!useCache && key_ != lastKey_) form_.reset();
}

void Pattern::SetSubject(const std::string& subject) {
  subject_ = subject;
  startOffset = 0;
}

void Pattern::SetSubject(const char* data, size_t size) {
  subject_.assign(data, size);
  startOffset = 0;
}

void Pattern::SetSubject(std::string&& subject) {
  subject_ = std::move(subject);
  startOffset = 0;
}

std::string Pattern::CacheKey(const std::string& body, uint32_t options) {
  std::string key = body;
  key += '/';
  key += static_cast<char>(65 + (options & PAT_KEY_MASK));
  return key;
}

int Pattern::Match() {
  if (key_.empty()) key_ = FormKey();
  // A form compiled for another key is no longer used (the caches keep it).
  if (form_ && key_ != lastKey_) form_.reset();
  lastKey_ = key_;
  if (useCache && !form_) {
    auto found = cache_.find(lastKey_);
    if (found != cache_.end()) form_ = found->second;
  }
  count_ = PAT_COUNT_NONE;
  errorText_ = nullptr;
  errorOffset_ = 0;
  const uint32_t compileOptions = options_ & PAT_COMPILE_MASK;
  if (!form_) {
    const char* message = nullptr;
    int errorAt = 0;
    form_ = Forms().Get(lastKey_, body_, compileOptions, &message, &errorAt);
    if (!form_) {
      errorText_ = message;
      errorOffset_ = errorAt;
      matched_ = false;
      return 0;
    }
    if (useCache) cache_[lastKey_] = form_;
  }
  // A body compiled anchored matches only at the start offset anyway; asked
  // for once more at execution, the engine would leave its machine code.
  uint32_t execOptions = options_ & PAT_EXEC_MASK;
  if ((compileOptions & PAT_ANCHORED) != 0) execOptions &= ~PAT_ANCHORED;
  const int length = static_cast<int>(subject_.size());
  count_ = pcre_exec(form_->code, form_->study, subject_.data(), length, startOffset, static_cast<int>(execOptions),
                     offsets, PAT_OFFSETS_SIZE);
  if (count_ < PCRE_ERROR_NOMATCH && form_->machineCode) {
    // The machine code gave up (its stack, say): the interpreter decides.
    count_ = pcre_exec(form_->code, &form_->interpreted, subject_.data(), length, startOffset,
                       static_cast<int>(execOptions), offsets, PAT_OFFSETS_SIZE);
  }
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
