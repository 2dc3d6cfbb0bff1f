// Setting an environment variable of the test process, on every platform.
#pragma once

#include <cstdlib>

namespace wendax {

namespace test_support {

// Sets name to value; a null value removes the variable (on Windows: sets it
// empty, which reads as absent there).
inline void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

}  // namespace test_support

}  // namespace wendax
