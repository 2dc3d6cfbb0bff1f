#include "address_book/card_uid.h"

#include <cstdint>
#include <cstdio>

#include "text/cp1250.h"

namespace wendax {

namespace {

// The namespace of the UUIDs of contacts' cards.
constexpr unsigned char kNamespace[16] = {0x6f, 0x1c, 0x2a, 0x8e, 0x4b, 0x7d, 0x4c, 0x39,
                                          0x9a, 0x52, 0x3e, 0x0d, 0x5b, 0x1f, 0x7c, 0x64};

uint32_t Rotate(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

bool Usable(std::string_view value) { return !value.empty() && value != "0"; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// SHA-1, fed in pieces, with no memory of its own beyond one block.
class Sha1 {
 public:
  void Update(std::string_view bytes) {
    total_ += bytes.size();
    for (char c : bytes) {
      block_[used_++] = static_cast<unsigned char>(c);
      if (used_ == 64) Compress();
    }
  }

  // The digest (20 bytes) into digest.
  void Finish(unsigned char* digest) {
    const uint64_t bits = total_ * 8;
    block_[used_++] = 0x80;
    if (used_ > 56) {
      while (used_ < 64) block_[used_++] = 0;
      Compress();
    }
    while (used_ < 56) block_[used_++] = 0;
    for (int shift = 56; shift >= 0; shift -= 8) block_[used_++] = static_cast<unsigned char>((bits >> shift) & 0xFF);
    Compress();
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>((h_[i] >> (24 - 8 * j)) & 0xFF);
    }
  }

 private:
  void Compress() {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = 0;
      for (int j = 0; j < 4; ++j) w[i] = (w[i] << 8) | block_[4 * i + j];
    }
    for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d), k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d, k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d, k = 0xCA62C1D6;
      }
      const uint32_t next = Rotate(a, 5) + f + e + k + w[i];
      e = d, d = c, c = Rotate(b, 30), b = a, a = next;
    }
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
  unsigned char digest[20];
  hash.Finish(digest);
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);  // version 5
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);  // the variant of RFC 4122
  static const char kHex[] = "0123456789abcdef";
  out += "urn:uuid:";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
}

// A hash fed with the namespace of the contacts' cards.
Sha1 CardHash() {
  Sha1 hash;
  hash.Update(std::string_view(reinterpret_cast<const char*>(kNamespace), sizeof kNamespace));
  return hash;
}

// Feeds hash the Windows-1250 bytes in UTF-8.
void UpdateUtf8Of(Sha1& hash, std::string_view cp1250) {
  char utf8[3];
  for (char c : cp1250) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      hash.Update(std::string_view(&c, 1));
    } else {
      hash.Update(std::string_view(utf8, static_cast<size_t>(PutUtf8OfHighByte(byte, utf8) - utf8)));
    }
  }
}

}  // namespace

std::string ContactCardUid(const std::string& net, const std::string& uid, int32_t rowId, const std::string& display) {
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
  if (lower.size() != kPrefix.size() + 36 || lower.compare(0, kPrefix.size(), kPrefix) != 0) return "";
  for (size_t i = kPrefix.size(); i < lower.size(); ++i) {
    const size_t at = i - kPrefix.size();
    const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
    if (dash ? lower[i] != '-' : !IsHex(lower[i])) return "";
  }
  return lower;
}

}  // namespace wendax
