/*
 * Looks up the scramble key in the process environment.
 */
#include "plugin/scramble_key.h"

#include <cstdlib>

namespace wendax {

std::string ScrambleKeyFromEnvironment() {
  const char* fromEnvironment = std::getenv("WENDAX_SCRAMBLE_KEY");
  // A std::string must not be built from getenv's null.
  return fromEnvironment != nullptr ? std::string(fromEnvironment) : std::string();
}

}  // namespace wendax
