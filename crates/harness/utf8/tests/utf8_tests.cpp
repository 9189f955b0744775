// Tests of the UTF-8 decoder and encoder: every scalar value round trip,
// every surrogate and truncated form, and the maximal-subpart substitution of
// ill-formed input as the Unicode Standard's tables give it.
#include <harness/harness.hpp>
#include <utf8/utf8.hpp>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Upper-case hexadecimal with zeros in front up to `digits`, never cut to it: hex(0xE9, 4) is
// "00E9", while hex(0x10FFFF, 4) keeps its six digits.
std::string hex(unsigned value, std::size_t digits) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
  std::string result(text, end);
  // std::to_chars writes the letters in lower case. Digits sort before 'a', so they pass through
  // unchanged.
  for (char& c : result) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
  // The test also keeps the unsigned subtraction from wrapping when the number is already wide
  // enough.
  if (result.size() < digits) result.insert(0, digits - result.size(), '0');
  return result;
}

// A decoded unit as "U+0061/1", or "?/3" for three ill-formed bytes standing for U+FFFD.
std::string show(const utf8::Decoded& unit) {
  // An invalid unit whose scalar is not U+FFFD gets a form of its own, "?U+...", which no expected
  // string contains, so a wrong substitute fails the comparison instead of passing as "?".
  std::string text = unit.valid                                   ? "U+" + hex(unit.scalar, 4)
                     : unit.scalar == utf8::replacement_character ? std::string("?")
                                                                  : "?U+" + hex(unit.scalar, 4);
  return text + "/" + std::to_string(unit.length);
}

// Every unit for_each gives for `bytes`, separated by spaces.
std::string units(std::string_view bytes) {
  std::string text;
  const std::size_t read = utf8::for_each(bytes, [&text](utf8::Decoded unit) {
    if (!text.empty()) text += ' ';
    text += show(unit);
    return true;
  });
  // The visitor never asks to stop, so for_each must read everything. A short read adds this
  // suffix, and the comparison with the expected units then fails.
  if (read != bytes.size()) text += " (read " + std::to_string(read) + " bytes)";
  return text;
}

std::string bytes_of(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    if (!text.empty()) text += ' ';
    // Through unsigned char, because a signed char holding 0xC3 would otherwise widen to
    // 0xFFFFFFC3 and print as eight digits.
    text += hex(static_cast<unsigned char>(c), 2);
  }
  return text;
}

// The view points into the caller's `out`, so it holds only while that buffer lives and is not
// written again. Taking the array by reference makes a buffer of another size fail to compile.
std::string_view encoded(char32_t scalar, char (&out)[utf8::max_encoded_length]) {
  return {out, utf8::encode(scalar, out)};
}

// Checks every scalar value of [first, last] with `expected_length` bytes:
// decode(encode(c)) gives c back, every proper prefix is one ill-formed unit
// of its own length, and a prefix followed by ASCII ends before the ASCII.
void check_round_trip(char32_t first, char32_t last, std::size_t expected_length) {
  // The callers' `last` is at most 0x10FFFF, so ++c cannot wrap and the loop ends.
  for (char32_t c = first; c <= last; ++c) {
    char out[utf8::max_encoded_length];
    const std::string_view bytes = encoded(c, out);
    const utf8::Decoded unit = utf8::decode(bytes);
    // A plain condition in place of an assertion: the strings of the message are built only when a
    // value fails, and the test below goes through 1,112,064 values.
    if (bytes.size() != expected_length || !unit.valid || unit.scalar != c || unit.length != bytes.size() ||
        utf8::first_error(bytes) || utf8::length(bytes) != 1) [[unlikely]] {
      harness::fail("U+" + hex(c, 4) + " encodes as " + bytes_of(bytes) + ", decodes as " + show(unit));
    }
    // A one-byte encoding has no proper prefix and skips this loop. For U+20AC (E2 82 AC) the cuts
    // are "E2 41", a unit of one byte, and "E2 82 41", a unit of two.
    for (std::size_t prefix = 1; prefix < bytes.size(); ++prefix) {
      const std::string cut = std::string(bytes.substr(0, prefix)) + "A";
      const utf8::Decoded part = utf8::decode(cut);
      // The prefix is decoded twice, before "A" and at the end of the input, as the decoder must
      // stop in both places. The length of 2 is the ill-formed unit plus the "A", which must not
      // be swallowed.
      if (part.valid || part.scalar != utf8::replacement_character || part.length != prefix ||
          utf8::decode(bytes.substr(0, prefix)).length != prefix || utf8::length(cut) != 2) [[unlikely]] {
        harness::fail("prefix " + bytes_of(cut) + " of U+" + hex(c, 4) + " decodes as " + show(part));
      }
    }
  }
}

