// Each byte of a block is ASCII white space, or belongs to a character of two
// or three bytes that a lead byte in the block (or the block before) begins
// and the bytes after it complete as white space: the block and its views one
// and two bytes on are classified byte by byte. No two such characters
// overlap, since lead bytes, continuation bytes and ASCII differ, so the run
// goes on while every byte of a block is covered.
//
// Two builds of that: by compares of GCC's and Clang's vector types of 16
// bytes, which any of their targets has, and on x86-64 with AVX2 by lookups
// of each byte's two halves in tables of 16, 32 bytes at a time. The AVX2
// scan is one function without helpers that take or give vectors: such a
// helper, built without AVX, would change the ABI.
//
// The AVX2 block is some 27 vector instructions, 9 of them shifts and lookups
// that only two of Zen 3's four vector pipes take: about 3.8 times a block of
// ASCII white space. A check of each byte against what the two before it
// expect would need more kinds of byte than a lookup's eight bits tell apart.
#include "white_space_blocks.hpp"

#ifdef APP_WHITE_SPACE_BLOCKS

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include <utf8/utf8.hpp>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace app::white_space_blocks {
namespace {

// ---- By compares ----

// Sixteen bytes at a time, the width of a vector on any target with vectors.
constexpr std::size_t lanes = 16;
using Bytes [[gnu::vector_size(lanes)]] = unsigned char;
using Mask = decltype(std::declval<Bytes>() == std::declval<Bytes>());  // each byte all ones or zero

// Every byte of the mask at `mask` set.
bool all_set(const Mask& mask) noexcept {
  std::uint64_t words[lanes / sizeof(std::uint64_t)];
  std::memcpy(words, &mask, sizeof words);
  return (words[0] & words[1]) == ~std::uint64_t{0};
}

// `mask` moved `by` bytes on, the last bytes of `before` moved in: by shifts
// of its two words, which every target with vectors has.
template <unsigned by>
Mask moved_on(Mask before, Mask mask) noexcept {
  using Words [[gnu::vector_size(lanes)]] = std::uint64_t;
  const auto words = std::bit_cast<Words>(mask);
  const auto before_words = std::bit_cast<Words>(before);
  const Words lower = {before_words[1], words[0]};  // the word below each
  if constexpr (std::endian::native == std::endian::little) {
    return std::bit_cast<Mask>((words << (8 * by)) | (lower >> (64 - 8 * by)));
  } else {
    return std::bit_cast<Mask>((words >> (8 * by)) | (lower << (64 - 8 * by)));
  }
}

std::size_t scan_by_compares(const char* bytes, std::size_t at, std::size_t size) noexcept {
  Bytes first;
  Bytes second;
  Bytes third;
  // ASCII white space alone, four vectors at a time.
  for (; size - at >= 4 * lanes; at += 4 * lanes) {
    Mask ascii = ~Mask{};
    for (std::size_t i = 0; i < 4; ++i) {
      std::memcpy(&first, bytes + at + i * lanes, lanes);
      ascii &= (first == 0x20) | (static_cast<Bytes>(first - 0x09) <= 0x0D - 0x09);
    }
    if (!all_set(ascii)) break;
  }
  // Where the characters of two and three bytes begin in the vector before:
  // they may reach into this one.
  Mask two_before{};
  Mask three_before{};
  for (; size - at >= lanes + 2; at += lanes) {
    std::memcpy(&first, bytes + at, lanes);
    std::memcpy(&second, bytes + at + 1, lanes);
    std::memcpy(&third, bytes + at + 2, lanes);
    const Mask ascii = (first == 0x20) | (static_cast<Bytes>(first - 0x09) <= 0x0D - 0x09);
    // C2 85, C2 A0; E1 9A 80, E2 80 80..8A, E2 80 A8, E2 80 A9, E2 80 AF, E2 81 9F, E3 80 80.
    const Mask two = (first == 0xC2) & ((second == 0x85) | (second == 0xA0));
    const Mask second_80 = second == 0x80;
    const Mask after_e2_80 = (static_cast<Bytes>(third - 0x80) <= 0x8A - 0x80) |
                             (static_cast<Bytes>(third | 1) == 0xA9) | (third == 0xAF);
    const Mask three = ((((first == 0xE1) & (second == 0x9A)) | ((first == 0xE3) & second_80)) & (third == 0x80)) |
                       ((first == 0xE2) & ((second_80 & after_e2_80) | ((second == 0x81) & (third == 0x9F))));
    const Mask one_on = moved_on<1>(two_before | three_before, two | three);
    const Mask two_on = moved_on<2>(three_before, three);
    if (!all_set(ascii | two | three | one_on | two_on)) break;
    two_before = two;
    three_before = three;
  }
  // A character that reaches into the vector at `at` begins one or two bytes back.
  if (three_before[lanes - 2] != 0) return at - 2;
  if (three_before[lanes - 1] != 0 || two_before[lanes - 1] != 0) return at - 1;
  return at;
}

#ifdef __x86_64__

// ---- By table lookups ----

// A class of a byte is a set of these bits, each standing for the forms that
// a byte can begin, or be the second or the third byte of: a form starts at
// a byte where the classes of it as a first byte, of the next as a second and
// of the one after as a third share a bit. A form of one or two bytes takes
// any byte after it.
enum Forms : unsigned char {
  e2_80_low = 1,   // E2 80 80..8A
  e2_80_high = 2,  // E2 80 A8, E2 80 A9, E2 80 AF
  e2_81 = 4,       // E2 81 9F
  e1_9a = 8,       // E1 9A 80
  e3_80 = 16,      // E3 80 80
  c2_85 = 32,      // C2 85
  c2_a0 = 64,      // C2 A0
  control = 128,   // 09..0D
  two_bytes = c2_85 | c2_a0,
  three_bytes = e2_80_low | e2_80_high | e2_81 | e1_9a | e3_80,
};
// A class's value tells its length (see the scan): three's bits lowest, then two's, then control's, the sign.
static_assert(three_bytes < c2_85 && (two_bytes | three_bytes) < control && control == 0x80);

// A class is the lookup of a byte's high half in one table and of its low
// half in another, the two ANDed.
struct Tables {
  std::array<unsigned char, 16> high{};
  std::array<unsigned char, 16> low{};
  constexpr unsigned operator()(unsigned char byte) const noexcept { return high[byte >> 4] & low[byte & 15]; }
};

constexpr Tables first_tables = [] {
  Tables t;
  t.high[0x0] = control;
  t.high[0xC] = two_bytes;
  t.high[0xE] = three_bytes;
  t.low[0x1] = e1_9a;
  t.low[0x2] = e2_80_low | e2_80_high | e2_81 | two_bytes;
  t.low[0x3] = e3_80;
  for (std::size_t i = 0x9; i <= 0xD; ++i) t.low[i] = control;
  return t;
}();

constexpr Tables second_tables = [] {
  Tables t;
  t.high.fill(control);
  t.low.fill(control);
  t.high[0x8] |= e2_80_low | e2_80_high | e2_81 | e3_80 | c2_85;
  t.high[0x9] |= e1_9a;
  t.high[0xA] |= c2_a0;
  t.low[0x0] |= e2_80_low | e2_80_high | e3_80 | c2_a0;
  t.low[0x1] |= e2_81;
  t.low[0x5] |= c2_85;
  t.low[0xA] |= e1_9a;
  return t;
}();

constexpr Tables third_tables = [] {
  Tables t;
  t.high.fill(control | two_bytes);
  t.low.fill(control | two_bytes);
  t.high[0x8] |= e2_80_low | e1_9a | e3_80;
  t.high[0x9] |= e2_81;
  t.high[0xA] |= e2_80_high;
  t.low[0x0] |= e1_9a | e3_80;
  for (std::size_t i = 0x0; i <= 0xA; ++i) t.low[i] |= e2_80_low;
  t.low[0x8] |= e2_80_high;
  t.low[0x9] |= e2_80_high;
  t.low[0xF] |= e2_80_high | e2_81;
  return t;
}();

constexpr unsigned starts(unsigned char first, unsigned char second, unsigned char third) noexcept {
  return first_tables(first) & second_tables(second) & third_tables(third);
}

// The tables against the encoded forms: each form starts with its length,
// and nothing a byte above 7F away from a form does, nor an ASCII byte but
// 09..0D.
constexpr bool tables_match_forms() {
  // The length of the white space outside ASCII that the bytes begin, or 0.
  const auto form_length = [](unsigned b0, unsigned b1, unsigned b2) -> unsigned {
    const auto continues = [](unsigned b) { return (b & 0xC0) == 0x80; };
    char32_t scalar = 0;
    unsigned length = 0;
    if ((b0 & 0xE0) == 0xC0 && continues(b1)) {
      scalar = (b0 & 0x1F) << 6 | (b1 & 0x3F);
      length = scalar >= 0x80 ? 2 : 0;
    } else if ((b0 & 0xF0) == 0xE0 && continues(b1) && continues(b2)) {
      scalar = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
      length = scalar >= 0x800 ? 3 : 0;
    }
    for (const char32_t c : non_ascii_white_space) {
      if (length != 0 && c == scalar) return length;
    }
    return 0;
  };
  const auto length_of = [](unsigned bits) -> unsigned {
    return (bits & three_bytes) != 0 ? 3 : (bits & two_bytes) != 0 ? 2 : 0;
  };
  for (const char32_t c : non_ascii_white_space) {
    char encoded[utf8::max_encoded_length] = {};
    utf8::encode(c, encoded);
    for (std::size_t j = 0; j < 3; ++j) {
      for (unsigned value = 0x80; value < 0x100; ++value) {  // lead and continuation bytes
        unsigned b[3] = {static_cast<unsigned char>(encoded[0]), static_cast<unsigned char>(encoded[1]),
                         static_cast<unsigned char>(encoded[2])};
        b[j] = value;
        const auto bits = starts(static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]),
                                 static_cast<unsigned char>(b[2]));
        if (length_of(bits) != form_length(b[0], b[1], b[2])) return false;
      }
    }
  }
  for (unsigned value = 0; value < 0x80; ++value) {
    const bool is_control = value >= 0x09 && value <= 0x0D;
    if (((starts(static_cast<unsigned char>(value), 'x', 'x') & control) != 0) != is_control) return false;
  }
  return true;
}
static_assert(tables_match_forms());

