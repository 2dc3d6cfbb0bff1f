/*
 * Answers the scramble key from one process-wide override, and reads the environment at each call
 * while no override is set.
 */
#include "export/scramble_key.h"

#include <cstdlib>

namespace wendax {

namespace {

struct KeyOverride {
  // Kept apart from key, so that an override with an empty text still hides the environment.
  bool set = false;
  std::string key;
};

KeyOverride& Override() {
  static KeyOverride value;
  return value;
}

}  // namespace

std::string HostScrambleKey() {
  const KeyOverride& current = Override();
  if (current.set) return current.key;
  const char* fromEnvironment = std::getenv("WENDAX_SCRAMBLE_KEY");
  return fromEnvironment != nullptr ? std::string(fromEnvironment) : std::string();
}

void SetScrambleKeyOverride(const char* key) {
  KeyOverride& current = Override();
  current.set = key != nullptr;
  current.key = key != nullptr ? key : "";
}

}  // namespace wendax
