// The little-endian codec of the binary table file, and the sources its
// reader takes bytes from. Every number in the file is little-endian whatever
// the machine: Le32/Le64 read one, PutLe32 writes one. A ByteSource hands out
// bytes one piece after the other from a bounded source and never beyond it:
// Take answers null, and takes nothing, when fewer bytes are left than
// asked, so a count or length read from a damaged file can never make the
// reader read out of bounds or allocate more than the source holds. A
// MemorySource reads a block held in memory (one row record); the file's own
// source is the table file's stream (binary_table_file.cpp).
#pragma once

#include <cstdint>

namespace wendax {

inline uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint64_t Le64(const uint8_t* p) { return uint64_t{Le32(p)} | uint64_t{Le32(p + 4)} << 32; }

inline void PutLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Bytes read one piece after the other from a bounded source. Take answers
// null, and reads nothing, when fewer than n bytes are left; the bytes it
// answers stay valid until the next call.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual const uint8_t* Take(uint64_t n) = 0;
  virtual uint64_t Left() const = 0;
  bool TakeU32(uint32_t& value) {
    const uint8_t* p = Take(4);
    if (p) value = Le32(p);
    return p != nullptr;
  }
};

// A block of memory.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
  const uint8_t* Take(uint64_t n) override {
    if (n > Left()) return nullptr;
    const uint8_t* p = data_ + at_;
    at_ += n;
    return p;
  }
  uint64_t Left() const override { return size_ - at_; }

 private:
  const uint8_t* data_;
  uint64_t size_;
  uint64_t at_ = 0;
};

}  // namespace wendax
