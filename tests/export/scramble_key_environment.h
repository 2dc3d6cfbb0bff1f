// Sets or removes the environment variable WENDAX_SCRAMBLE_KEY of the test
// process, from which a run reads the host's scramble key.
#pragma once

#include <cstdlib>

namespace wendax {

// value null removes the variable (on Windows: makes it empty, which reads
// as no key).
inline void SetEnvironmentKey(const char* value) {
#ifdef _WIN32
  _putenv_s("WENDAX_SCRAMBLE_KEY", value != nullptr ? value : "");
#else
  if (value != nullptr) setenv("WENDAX_SCRAMBLE_KEY", value, 1);
  else unsetenv("WENDAX_SCRAMBLE_KEY");
#endif
}

}  // namespace wendax
