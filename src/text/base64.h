// Base64 (the standard alphabet "A-Z a-z 0-9 + /" with "=" as fill, no line
// breaks) for the values of columns marked as encoded.
//
// Both functions work on caller-owned buffers and read no byte past the
// source end they are given; they keep nothing between calls and are
// reentrant.
#pragma once

#include <cstdint>

namespace wendax {

// A source length meaning "the source is NUL-terminated: take its length".
constexpr uint32_t BASE64_NUL_TERMINATED = 0xFFFFFFFFu;

// Encodes `length` bytes of `source` into `destination`, which holds
// `destinationSize` characters. The encoded length, (length + 2) / 3 * 4, is
// stored in *outLength (when not null) in every case, before the size test.
// Returns 0 on success; -2 when destinationSize is below the encoded length
// (nothing is written). A NUL is written behind the output only when
// destinationSize is greater than the encoded length.
int Base64Encode(const char* source, uint32_t length, char* destination, uint32_t destinationSize,
                 int* outLength);

// Decodes `length` characters of `source` into `destination`. A source that
// begins with "+ " is read from behind those two characters (the length
// still counts them). The text is read in whole groups of four, length / 4
// of them; characters behind the last whole group are ignored, and a group
// ending early with "=" does not stop the groups after it.
// The caller provides at least (length / 4) * 3 + 1 bytes of destination.
// Returns 0 on success: the bytes and a NUL behind them are written and
// *outLength (when not null) gets the byte count. Returns -1 when nothing is
// left to read or at the first group holding a character that is not base64
// ("=" counts only in the last two places of a group; a group reaching past
// the source end counts as holding one): the groups before it stay written,
// *outLength is not touched.
int Base64Decode(const char* source, uint32_t length, char* destination, int* outLength);

}  // namespace wendax