// The ranges break where the encoded length changes and leave out U+D800 to U+DFFF, which are
// surrogates and not scalar values.
HARNESS_TEST(every_scalar_value_round_trips) {
  check_round_trip(0x0000, 0x007F, 1);
  check_round_trip(0x0080, 0x07FF, 2);
  check_round_trip(0x0800, 0xD7FF, 3);
  check_round_trip(0xE000, 0xFFFF, 3);
  check_round_trip(0x10000, 0x10FFFF, 4);
}

// Compares with bytes written out by hand, since a round trip alone would pass if encode and
// decode shared the same mistake.
HARNESS_TEST(encodes_the_boundary_scalar_values) {
  struct Case {
    char32_t scalar;
    std::string_view bytes;
  };
  // Holds both sides of each change of length and of the surrogate gap. U+0000 gives its size
  // explicitly, because a view made from a C string ends at the first NUL and would be empty.
  constexpr Case cases[] = {
      {0x0000, {"\x00", 1}},         {0x007F, "\x7F"},
      {0x0080, "\xC2\x80"},          {0x00E9, "\xC3\xA9"},
      {0x07FF, "\xDF\xBF"},          {0x0800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},      {0xD7FF, "\xED\x9F\xBF"},
      {0xE000, "\xEE\x80\x80"},      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    char out[utf8::max_encoded_length];
    HARNESS_ASSERT_EQ("U+" + hex(c.scalar, 4) + " " + bytes_of(encoded(c.scalar, out)),
                      "U+" + hex(c.scalar, 4) + " " + bytes_of(c.bytes));
  }
}

HARNESS_TEST(every_encoded_surrogate_is_ill_formed) {
  // ED with a second byte of A0 to BF spells U+D800 to U+DFFF: ED A0 80 is 0xD000 + (0x20 << 6) =
  // 0xD800. Only 80 to 9F may follow ED, so ED stands alone as one unit and the two continuation
  // bytes after it are stray, which makes three.
  for (unsigned second = 0xA0; second <= 0xBF; ++second) {
    for (unsigned third = 0x80; third <= 0xBF; ++third) {
      const char bytes[] = {'\xED', static_cast<char>(second), static_cast<char>(third)};
      // The array has no terminating NUL, so the view needs its size.
      const std::string_view text(bytes, sizeof bytes);
      HARNESS_ASSERT_EQ(bytes_of(text) + ": " + units(text), bytes_of(text) + ": ?/1 ?/1 ?/1");
      HARNESS_ASSERT_EQ(utf8::first_error(text), std::optional<std::size_t>(0));
      HARNESS_ASSERT_EQ(utf8::length(text), 3u);
    }
  }
}

