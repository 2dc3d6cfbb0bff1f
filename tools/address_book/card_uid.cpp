#include "address_book/card_uid.h"

#include <cstdint>

namespace wendax {

namespace {

// The namespace of the UUIDs of contacts' cards.
constexpr unsigned char kNamespace[16] = {0x6f, 0x1c, 0x2a, 0x8e, 0x4b, 0x7d, 0x4c, 0x39,
                                          0x9a, 0x52, 0x3e, 0x0d, 0x5b, 0x1f, 0x7c, 0x64};

uint32_t Rotate(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

bool Usable(const std::string& value) { return !value.empty() && value != "0"; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// SHA-1 of bytes (20 bytes).
std::string Sha1(std::string_view bytes) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string message(bytes);
  const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  message += static_cast<char>(0x80);
  while (message.size() % 64 != 56) message += '\0';
  for (int shift = 56; shift >= 0; shift -= 8) message += static_cast<char>((bits >> shift) & 0xFF);
  for (size_t block = 0; block < message.size(); block += 64) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = 0;
      for (int j = 0; j < 4; ++j) w[i] = (w[i] << 8) | static_cast<unsigned char>(message[block + 4 * i + j]);
    }
    for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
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
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  std::string digest;
  for (uint32_t word : h) {
    for (int shift = 24; shift >= 0; shift -= 8) digest += static_cast<char>((word >> shift) & 0xFF);
  }
  return digest;
}

}  // namespace

std::string ContactCardUid(const std::string& net, const std::string& uid, int32_t rowId, const std::string& display) {
  const std::string name = Usable(net) && Usable(uid) ? "net:" + net + "\nuid:" + uid
                                                      : "row:" + std::to_string(rowId) + "\ndisplay:" + display;
  std::string hash = Sha1(std::string(reinterpret_cast<const char*>(kNamespace), sizeof kNamespace) + name);
  hash[6] = static_cast<char>((hash[6] & 0x0F) | 0x50);  // version 5
  hash[8] = static_cast<char>((hash[8] & 0x3F) | 0x80);  // the variant of RFC 4122
  static const char kHex[] = "0123456789abcdef";
  std::string text = "urn:uuid:";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[(static_cast<unsigned char>(hash[i]) >> 4) & 0x0F];
    text += kHex[static_cast<unsigned char>(hash[i]) & 0x0F];
  }
  return text;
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
