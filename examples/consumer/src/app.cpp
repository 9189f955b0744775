/*
 * Pads text with trailing spaces, measuring it in code points, or in bytes when it is not
 * well-formed UTF-8.
 */
#include "app/app.hpp"

#include "utf8/utf8.hpp"

namespace app {

std::size_t display_width(std::string_view text) { return utf8::count_code_points(text).value_or(text.size()); }

std::string pad_right(std::string_view text, std::size_t width) {
  std::string padded(text);
  const std::size_t used = display_width(text);
  if (used < width) padded.append(width - used, ' ');
  return padded;
}

}  // namespace app
