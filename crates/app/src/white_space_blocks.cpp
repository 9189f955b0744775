// Runs of white space a block at a time, two ways.
//
// By compares of GCC's and Clang's vector types of 16 bytes, which any of
// their targets has: each byte of a block is ASCII white space, or belongs to
// a character of two or three bytes that a lead byte in the block (or the
// block before) begins and the bytes after it complete as white space, so the
// block and its views one and two bytes on are classified byte by byte. No
// two such characters overlap, since lead bytes, continuation bytes and ASCII
// differ, so the run goes on while every byte of a block is covered.
//
// On x86-64 with AVX2, as a reader of UTF-8 would: each byte is checked
// against what the two bytes before it leave open. Two lookups classify each
// byte once, as what it is and as what it leaves open, and the second is
// shifted one and two bytes on; a character a taken block leaves open at its
// end is cut off where the scan stops. The scan is one function without
// helpers that take or give vectors: such a helper, built without AVX, would
// change the ABI.
//
// A block so is some 17 vector instructions, 8 of them shuffles, which only
// two of Zen 3's four vector pipes take, two blocks sharing a test: about 2.6
// times a block of ASCII white space. Each byte's two classes are lookups of
// indexes, sums of lookups of its two halves: no lookup of the halves alone,
// ANDed, tells the bytes apart finely enough.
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

// Each byte is checked against what the two bytes before it leave open: a
// set of these bits, of which the byte must be one. A byte's bits as a member
// and the bits it leaves open are each a lookup of an index, the sum of
// lookups of its two halves; an index with its top bit set looks up zero.
enum Open : unsigned char {
  no_character = 1,  // ASCII white space or a lead byte may start here
  after_c2 = 2,      // 85, A0
  after_e1 = 4,      // 9A
  after_e2 = 8,      // 80, 81; after E3 as well, whose 81 leaves nothing open
  after_e1_9a = 16,  // 80; after E3 80 as well
  after_e2_80 = 32,  // 80..8A, A8, A9, AF
  after_e2_81 = 64,  // 9F
  // A lead of three bytes: what it leaves open holds the thirds it takes too,
  // and its value is above `not_thirds`.
  three_lead = 128,
};
// The thirds a second byte leaves open count only where a lead of three bytes
// is two back: the byte two back leaves the larger of its bits and these open.
constexpr unsigned not_thirds = 0xFF & ~unsigned{after_e1_9a | after_e2_80 | after_e2_81};

// The bits of `byte` as a member of what is open, and those it leaves open;
// zero for a byte no white space holds.
constexpr unsigned member_of(unsigned char byte) noexcept {
  const bool ascii_white_space = byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
  if (ascii_white_space || byte == 0xC2 || (byte >= 0xE1 && byte <= 0xE3)) return no_character;
  switch (byte) {
    case 0x80: return after_e2 | after_e1_9a | after_e2_80;
    case 0x81: return after_e2 | after_e2_80;
    case 0x85: return after_c2 | after_e2_80;
    case 0x9A: return after_e1;
    case 0x9F: return after_e2_81;
    case 0xA0: return after_c2;
    default: break;
  }
  const bool e2_80_third = (byte >= 0x82 && byte <= 0x8A) || byte == 0xA8 || byte == 0xA9 || byte == 0xAF;
  return e2_80_third ? after_e2_80 : 0;
}

constexpr unsigned opened_by(unsigned char byte) noexcept {
  switch (byte) {
    case 0xC2: return after_c2;
    case 0xE1: return three_lead | after_e1 | after_e1_9a;
    case 0xE2: return three_lead | after_e2 | after_e2_80 | after_e2_81;
    case 0xE3: return three_lead | after_e2 | after_e1_9a;
    case 0x80: return no_character | after_e1_9a | after_e2_80;
    case 0x81: return no_character | after_e2_81;
    case 0x9A: return after_e1_9a;
    default: return member_of(byte) != 0 ? no_character : 0;
  }
}

