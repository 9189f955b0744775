/*
 * Counts code points one sequence at a time: the lead byte sets the length and the first bits,
 * each continuation byte adds six more, and the finished value is checked before it counts. The
 * first fault gives up the whole count.
 */
#include "utf8/utf8.hpp"

namespace utf8 {

namespace {

bool continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

}  // namespace

std::optional<std::size_t> count_code_points(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80U) {
      length = 1;
      value = lead;
    } else if (lead >= 0xC2U && lead <= 0xDFU) {
      length = 2;
      value = lead & 0x1FU;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
      length = 3;
      value = lead & 0x0FU;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
      length = 4;
      value = lead & 0x07U;
    } else {
      return std::nullopt;
    }
    if (text.size() - at < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[at + i]);
      if (!continuation(byte)) return std::nullopt;
      value = (value << 6U) | (byte & 0x3FU);
    }
    // E0 80 AF comes out as 0x2F, below 0x800, so it is overlong. Two-byte forms need no such
    // test, as the leads C0 and C1 are refused above.
    const bool overlong = (length == 3 && value < 0x800U) || (length == 4 && value < 0x10000U);
    const bool surrogate = value >= 0xD800U && value <= 0xDFFFU;
    if (overlong || surrogate || value > 0x10FFFFU) return std::nullopt;
    at += length;
    ++count;
  }
  return count;
}

}  // namespace utf8
