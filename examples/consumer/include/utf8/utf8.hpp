// Counting the code points of UTF-8 text.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace utf8 {

// The number of code points in `text`, or nothing when it is not well-formed
// UTF-8 (a truncated or overlong sequence, a stray continuation byte, a
// surrogate or a value past U+10FFFF).
std::optional<std::size_t> count_code_points(std::string_view text);

}  // namespace utf8