// Sums of lookups of a byte's halves, the high half's shared: the index of
// its bits as a member, which sets the top bit of every byte no white space
// holds, and that of the bits it leaves open, which need only tell apart the
// bytes white space holds.
struct Halves {
  std::array<unsigned char, 16> high;
  std::array<unsigned char, 16> member_low;
  std::array<unsigned char, 16> open_low;
  constexpr unsigned member_index(unsigned char byte) const noexcept {
    return (high[byte >> 4] + member_low[byte & 15]) & 0xFF;
  }
  constexpr unsigned open_index(unsigned char byte) const noexcept {
    return (high[byte >> 4] + open_low[byte & 15]) & 0xFF;
  }
};
constexpr Halves halves = {
    {0x1e, 0x50, 0x65, 0x55, 0x49, 0x57, 0x47, 0x44, 0xb3, 0x17, 0xa6, 0x50, 0x6e, 0x47, 0x7f, 0x3c},
    {0xa6, 0xaf, 0xa0, 0x90, 0x80, 0x77, 0x80, 0x80, 0x7d, 0x5d, 0x50, 0x41, 0x51, 0x41, 0x46, 0x5a},
    {0xc0, 0xac, 0xc3, 0xc5, 0xc2, 0xad, 0x93, 0xaa, 0xb4, 0x5a, 0x52, 0x5e, 0x2e, 0x2c, 0x90, 0x61},
};

using Table = std::array<unsigned char, 16>;

// A shuffle's lookup: zero where the index's top bit is set.
constexpr unsigned look_up(const Table& table, unsigned index) noexcept {
  return (index & 0x80) != 0 ? 0 : table[index & 15];
}

// The table that `bits` of each byte fill at its index by `halves`; all ones
// where two bytes of other bits meet, which tables_are_consistent() rejects.
constexpr Table table_of(unsigned (Halves::*index_of)(unsigned char) const noexcept,
                         unsigned (*bits)(unsigned char) noexcept) {
  Table table{};
  std::array<bool, 16> filled{};
  for (unsigned value = 0; value < 0x100; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    const unsigned index = (halves.*index_of)(byte);
    if (member_of(byte) == 0 || (index & 0x80) != 0) continue;
    if (filled[index & 15] && table[index & 15] != bits(byte)) table[index & 15] = 0xFF;
    if (!filled[index & 15]) table[index & 15] = static_cast<unsigned char>(bits(byte));
    filled[index & 15] = true;
  }
  return table;
}
constexpr Table member_table = table_of(&Halves::member_index, member_of);
constexpr Table open_table = table_of(&Halves::open_index, opened_by);

constexpr unsigned members(unsigned char byte) noexcept { return look_up(member_table, halves.member_index(byte)); }
constexpr unsigned opens(unsigned char byte) noexcept { return look_up(open_table, halves.open_index(byte)); }

// Every byte looks up its own bits, and a byte no white space holds none.
constexpr bool tables_are_consistent() {
  for (unsigned value = 0; value < 0x100; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    if (members(byte) != member_of(byte)) return false;
    if (member_of(byte) != 0 && opens(byte) != opened_by(byte)) return false;
  }
  return true;
}
static_assert(tables_are_consistent());

// Whether the scan takes `byte` after `two_back` and `one_back`.
constexpr bool takes(unsigned char two_back, unsigned char one_back, unsigned char byte) noexcept {
  return (members(byte) & opens(one_back) & (opens(two_back) > not_thirds ? opens(two_back) : not_thirds)) != 0;
}

// How far back from a block's end, after `two_back` and `one_back`, the
// character open there starts: the scan stops there.
constexpr unsigned open_length(unsigned char two_back, unsigned char one_back) noexcept {
  return two_back >= 0xE0 ? 2 : one_back >= 0xC0 ? 1 : 0;
}

// ---- The proof of the tables against the encoded forms ----

struct Form {
  unsigned length;
  std::array<unsigned char, 3> bytes;
};
constexpr auto forms = [] {
  std::array<Form, std::size(non_ascii_white_space)> f{};
  for (std::size_t i = 0; i < f.size(); ++i) {
    char encoded[utf8::max_encoded_length] = {};
    f[i].length = static_cast<unsigned>(utf8::encode(non_ascii_white_space[i], encoded));
    for (std::size_t j = 0; j < 3; ++j) f[i].bytes[j] = static_cast<unsigned char>(encoded[j]);
  }
  return f;
}();

// Where a reading of white space stands: between characters (0), within a
// form (the count of its bytes read, and those bytes), or past a byte that
// is none of these (`astray`).
constexpr std::uint32_t astray = ~std::uint32_t{0};