[[gnu::target("avx2")]] std::size_t skip_by_tables(const char* bytes, std::size_t at, std::size_t size) noexcept {
  __m128i half;
  std::memcpy(&half, first_tables.high.data(), sizeof half);
  const __m256i first_high = _mm256_broadcastsi128_si256(half);
  std::memcpy(&half, first_tables.low.data(), sizeof half);
  const __m256i first_low = _mm256_broadcastsi128_si256(half);
  std::memcpy(&half, second_tables.high.data(), sizeof half);
  const __m256i second_high = _mm256_broadcastsi128_si256(half);
  std::memcpy(&half, second_tables.low.data(), sizeof half);
  const __m256i second_low = _mm256_broadcastsi128_si256(half);
  std::memcpy(&half, third_tables.high.data(), sizeof half);
  const __m256i third_high = _mm256_broadcastsi128_si256(half);
  std::memcpy(&half, third_tables.low.data(), sizeof half);
  const __m256i third_low = _mm256_broadcastsi128_si256(half);
  const __m256i low_half = _mm256_set1_epi8(0x0F);
  const __m256i above_three = _mm256_set1_epi8(three_bytes);
  const __m256i space = _mm256_set1_epi8(0x20);
  // ASCII white space alone, four blocks at a time: a byte is 20, or at most 4 past 09.
  const __m256i tab = _mm256_set1_epi8(0x09);
  const __m256i four = _mm256_set1_epi8(0x0D - 0x09);
  for (; size - at >= 4 * block; at += 4 * block) {
    __m256i ascii = _mm256_set1_epi8(-1);
    for (std::size_t i = 0; i < 4; ++i) {
      __m256i v;
      std::memcpy(&v, bytes + at + i * block, sizeof v);
      const __m256i past_tab = _mm256_sub_epi8(v, tab);
      ascii = _mm256_and_si256(ascii, _mm256_or_si256(_mm256_cmpeq_epi8(v, space),
                                                      _mm256_cmpeq_epi8(_mm256_min_epu8(past_tab, four), past_tab)));
    }
    if (_mm256_movemask_epi8(ascii) != -1) break;
  }
  std::uint64_t reaching = 0;  // the bytes of this block that characters begun in the block before cover
  for (; size - at >= block + 2; at += block) {
    __m256i first;
    __m256i second;
    __m256i third;
    std::memcpy(&first, bytes + at, sizeof first);
    std::memcpy(&second, bytes + at + 1, sizeof second);
    std::memcpy(&third, bytes + at + 2, sizeof third);
    // A space is a start of one byte as control's bit is, by all bits set:
    // neither above zero nor above three's bits, so one movemask takes both.
    const __m256i starts = _mm256_or_si256(
        _mm256_cmpeq_epi8(first, space),
        _mm256_and_si256(
            _mm256_and_si256(
                _mm256_and_si256(_mm256_shuffle_epi8(first_high,
                                                     _mm256_and_si256(_mm256_srli_epi16(first, 4), low_half)),
                                 _mm256_shuffle_epi8(first_low, _mm256_and_si256(first, low_half))),
                _mm256_and_si256(_mm256_shuffle_epi8(second_high,
                                                     _mm256_and_si256(_mm256_srli_epi16(second, 4), low_half)),
                                 _mm256_shuffle_epi8(second_low, _mm256_and_si256(second, low_half)))),
            _mm256_and_si256(_mm256_shuffle_epi8(third_high, _mm256_and_si256(_mm256_srli_epi16(third, 4), low_half)),
                             _mm256_shuffle_epi8(third_low, _mm256_and_si256(third, low_half)))));
    // Bit i of each: a character of that length starts at byte i. A byte's
    // class holds bits of one length, so its value tells the length:
    // control's bit is the sign, those of two bytes are above those of three.
    const std::uint64_t one = static_cast<std::uint32_t>(_mm256_movemask_epi8(starts));
    const std::uint64_t longer = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpgt_epi8(starts, _mm256_setzero_si256())));
    const std::uint64_t two = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(starts, above_three)));
    const std::uint64_t three = longer & ~two;
    const std::uint64_t covered = reaching | one | longer | longer << 1 | three << 2;
    const auto in_block = static_cast<std::uint32_t>(covered);
    if (in_block != ~std::uint32_t{0}) return at + static_cast<std::size_t>(std::countr_one(in_block));
    reaching = covered >> block;
  }
  return at + static_cast<std::size_t>(std::popcount(reaching));
}

#endif

}  // namespace

std::size_t skip(const char* bytes, std::size_t at, std::size_t size) noexcept {
#ifdef __x86_64__
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return skip_by_tables(bytes, at, size);
#endif
  return scan_by_compares(bytes, at, size);
}

std::size_t skip_by_compares(const char* bytes, std::size_t at, std::size_t size) noexcept {
  return scan_by_compares(bytes, at, size);
}

}  // namespace app::white_space_blocks

#endif
