// Small helpers of the table tests: a scratch directory, whole-file reads
// and little-endian words.
#pragma once

#include <cstdint>
#include <string>

#include "support/scratch_dir.h"

namespace wendax {

namespace tables_test {

// The scratch directory and whole-file reads of every test program.
using test_support::ReadFile;
using test_support::ScratchDir;

inline uint32_t Le32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(offset + i));
  return value;
}

}  // namespace tables_test

}  // namespace wendax