constexpr std::uint32_t read(std::uint32_t state, unsigned char byte) noexcept {
  if (state == astray) return astray;
  const unsigned length = state >> 16;
  if (length == 0 && (byte == 0x20 || (byte >= 0x09 && byte <= 0x0D))) return 0;
  std::array<unsigned char, 3> pending = {static_cast<unsigned char>(state >> 8), static_cast<unsigned char>(state), 0};
  pending[length] = byte;
  bool within = false;
  for (const Form& form : forms) {
    bool match = form.length > length;
    for (unsigned j = 0; match && j <= length; ++j) match = form.bytes[j] == pending[j];
    if (!match) continue;
    if (form.length == length + 1) return 0;
    within = true;
  }
  if (!within) return astray;
  return (length + 1) << 16 | unsigned{pending[0]} << 8 | pending[1];
}

// One byte of each kind that the scan and the reading tell apart: by its
// lookups, how long a character it may start, and the places it has in the
// forms.
struct Kinds {
  std::array<unsigned char, 256> bytes{};
  std::size_t count = 0;
};
constexpr Kinds kinds = [] {
  const auto signature = [](unsigned char byte) {
    std::uint64_t places = byte == 0x20 || (byte >= 0x09 && byte <= 0x0D) ? 1 : 0;
    for (std::size_t i = 0; i < forms.size(); ++i) {
      for (std::size_t j = 0; j < forms[i].length; ++j) {
        if (forms[i].bytes[j] == byte) places |= std::uint64_t{1} << (1 + 3 * i + j);
      }
    }
    return places;
  };
  Kinds k;
  for (unsigned value = 0; value < 0x100; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    bool seen = false;
    for (std::size_t i = 0; i < k.count && !seen; ++i) {
      const unsigned char other = k.bytes[i];
      seen = members(other) == members(byte) && opens(other) == opens(byte) && signature(other) == signature(byte) &&
             open_length(other, 0) == open_length(byte, 0) && open_length(0, other) == open_length(0, byte);
    }
    if (!seen) k.bytes[k.count++] = byte;
  }
  return k;
}();

// Every run of bytes that the scan takes, from a boundary between
// characters: where it stops at the end of a block there, the character open
// is cut off, is white space read to a boundary between characters. Searched
// over the last two bytes taken and where the reading stands at each of the
// last three places.
constexpr bool scan_stops_between_characters() {
  struct Reached {
    unsigned char two_back;
    unsigned char one_back;
    std::array<std::uint32_t, 3> states;  // two back, one back, at the end
  };
  std::array<Reached, 256> reached{};
  std::size_t count = 1;
  reached[0] = {' ', ' ', {0, 0, 0}};
  for (std::size_t i = 0; i < count; ++i) {
    const Reached r = reached[i];
    if (r.states[2 - open_length(r.two_back, r.one_back)] != 0) return false;
    for (std::size_t k = 0; k < kinds.count; ++k) {
      const unsigned char byte = kinds.bytes[k];
      if (!takes(r.two_back, r.one_back, byte)) continue;
      const Reached next = {r.one_back, byte, {r.states[1], r.states[2], read(r.states[2], byte)}};
      bool known = false;
      for (std::size_t j = 0; j < count && !known; ++j) {
        known = reached[j].two_back == next.two_back && reached[j].one_back == next.one_back &&
                reached[j].states == next.states;
      }
      if (known) continue;
      if (count == reached.size()) return false;
      reached[count++] = next;
    }
  }
  return true;
}
static_assert(scan_stops_between_characters());

// And every character of white space is taken, after white space of either
// kind.
constexpr bool scan_takes_every_form() {
  constexpr unsigned char space = ' ';
  constexpr unsigned char c2 = 0xC2;
  constexpr unsigned char a0 = 0xA0;
  const std::array<std::array<unsigned char, 2>, 2> befores = {{{space, space}, {c2, a0}}};
  for (const auto& before : befores) {
    for (const Form& form : forms) {
      unsigned char two_back = before[0];
      unsigned char one_back = before[1];
      for (unsigned j = 0; j < form.length; ++j) {
        if (!takes(two_back, one_back, form.bytes[j])) return false;
        two_back = one_back;
        one_back = form.bytes[j];
      }
    }
    for (const unsigned value : {0x09U, 0x0AU, 0x0BU, 0x0CU, 0x0DU, 0x20U}) {
      const auto c = static_cast<unsigned char>(value);
      if (!takes(before[0], before[1], c)) return false;
    }
  }
  return true;
}
static_assert(scan_takes_every_form());

