// White space outside ASCII, and runs of white space read 32 bytes at a time.
//
// A body of white space alone is read to its end, so the cost of such a body
// is the scan of its runs. Where GCC's and Clang's vector types are there, a
// block is classified at once; on x86-64 with AVX2 by table lookups, chosen
// at the first call.
#pragma once

#include <cstddef>

namespace app {

// The characters with the White_Space property outside ASCII; those in ASCII
// are 09..0D and 20.
inline constexpr char32_t non_ascii_white_space[] = {0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
                                                     0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                                                     0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

}  // namespace app

#if defined(__GNUC__) || defined(__clang__)
#define APP_WHITE_SPACE_BLOCKS 1

namespace app::white_space_blocks {

// The bytes a block holds.
inline constexpr std::size_t block = 32;

// Past the white space from `at`, a character boundary, in whole blocks of
// `bytes`, which holds `size`: stops at a character boundary, never past the
// first character that is not white space and less than a block and two bytes
// before it, or where fewer than a block and two bytes are left.
std::size_t skip(const char* bytes, std::size_t at, std::size_t size) noexcept;

// The same by vector compares alone: what skip() does where AVX2 is not
// there, apart so that tests on a machine with AVX2 check it too.
std::size_t skip_by_compares(const char* bytes, std::size_t at, std::size_t size) noexcept;

}  // namespace app::white_space_blocks

#endif
