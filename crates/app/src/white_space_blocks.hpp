// Runs of white space, 32 bytes at a time.
//
// A body of white space alone is read to its end, so the cost of such a body
// is this scan. Where GCC's and Clang's vector types are there, a block is
// classified at once by vector compares; on x86-64 the scan is built twice,
// for AVX2 and for the baseline, and the loader picks one.
#pragma once

#include <cstddef>

#if defined(__GNUC__) || defined(__clang__)
#define APP_WHITE_SPACE_BLOCKS 1

namespace app::white_space_blocks {

// The bytes a block holds.
inline constexpr std::size_t block = 32;

// Past the white space from `at`, a character boundary, in whole blocks of
// `bytes`, which holds `size`: stops at the start of the character that
// overlaps the first block not all white space, or where fewer than a block
// and two bytes are left.
std::size_t skip(const char* bytes, std::size_t at, std::size_t size) noexcept;

}  // namespace app::white_space_blocks

#endif