// Back to the start of the character open at `at`, the end of a block the
// scan took, when the scan started at `start`, a boundary between characters.
std::size_t character_start(const char* bytes, std::size_t start, std::size_t at) noexcept {
  if (at == start) return at;
  return at - open_length(static_cast<unsigned char>(bytes[at - 2]), static_cast<unsigned char>(bytes[at - 1]));
}

[[gnu::target("avx2")]] std::size_t skip_by_tables(const char* bytes, std::size_t at, std::size_t size) noexcept {
  __m128i half;
  std::memcpy(&half, halves.high.data(), sizeof half);
  const __m256i high_half = _mm256_broadcastsi128_si256(half);
  std::memcpy(&half, halves.member_low.data(), sizeof half);
  const __m256i member_low = _mm256_broadcastsi128_si256(half);
  std::memcpy(&half, halves.open_low.data(), sizeof half);
  const __m256i open_low = _mm256_broadcastsi128_si256(half);
  std::memcpy(&half, member_table.data(), sizeof half);
  const __m256i member_bits = _mm256_broadcastsi128_si256(half);
  std::memcpy(&half, open_table.data(), sizeof half);
  const __m256i open_bits = _mm256_broadcastsi128_si256(half);
  const __m256i low_half = _mm256_set1_epi8(0x0F);
  const __m256i thirds_dropped = _mm256_set1_epi8(static_cast<char>(not_thirds));
  const __m256i zero = _mm256_setzero_si256();
  // A shift by a multiply: Zen 3 multiplies on other pipes than it shifts and shuffles on.
  const __m256i sixteenth = _mm256_set1_epi16(0x1000);
  const std::size_t start = at;
  // ASCII white space alone, four blocks at a time: a byte is 20, or at most 4 past 09.
  const __m256i space = _mm256_set1_epi8(0x20);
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
  // What the bytes of the block before leave open; before the first, as after white space.
  __m256i opened_before = _mm256_set1_epi8(static_cast<char>(opens(' ')));
  // Two blocks at a time, then a last one alone: a block is taken where every
  // byte shares a bit with what the bytes one and two back leave open.
  for (std::size_t blocks = 2; blocks != 0; --blocks) {
    for (; size - at >= blocks * block; at += blocks * block) {
      __m256i shared[2];
#pragma GCC unroll 2
      for (std::size_t i = 0; i < 2; ++i) {
        __m256i v;
        std::memcpy(&v, bytes + at + (blocks == 2 ? i : 0) * block, sizeof v);
        const __m256i high = _mm256_shuffle_epi8(high_half,
                                                 _mm256_and_si256(_mm256_mulhi_epu16(v, sixteenth), low_half));
        const __m256i low = _mm256_and_si256(v, low_half);
        const __m256i member = _mm256_shuffle_epi8(member_bits,
                                                   _mm256_add_epi8(high, _mm256_shuffle_epi8(member_low, low)));
        const __m256i opened = _mm256_shuffle_epi8(open_bits,
                                                   _mm256_add_epi8(high, _mm256_shuffle_epi8(open_low, low)));
        // Each byte's view of the one and the two bytes before it.
        const __m256i across = _mm256_permute2x128_si256(opened_before, opened, 0x21);
        const __m256i one_back = _mm256_alignr_epi8(opened, across, 15);
        const __m256i two_back = _mm256_alignr_epi8(opened, across, 14);
        shared[i] = _mm256_and_si256(member, _mm256_and_si256(one_back, _mm256_max_epu8(two_back, thirds_dropped)));
        opened_before = opened;
        if (blocks == 1) break;
      }
      const __m256i least = blocks == 2 ? _mm256_min_epu8(shared[0], shared[1]) : shared[0];
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(least, zero)) != 0) {
        if (blocks == 2 && _mm256_movemask_epi8(_mm256_cmpeq_epi8(shared[0], zero)) == 0) at += block;
        return character_start(bytes, start, at);
      }
    }
  }
  return character_start(bytes, start, at);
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
