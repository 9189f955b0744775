/*
 * Copies the text unit by unit into an open CDATA section, closing and reopening it around
 * whatever must be written as a reference.
 */
#include "xml_cdata.hpp"

#include <utf8/utf8.hpp>

namespace harness {
namespace {

constexpr std::string_view open_section = "<![CDATA[";
constexpr std::string_view close_section = "]]>";

bool xml_can_hold(char32_t c) noexcept {
  return (c >= 0x20 || c == U'\t' || c == U'\n' || c == U'\r') && c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

void append_xml_cdata(std::string& out, std::string_view text) {
  out += open_section;
  std::size_t offset = 0;
  utf8::for_each(text, [&](utf8::Decoded unit) {
    if (!unit.valid || !xml_can_hold(unit.scalar)) {
      char bytes[utf8::max_encoded_length];
      out.append(bytes, utf8::encode(utf8::replacement_character, bytes));
    } else if (unit.scalar == U'\r') {
      out += close_section;
      out += "&#13;";
      out += open_section;
    } else if (unit.scalar == U'>' && out.ends_with("]]")) {
      // The "]]" so far stays in the section; ">" goes after it.
      out += close_section;
      // The opening mark ends in "[", so a "]]" at the end of `out` can only be this section's own
      // text.
      out += "&gt;";
      out += open_section;
    } else {
      out.append(text, offset, unit.length);
    }
    // Advances for replaced and escaped units too, or later copies would take the wrong bytes of
    // `text`.
    offset += unit.length;
    return true;
  });
  out += close_section;
}

}  // namespace harness
