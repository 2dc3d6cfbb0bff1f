/*
 * Makes a contact's card UID by hashing a name with SHA-1 and writing 16 bytes of the digest as a
 * UUID, and checks such UIDs when they are read back. One route builds the whole name as a string,
 * the other feeds the hash piece by piece, turning Windows-1250 into UTF-8 on the way. Both must
 * feed the same bytes in the same order, namespace first, or one contact gets two UIDs. Changing
 * the namespace, the labels or their order changes the UID of every contact.
 */
#include "address_book/card_uid.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "text/cp1250.h"

namespace wendax {

namespace {

// The namespace of the UUIDs of contacts' cards.
constexpr unsigned char kNamespace[16] = {0x6f, 0x1c, 0x2a, 0x8e, 0x4b, 0x7d, 0x4c, 0x39,
                                          0x9a, 0x52, 0x3e, 0x0d, 0x5b, 0x1f, 0x7c, 0x64};

// bits must be from 1 to 31, since 0 would shift by 32, which is undefined; the callers pass 1, 5
// and 30.
uint32_t Rotate(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// Only the exact text "0" counts as absent; "00" or a blank is usable.
bool Usable(std::string_view value) { return !value.empty() && value != "0"; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// SHA-1, fed in pieces, with no memory of its own beyond one block.
class Sha1 {
 public:
  // used_ is below 64 on entry, because a full block is compressed at once. With 60 bytes waiting
  // and 10 coming, 4 fill the block, it is compressed, and 6 start the next.
  void Update(std::string_view bytes) {
    total_ += bytes.size();
    while (!bytes.empty()) {
      const size_t taken = std::min(bytes.size(), 64 - used_);
      std::memcpy(block_ + used_, bytes.data(), taken);
      used_ += taken;
      bytes.remove_prefix(taken);
      if (used_ == 64) Compress();
    }
  }

  // The digest (20 bytes) into digest.
  void Finish(unsigned char* digest) {
    // Taken from total_, which the padding below leaves alone because it writes to block_
    // directly.
    const uint64_t bits = total_ * 8;
    block_[used_++] = 0x80;
    // The length needs the last 8 bytes of a block. With 55 bytes waiting the 0x80 makes 56 and
    // all fits; with 56 it makes 57, so this block is filled up and the length goes into another.
    if (used_ > 56) {
      while (used_ < 64) block_[used_++] = 0;
      Compress();
    }
    while (used_ < 56) block_[used_++] = 0;
    for (int shift = 56; shift >= 0; shift -= 8) block_[used_++] = static_cast<unsigned char>((bits >> shift) & 0xFF);
    // h_ now holds the final state, so the object can't be fed further.
    Compress();
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>((h_[i] >> (24 - 8 * j)) & 0xFF);
    }
  }

 private:
  // Twenty rounds of one function f, five at a time so that the five words
  // change their parts instead of moving.
  template <typename F>
  static void Rounds(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* w, uint32_t k,
                     F f) {
    // After five steps each word is back in its own part, so the loop can repeat unchanged. In
    // each step the sum is taken before the comma, with the word not yet rotated.
    for (int i = 0; i < 20; i += 5) {
      e += Rotate(a, 5) + f(b, c, d) + k + w[i], b = Rotate(b, 30);
      d += Rotate(e, 5) + f(a, b, c) + k + w[i + 1], a = Rotate(a, 30);
      c += Rotate(d, 5) + f(e, a, b) + k + w[i + 2], e = Rotate(e, 30);
      b += Rotate(c, 5) + f(d, e, a) + k + w[i + 3], d = Rotate(d, 30);
      a += Rotate(b, 5) + f(c, d, e) + k + w[i + 4], c = Rotate(c, 30);
    }
  }

  void Compress() {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      const unsigned char* word = block_ + 4 * i;
      w[i] = static_cast<uint32_t>(word[0]) << 24 | static_cast<uint32_t>(word[1]) << 16 |
             static_cast<uint32_t>(word[2]) << 8 | word[3];
    }
    for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    Rounds(a, b, c, d, e, w, 0x5A827999, [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); });
    Rounds(a, b, c, d, e, w + 20, 0x6ED9EBA1, [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; });
    Rounds(a, b, c, d, e, w + 40, 0x8F1BBCDC,
           [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); });
    Rounds(a, b, c, d, e, w + 60, 0xCA62C1D6, [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; });
    h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e;
    used_ = 0;
  }