// Each maximal ill-formed subsequence is one unit; "?" marks one, "/n" its length.
HARNESS_TEST(substitutes_maximal_subparts) {
  struct Case {
    std::string_view bytes;
    std::string_view units;
  };
  // In the first case F1 80 80 lacks its fourth byte when E1 arrives (?/3), E1 80 lacks its third
  // when C2 arrives (?/2), and C2 is cut off by 62 (?/1). Letters are written as \x41 because a
  // hexadecimal escape takes every hex digit after it: "\xC2A" would be a single escape.
  constexpr Case cases[] = {
      // The examples of the Unicode Standard, chapter 3, tables 3-8 to 3-11.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "U+0061/1 ?/3 ?/2 ?/1 U+0062/1 ?/1 U+0063/1 ?/1 ?/1 U+0064/1"},
      {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", "?/1 ?/1 ?/1 ?/1 ?/1 ?/1 ?/1 ?/1 U+0041/1"},
      {"\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41", "?/1 ?/1 ?/1 ?/1 ?/1 ?/1 ?/1 ?/1 U+0041/1"},
      {"\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", "?/1 ?/1 ?/1 ?/1 ?/1 U+0041/1 ?/1 ?/1 U+0042/1"},
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", "?/2 ?/1 ?/3 ?/2 U+0041/1"},
      // Lone continuation bytes and leads that never start a sequence.
      {"\x80", "?/1"},
      {"\xBF\x80", "?/1 ?/1"},
      {"\xC0\x80", "?/1 ?/1"},
      {"\xC1\xBF", "?/1 ?/1"},
      {"\xF5\x80\x80\x80", "?/1 ?/1 ?/1 ?/1"},
      {"\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF", "?/1 ?/1 ?/1 ?/1 ?/1 ?/1 ?/1 ?/1"},
      // Overlong forms, surrogates and values above U+10FFFF: the second byte is out of range.
      {"\xE0\x80\x80", "?/1 ?/1 ?/1"},
      {"\xE0\x9F\xBF", "?/1 ?/1 ?/1"},
      {"\xF0\x80\x80\x80", "?/1 ?/1 ?/1 ?/1"},
      {"\xF0\x8F\xBF\xBF", "?/1 ?/1 ?/1 ?/1"},
      {"\xED\xA0\x80", "?/1 ?/1 ?/1"},
      {"\xED\xBF\xBF", "?/1 ?/1 ?/1"},
      {"\xF4\x90\x80\x80", "?/1 ?/1 ?/1 ?/1"},
      // Truncated sequences, at the end and before another unit.
      {"\xC2", "?/1"},
      {"\xC2\x41", "?/1 U+0041/1"},
      {"\xE2\x82", "?/2"},
      {"\xE2\x82\xE2\x82\xAC", "?/2 U+20AC/3"},
      {"\xF0\x9F\x98", "?/3"},
      {"\xF0\x9F\x98\x41", "?/3 U+0041/1"},
      {"\xF4\x8F\xBF\xC0", "?/3 ?/1"},
      // Well-formed sequences next to the edges of the ranges.
      {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80", "U+0800/3 U+D7FF/3 U+E000/3"},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "U+10000/4 U+10FFFF/4"},
      {"\xEF\xBF\xBD", "U+FFFD/3"},
  };
  for (const Case& c : cases) {
    // The input's bytes stand on both sides, so a failure shows which row it belongs to.
    HARNESS_ASSERT_EQ(bytes_of(c.bytes) + ": " + units(c.bytes), bytes_of(c.bytes) + ": " + std::string(c.units));
  }
}

HARNESS_TEST(first_error_is_the_offset_of_the_first_ill_formed_unit) {
  struct Case {
    std::string_view bytes;
    std::optional<std::size_t> offset;
  };
  // Offsets count bytes, not characters: in the seventh row "ok" takes two, the euro sign three
  // and "x" one, so the error is at 6. A truncated sequence is reported at its lead byte, not
  // where the missing byte would be.
  const Case cases[] = {
      {"", std::nullopt},
      {"plain", std::nullopt},
      {"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80", std::nullopt},
      {"\xFF", 0},
      {"a\x80", 1},
      {"ab\xE2\x82", 2},
      {"\xC3\xA9\xC0\x80", 2},
      {"\xF0\x9F\x98\x80\xED\xA0\x80", 4},
      {"ok\xE2\x82\xACx\xF4\x90\x80\x80", 6},
      {"\xE2\x82\xAC\xE2\x82", 3},
  };
  const auto shown = [](std::string_view bytes, std::optional<std::size_t> offset) {
    return bytes_of(bytes) + ": " + (offset ? std::to_string(*offset) : "none");
  };
  for (const Case& c : cases) {
    HARNESS_ASSERT_EQ(shown(c.bytes, utf8::first_error(c.bytes)), shown(c.bytes, c.offset));
  }
}

HARNESS_TEST(length_counts_scalar_values_and_ill_formed_units) {
  struct Case {
    std::string_view bytes;
    std::size_t length;
  };
  // Scalar values are counted, not what a reader sees as one character: "e" with the combining
  // accent CC 81 gives 2. An ill-formed unit adds one whatever its length, so E2 82 gives 1 but C0
  // 80 gives 2.
  constexpr Case cases[] = {
      {"", 0},
      {"h\xC3\xA9llo", 5},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", 2},
      {"e\xCC\x81", 2},
      {"\xE2\x82", 1},
      {"\xC0\x80", 2},
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", 10},
  };
  for (const Case& c : cases) {
    HARNESS_ASSERT_EQ(bytes_of(c.bytes) + ": " + std::to_string(utf8::length(c.bytes)),
                      bytes_of(c.bytes) + ": " + std::to_string(c.length));
  }
}

// The unit the visitor refuses still counts as read: after "ab", E2 82 is one invalid unit, so the
// result is 2 + 2 = 4 and "xyz" stays unread.
HARNESS_TEST(for_each_stops_when_the_visitor_says_so) {
  const auto read_until_invalid = [](std::string_view bytes) {
    return utf8::for_each(bytes, [](utf8::Decoded unit) { return unit.valid; });
  };
  HARNESS_ASSERT_EQ(read_until_invalid("ab\xE2\x82xyz"), 4u);
  HARNESS_ASSERT_EQ(read_until_invalid("\xC3\xA9\xE2\x82\xAC"), 5u);
  HARNESS_ASSERT_EQ(read_until_invalid(""), 0u);
}

// The decoder is usable in constant expressions.
static_assert(utf8::decode("\xC3\xA9").scalar == U'\u00E9');
static_assert(utf8::length("h\xC3\xA9llo") == 5);
// An empty optional never equals 1, so this also requires that an error is found.
static_assert(utf8::first_error("a\x80") == 1);

}  // namespace
