// The one-line note preview of a dashboard card.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include <utf8/utf8.hpp>

#include "app/dashboard_view_model.hpp"
#include "white_space_blocks.hpp"

namespace app {
namespace {

constexpr bool is_ascii_white_space(unsigned char byte) noexcept {
  return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20;
}

// ---- ASCII white space, eight bytes at a time ----

using Word = std::uint64_t;
constexpr Word each_byte(unsigned char byte) noexcept { return Word{byte} * 0x0101010101010101u; }
constexpr Word high_bits = each_byte(0x80);

// 0x80 in each byte of `bytes` that is not ASCII white space, 0 in the others.
constexpr Word not_white_space(Word bytes) noexcept {
  const Word low = bytes & ~high_bits;  // each byte's low seven bits: no carry leaves a byte below
  // 0x80 where a byte is not 0x20: its low bits differ from 0x20's, or its high bit is set.
  const Word differs = low ^ each_byte(0x20);
  const Word not_space = ((differs + ~high_bits) | bytes) & high_bits;
  // 0x80 where a byte's low bits are outside 09..0D: below 09 (no 0x80 once
  // 0x77 is added) or above 0D (0x80 once 0x72 is added).
  const Word below = ~(low + each_byte(0x77)) & high_bits;
  const Word above = (low + each_byte(0x72)) & high_bits;
  const Word not_control = below | above | (bytes & high_bits);
  return not_space & not_control;
}

// The index in the word (as loaded from memory) of the first byte `mask` marks.
constexpr std::size_t first_marked(Word mask) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
  }
}

Word load(const char* bytes) noexcept {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// ---- White space outside ASCII, by its encoded form ----

// The encoded forms of non_ascii_white_space, as utf8::encode writes them,
// grouped by their first two bytes: each group is a form of two bytes, or
// the forms of three bytes that share those two, as the set of their third
// bytes' low six bits.
struct Group {
  std::uint16_t prefix = 0;  // the first two bytes, the first high; 0 for an empty slot
  std::uint8_t length = 0;   // 2 or 3
  std::uint64_t third = 0;   // for length 3: bit b set for a third byte 0x80 + b
};

constexpr std::size_t group_slots = 16;

constexpr std::size_t slot_of(std::uint16_t prefix, std::uint32_t multiplier) noexcept {
  return (static_cast<std::uint32_t>(prefix) * multiplier) >> 28;  // 16 slots
}

struct Groups {
  std::array<Group, group_slots> slots{};
  std::uint32_t multiplier = 0;
};

// Places each group in a slot of its own, found by slot_of with the first
// multiplier under which no two groups share a slot.
constexpr Groups make_groups() {
  std::array<Group, std::size(non_ascii_white_space)> groups{};
  std::size_t count = 0;
  for (const char32_t scalar : non_ascii_white_space) {
    std::array<char, utf8::max_encoded_length> form{};
    const std::size_t length = utf8::encode(scalar, form.data());
    if (length != 2 && length != 3) throw "only forms of two and three bytes are grouped";
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(form[i]); };
    const auto prefix = static_cast<std::uint16_t>(byte(0) << 8 | byte(1));
    std::size_t i = 0;
    while (i < count && groups[i].prefix != prefix) ++i;
    if (i == count) groups[count++] = {prefix, static_cast<std::uint8_t>(length), 0};
    if (groups[i].length != length) throw "a form of two bytes begins one of three";
    if (length == 3) groups[i].third |= std::uint64_t{1} << (byte(2) & 0x3F);
  }
  for (std::uint32_t multiplier = 0x9E3779B1u;; multiplier += 2) {
    Groups placed{{}, multiplier};
    bool clash = false;
    for (std::size_t i = 0; i < count && !clash; ++i) {
      Group& slot = placed.slots[slot_of(groups[i].prefix, multiplier)];
      clash = slot.length != 0;
      slot = groups[i];
    }
    if (!clash) return placed;
  }
}

constexpr Groups groups = make_groups();

// The length of the character of white space outside ASCII at `at`, or 0.
std::size_t non_ascii_white_space_length(std::string_view bytes, std::size_t at) noexcept {
  if (bytes.size() - at < 2) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto prefix = static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1));
  const Group& group = groups.slots[slot_of(prefix, groups.multiplier)];
  if (group.prefix != prefix || group.length == 0) return 0;
  if (group.length == 3) {
    if (bytes.size() - at < 3) return 0;
    const unsigned char third = byte(at + 2);
    if ((third & 0xC0) != 0x80 || ((group.third >> (third & 0x3F)) & 1) == 0) return 0;
  }
  return group.length;
}

// Past the white space that starts at `at`, at the start of a unit: a word of
// ASCII or a character at a time, and once the run is a block long, when it
// is likely to be longer, a block at a time.
std::size_t skip_white_space(std::string_view bytes, std::size_t at) noexcept {
  constexpr std::size_t never = std::string_view::npos;
#ifdef APP_WHITE_SPACE_BLOCKS
  std::size_t blocks_from = at + white_space_blocks::block;
#else
  constexpr std::size_t blocks_from = never;
#endif
  for (;;) {
#ifdef APP_WHITE_SPACE_BLOCKS
    if (at >= blocks_from) {
      at = white_space_blocks::skip(bytes.data(), at, bytes.size());
      blocks_from = never;
    }
#endif
    if (bytes.size() - at >= sizeof(Word)) {
      const Word marks = not_white_space(load(bytes.data() + at));
      if (marks == 0) {
        at += sizeof(Word);
        continue;
      }
      at += first_marked(marks);
    } else {
      while (at < bytes.size() && is_ascii_white_space(static_cast<unsigned char>(bytes[at]))) ++at;
    }
    const std::size_t run_start = at;
    for (std::size_t length; (length = non_ascii_white_space_length(bytes, at)) != 0;) {
      at += length;
      if (at >= blocks_from) break;
    }
    if (at == run_start) return at;
  }
}

constexpr std::size_t CUT_CHARACTERS = PREVIEW_MAX_CHARACTERS - 3;  // room for "..."

NotePreview missing() { return {std::string(MISSING_LABEL), CardState::MissingNote}; }

}  // namespace

NotePreview note_preview(std::span<const NoteRecord> notes) {
  if (notes.empty()) return missing();

  // The joined text is built in place, one character at a time, and the body is
  // read only until the joined text is known to exceed the limit. White space
  // is skipped by its encoded forms, many bytes at a time; the characters
  // between are decoded.
  std::array<char, PREVIEW_MAX_CHARACTERS * utf8::max_encoded_length> buffer;
  std::size_t size = 0;        // bytes of buffer in use
  std::size_t characters = 0;  // characters in buffer
  std::size_t cut_size = 0;    // bytes of the first CUT_CHARACTERS characters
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

  const std::string_view body = notes.front().body;
  std::size_t at = skip_white_space(body, 0);
  while (at < body.size()) {
    const utf8::Decoded unit = utf8::decode(body.substr(at));
    at += unit.length;
    if (!push(unit.scalar)) break;
    const std::size_t word_end = at;
    at = skip_white_space(body, at);
    // White space between words is one space; after the last word, none.
    if (at != word_end && at < body.size() && !push(U' ')) break;
  }

  if (characters == 0) return missing();
  if (too_long) {
    constexpr std::string_view ellipsis = "...";
    ellipsis.copy(buffer.data() + cut_size, ellipsis.size());
    size = cut_size + ellipsis.size();
  }
  return {std::string(buffer.data(), size), CardState::Ready};
}

}  // namespace app