  uint32_t h_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  unsigned char block_[64] = {};
  size_t used_ = 0;
  uint64_t total_ = 0;
};

// Appends the card UID of the contact whose name (see ContactCardUid) the
// hash was fed after the namespace.
void AppendUid(std::string& out, Sha1& hash) {
  // SHA-1 gives 20 bytes; the UID uses the first 16.
  unsigned char digest[20];
  hash.Finish(digest);
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);  // version 5
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);  // the variant of RFC 4122
  static const char kHex[] = "0123456789abcdef";
  // 9 characters of prefix, 32 digits and 4 hyphens fill the 45 exactly, leaving no room for a
  // terminator, so the text is appended by length.
  char text[45] = "urn:uuid:";
  char* at = text + 9;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *at++ = '-';
    *at++ = kHex[digest[i] >> 4];
    *at++ = kHex[digest[i] & 0x0F];
  }
  out.append(text, static_cast<size_t>(at - text));
}

// A hash fed with the namespace of the contacts' cards.
Sha1 CardHash() {
  Sha1 hash;
  hash.Update(std::string_view(reinterpret_cast<const char*>(kNamespace), sizeof kNamespace));
  return hash;
}

// Feeds hash the Windows-1250 bytes in UTF-8.
void UpdateUtf8Of(Sha1& hash, std::string_view cp1250) {
  size_t i = 0;
  while (i < cp1250.size()) {
    // A run of bytes below 0x80 goes in whole.
    size_t end = i;
    while (end < cp1250.size() && static_cast<unsigned char>(cp1250[end]) < 0x80) ++end;
    // The run is empty when two high bytes follow each other; Update then does nothing.
    hash.Update(cp1250.substr(i, end - i));
    if (end == cp1250.size()) return;
    char utf8[3];
    hash.Update(std::string_view(
        utf8, static_cast<size_t>(PutUtf8OfHighByte(static_cast<unsigned char>(cp1250[end]), utf8) - utf8)));
    i = end + 1;
  }
}

}  // namespace

std::string ContactCardUid(const std::string& net, const std::string& uid, int32_t rowId, const std::string& display) {
  // Hashed as given, so the texts must be UTF-8 to match AppendContactCardUid. Net "1" and uid
  // "123" give "net:1\nuid:123".
  const std::string name = Usable(net) && Usable(uid) ? "net:" + net + "\nuid:" + uid
                                                      : "row:" + std::to_string(rowId) + "\ndisplay:" + display;
  Sha1 hash = CardHash();
  hash.Update(name);
  std::string text;
  AppendUid(text, hash);
  return text;
}

void AppendContactCardUid(std::string& out, std::string_view net, std::string_view uid, int32_t rowId,
                          std::string_view display) {
  Sha1 hash = CardHash();
  if (Usable(net) && Usable(uid)) {
    hash.Update("net:");
    UpdateUtf8Of(hash, net);
    hash.Update("\nuid:");
    UpdateUtf8Of(hash, uid);
  } else {
    // The longest number, "-2147483648", takes 12 bytes with its terminator.
    char number[16];
    const int length = std::snprintf(number, sizeof number, "%d", static_cast<int>(rowId));
    hash.Update("row:");
    hash.Update(std::string_view(number, static_cast<size_t>(length)));
    hash.Update("\ndisplay:");
    UpdateUtf8Of(hash, display);
  }
  AppendUid(out, hash);
}

std::string CardUidOf(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return "";
  text = text.substr(start, text.find_last_not_of(" \t") + 1 - start);
  std::string lower;
  for (char c : text) lower += Lower(c);
  constexpr std::string_view kPrefix = "urn:uuid:";
  // Checked before the loop, so that the positions below are those of a 36-character UUID: hyphens
  // at 8, 13, 18 and 23. The version digit isn't checked, so a UUID of another version passes too.
  if (lower.size() != kPrefix.size() + 36 || lower.compare(0, kPrefix.size(), kPrefix) != 0) return "";
  for (size_t i = kPrefix.size(); i < lower.size(); ++i) {
    const size_t at = i - kPrefix.size();
    const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
    if (dash ? lower[i] != '-' : !IsHex(lower[i])) return "";
  }
  return lower;
}

}  // namespace wendax
