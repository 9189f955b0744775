// The one-line note preview of a dashboard card.
#include <array>

#include <utf8/utf8.hpp>

#include "app/dashboard_view_model.hpp"

namespace app {
namespace {

// The characters with the Unicode White_Space property.
constexpr bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

constexpr std::size_t CUT_CHARACTERS = PREVIEW_MAX_CHARACTERS - 3;  // room for "..."

NotePreview missing() { return {std::string(MISSING_LABEL), CardState::MissingNote}; }

}  // namespace

NotePreview note_preview(std::span<const NoteRecord> notes) {
  if (notes.empty()) return missing();

  // The joined text is built in place, one character at a time, and the body is
  // read only until the joined text is known to exceed the limit.
  std::array<char, PREVIEW_MAX_CHARACTERS * utf8::max_encoded_length> buffer;
  std::size_t size = 0;        // bytes of buffer in use
  std::size_t characters = 0;  // characters in buffer
  std::size_t cut_size = 0;    // bytes of the first CUT_CHARACTERS characters
  bool space_pending = false;  // white space seen since the last character kept
  bool too_long = false;

  const auto push = [&](char32_t scalar) {
    if (characters == PREVIEW_MAX_CHARACTERS) {
      too_long = true;
      return false;
    }
    size += utf8::encode(scalar, buffer.data() + size);
    if (++characters == CUT_CHARACTERS) cut_size = size;
    return true;
  };

  utf8::for_each(notes.front().body, [&](utf8::Decoded unit) {
    if (unit.valid && is_white_space(unit.scalar)) {
      space_pending = characters > 0;
      return true;
    }
    if (space_pending && !push(U' ')) return false;
    space_pending = false;
    return push(unit.scalar);
  });

  if (characters == 0) return missing();
  if (too_long) {
    constexpr std::string_view ellipsis = "...";
    ellipsis.copy(buffer.data() + cut_size, ellipsis.size());
    size = cut_size + ellipsis.size();
  }
  return {std::string(buffer.data(), size), CardState::Ready};
}

}  // namespace app
