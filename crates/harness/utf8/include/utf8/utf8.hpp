// UTF-8 decoding and encoding: the single place in the project that knows the
// encoding. Ill-formed input follows one policy everywhere: each maximal
// ill-formed subsequence (Unicode Standard, chapter 3, "U+FFFD Substitution of
// Maximal Subparts") is one unit that stands for U+FFFD REPLACEMENT CHARACTER.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace utf8 {

inline constexpr char32_t replacement_character = U'\uFFFD';

// One decoding step.
struct Decoded {
  char32_t scalar;      // the scalar value; replacement_character when !valid
  std::uint8_t length;  // bytes consumed, 1 to 4
  bool valid;           // false: the bytes are one maximal ill-formed subsequence
};

// Decodes the sequence that starts `bytes`, which must not be empty.
//   decode("\xC3\xA9!") == {U'é', 2, true}; decode("\xE2\x82") == {U'\uFFFD', 2, false}
constexpr Decoded decode(std::string_view bytes) noexcept {
  const auto at = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned lead = at(0);
  if (lead < 0x80) return {lead, 1, true};

  // The well-formed byte ranges of the Unicode Standard, table 3-7: the second
  // byte's range depends on the lead, every later byte is 80..BF.
  std::uint8_t trail_count = 0;
  char32_t scalar = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail_count = 1;
    scalar = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail_count = 2;
    scalar = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail_count = 3;
    scalar = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {replacement_character, 1, false};
  }

  for (std::uint8_t i = 1; i <= trail_count; ++i) {
    if (i >= bytes.size()) return {replacement_character, i, false};
    const unsigned trail = at(i);
    if (trail < low || trail > high) return {replacement_character, i, false};
    scalar = (scalar << 6) | (trail & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {scalar, static_cast<std::uint8_t>(trail_count + 1), true};
}

// Calls `visit(Decoded)` for each unit of `bytes` in order; `visit` returns
// false to stop early. Returns the number of bytes read.
template <class Visitor>
constexpr std::size_t for_each(std::string_view bytes, Visitor visit) {
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const Decoded unit = decode(bytes.substr(offset));
    offset += unit.length;
    if (!visit(unit)) break;
  }
  return offset;
}

// The number of characters (Unicode scalar values) in `bytes`, each maximal
// ill-formed subsequence counting as one.
//   length("héllo") == 5
constexpr std::size_t length(std::string_view bytes) noexcept {
  std::size_t count = 0;
  for_each(bytes, [&count](Decoded) {
    ++count;
    return true;
  });
  return count;
}

// The byte offset of the first ill-formed subsequence, or nothing when `bytes`
// is valid UTF-8.
constexpr std::optional<std::size_t> first_error(std::string_view bytes) noexcept {
  std::optional<std::size_t> error;
  std::size_t offset = 0;
  for_each(bytes, [&](Decoded unit) {
    if (!unit.valid) error = offset;
    offset += unit.length;
    return unit.valid;
  });
  return error;
}

// The maximum bytes that encode() writes.
inline constexpr std::size_t max_encoded_length = 4;

// Writes the UTF-8 form of `scalar`, which must be a Unicode scalar value, to
// `out` and returns the number of bytes written (1 to 4).
constexpr std::size_t encode(char32_t scalar, char* out) noexcept {
  const auto byte = [](char32_t bits) { return static_cast<char>(static_cast<unsigned char>(bits)); };
  if (scalar < 0x80) {
    out[0] = byte(scalar);
    return 1;
  }
  if (scalar < 0x800) {
    out[0] = byte(0xC0 | (scalar >> 6));
    out[1] = byte(0x80 | (scalar & 0x3F));
    return 2;
  }
  if (scalar < 0x10000) {
    out[0] = byte(0xE0 | (scalar >> 12));
    out[1] = byte(0x80 | ((scalar >> 6) & 0x3F));
    out[2] = byte(0x80 | (scalar & 0x3F));
    return 3;
  }
  out[0] = byte(0xF0 | (scalar >> 18));
  out[1] = byte(0x80 | ((scalar >> 12) & 0x3F));
  out[2] = byte(0x80 | ((scalar >> 6) & 0x3F));
  out[3] = byte(0x80 | (scalar & 0x3F));
  return 4;
}

}  // namespace utf8
