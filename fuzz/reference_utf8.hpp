// A second, deliberately literal UTF-8 decoder for the fuzz targets to hold
// the product code against. It shares nothing with crates/harness/utf8: it works from
// the definitions instead of the byte table. A sequence of length L carries
// the scalar values of [lowest(L), highest(L)] minus the surrogates, and a
// "maximal subpart" is the longest prefix of the remaining bytes that some
// well-formed sequence starts with. Each maximal subpart that is not a whole
// sequence, or a byte that starts none, stands for one U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

struct Unit {
  char32_t scalar;     // U+FFFD when !valid
  std::size_t offset;  // where the unit starts, in bytes
  std::size_t length;  // bytes
  bool valid;
};

inline bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte < 0xC0; }

// The sequence length a lead byte announces by its high bits, or 0.
inline std::size_t announced_length(unsigned char byte) {
  if (byte < 0x80) return 1;
  if ((byte >> 5) == 0x6) return 2;
  if ((byte >> 4) == 0xE) return 3;
  if ((byte >> 3) == 0x1E) return 4;
  return 0;
}

// Whether a sequence of `length` bytes may encode some value of [low, high]:
// the value is not overlong, not a surrogate, not above U+10FFFF.
inline bool allows_some(std::size_t length, std::uint32_t low, std::uint32_t high) {
  const auto overlaps = [&](std::uint32_t from, std::uint32_t to) { return low <= to && high >= from; };
  switch (length) {
    case 1: return overlaps(0x0, 0x7F);
    case 2: return overlaps(0x80, 0x7FF);
    case 3: return overlaps(0x800, 0xD7FF) || overlaps(0xE000, 0xFFFF);
    case 4: return overlaps(0x10000, 0x10FFFF);
    default: return false;
  }
}

// Whether bytes[0, count) begins some well-formed sequence: the bits they fix
// leave room for an allowed value, whatever the missing bytes hold.
inline bool is_valid_prefix(std::string_view bytes, std::size_t count) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = announced_length(lead);
  if (length == 0 || count > length) return false;
  const unsigned lead_bits = length == 1 ? 7u : 6u - static_cast<unsigned>(length) + 1u;
  std::uint32_t fixed = lead & ((1u << lead_bits) - 1u);
  for (std::size_t i = 1; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!is_continuation(byte)) return false;
    fixed = (fixed << 6) | (byte & 0x3Fu);
  }
  const auto free_bits = static_cast<unsigned>(6 * (length - count));
  const std::uint32_t low = fixed << free_bits;
  const std::uint32_t high = low | ((1u << free_bits) - 1u);
  return allows_some(length, low, high);
}

inline std::uint32_t bits_of(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  std::uint32_t value = lead & ((1u << (7 - sequence.size())) - 1u);
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
  }
  return value;
}

inline std::vector<Unit> decode(std::string_view bytes) {
  std::vector<Unit> units;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::string_view rest = bytes.substr(at);
    std::size_t subpart = 0;
    while (subpart < rest.size() && is_valid_prefix(rest, subpart + 1)) ++subpart;
    const std::size_t length = announced_length(static_cast<unsigned char>(rest[0]));
    if (subpart == length && length != 0) {
      units.push_back({bits_of(rest.substr(0, length)), at, length, true});
      at += length;
    } else {
      const std::size_t taken = subpart == 0 ? 1 : subpart;
      units.push_back({U'\uFFFD', at, taken, false});
      at += taken;
    }
  }
  return units;
}

inline void append_encoded(std::string& out, char32_t scalar) {
  const auto value = static_cast<std::uint32_t>(scalar);
  const auto put = [&](std::uint32_t byte) { out += static_cast<char>(static_cast<unsigned char>(byte)); };
  if (value < 0x80) {
    put(value);
  } else if (value < 0x800) {
    put(0xC0 | (value >> 6));
    put(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    put(0xE0 | (value >> 12));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  } else {
    put(0xF0 | (value >> 18));
    put(0x80 | ((value >> 12) & 0x3F));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  }
}

// `bytes` with each ill-formed unit replaced by U+FFFD.
inline std::string sanitized(std::string_view bytes) {
  std::string out;
  for (const Unit& unit : decode(bytes)) append_encoded(out, unit.scalar);
  return out;
}

}  // namespace reference
