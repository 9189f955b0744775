// Each byte of a block is ASCII white space, or belongs to a character of two
// or three bytes that a lead byte in the block (or the block before) begins
// and the bytes after it complete as white space: views of the block one and
// two bytes on are compared with the forms' bytes. No two such characters
// overlap, since lead bytes, continuation bytes and ASCII differ, so the run
// goes on while every byte of a block is covered.
//
// The scan is one function without helpers: a vector passed to or returned
// from a function built without AVX, called from the scan's AVX2 build,
// would change the ABI.
#include "white_space_blocks.hpp"

#ifdef APP_WHITE_SPACE_BLOCKS

#include <cstdint>
#include <cstring>
#include <utility>

namespace app::white_space_blocks {
namespace {

using Bytes [[gnu::vector_size(block)]] = unsigned char;
using Mask = decltype(std::declval<Bytes>() == std::declval<Bytes>());  // each byte all ones or zero

// Every byte of the mask at `mask` set.
bool all_set(const Mask& mask) noexcept {
  std::uint64_t words[block / sizeof(std::uint64_t)];
  std::memcpy(words, &mask, sizeof words);
  return (words[0] & words[1] & words[2] & words[3]) == ~std::uint64_t{0};
}

}  // namespace

#ifdef __x86_64__
[[gnu::target_clones("avx2", "default")]]
#endif
std::size_t
skip(const char* bytes, std::size_t at, std::size_t size) noexcept {
  Bytes first;
  Bytes second;
  Bytes third;
  // Blocks of ASCII white space alone, four at a time.
  for (; size - at >= 4 * block; at += 4 * block) {
    Mask ascii = ~Mask{};
    for (std::size_t i = 0; i < 4; ++i) {
      std::memcpy(&first, bytes + at + i * block, block);
      ascii &= (first == 0x20) | (static_cast<Bytes>(first - 0x09) <= 0x0D - 0x09);
    }
    if (!all_set(ascii)) break;
  }
  // Where the characters of two and three bytes begin in the block before:
  // they may reach into this one.
  Mask two_before{};
  Mask three_before{};
  for (; size - at >= block + 2; at += block) {
    std::memcpy(&first, bytes + at, block);
    std::memcpy(&second, bytes + at + 1, block);
    std::memcpy(&third, bytes + at + 2, block);
    const Mask ascii = (first == 0x20) | (static_cast<Bytes>(first - 0x09) <= 0x0D - 0x09);
    // C2 85, C2 A0; E1 9A 80, E2 80 80..8A, E2 80 A8, E2 80 A9, E2 80 AF, E2 81 9F, E3 80 80.
    const Mask two = (first == 0xC2) & ((second == 0x85) | (second == 0xA0));
    const Mask second_80 = second == 0x80;
    const Mask after_e2_80 = (static_cast<Bytes>(third - 0x80) <= 0x8A - 0x80) |
                             (static_cast<Bytes>(third | 1) == 0xA9) | (third == 0xAF);
    const Mask three = ((((first == 0xE1) & (second == 0x9A)) | ((first == 0xE3) & second_80)) & (third == 0x80)) |
                       ((first == 0xE2) & ((second_80 & after_e2_80) | ((second == 0x81) & (third == 0x9F))));
    // The leads moved one byte on and two, the block before's last ones moved in.
    const Mask one_on = __builtin_shufflevector(two_before | three_before, two | three,                          //
                                                31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,  //
                                                47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62);
    const Mask two_on = __builtin_shufflevector(three_before, three,                                             //
                                                30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,  //
                                                46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61);
    if (!all_set(ascii | two | three | one_on | two_on)) break;
    two_before = two;
    three_before = three;
  }
  // A character that reaches into the block at `at` begins one or two bytes back.
  if (three_before[block - 2] != 0) return at - 2;
  if (three_before[block - 1] != 0 || two_before[block - 1] != 0) return at - 1;
  return at;
}

}  // namespace app::white_space_blocks

#endif
