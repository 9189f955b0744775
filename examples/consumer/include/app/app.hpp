// Laying out text in columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// How many columns `text` takes: one per code point, or one per byte when it
// is not well-formed UTF-8.
std::size_t display_width(std::string_view text);

// `text` followed by the spaces that make it `width` columns wide; text as
// wide or wider comes back as it is.
std::string pad_right(std::string_view text, std::size_t width);

}  // namespace app
