// The packed 10-byte record through which one value is handed out or in: by
// the data table's GetTypedValue and by the host's GetValue/SetValue. It lives
// with the table library so that the tables and the host interface can both
// use it without depending on each other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wendax {

#pragma pack(push, 1)

// One value handed out or in: by the data table's GetTypedValue and by the
// host's GetValue/SetValue. The 64-bit value overlaps the size field.
struct ValueRecord {
  int16_t type;          // 0 int, 1 text, 3 int64; -1 = the column's own kind
  union {
    struct {
      union {
        int32_t intValue;
        char* text;      // type 1: caller's buffer on entry, the text on return
      };
      int32_t size;      // type 1: buffer capacity; 0 = the table's own text; -1 = a malloc copy
    };
    int64_t int64Value;  // type 3
  };
};

#pragma pack(pop)

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(ValueRecord) == 10 && offsetof(ValueRecord, intValue) == 2 &&
              offsetof(ValueRecord, size) == 6 && offsetof(ValueRecord, int64Value) == 2,
              "ValueRecord layout");
#endif

}  // namespace wendax
