// The ANSI colours of the console reports, and the one way a report paints
// text with them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harness {

enum class Colour : std::uint8_t { Green, Red, Yellow };

// A report's escape sequences: one to start each colour, `reset` to end it.
struct Palette {
  std::string_view green;
  std::string_view red;
  std::string_view yellow;
  std::string_view reset;

  constexpr std::string_view start(Colour colour) const noexcept {
    switch (colour) {
      case Colour::Green: return green;
      case Colour::Red: return red;
      case Colour::Yellow: return yellow;
    }
    return reset;
  }
};

// The pretty and terse reports' colours.
inline constexpr Palette console_palette{"\x1b[32m", "\x1b[31m", "\x1b[33m", "\x1b[0m"};

// GoogleTest's, which end with "\x1b[m".
inline constexpr Palette gtest_palette{"\x1b[0;32m", "\x1b[0;31m", "\x1b[0;33m", "\x1b[m"};

// Appends `text` in `colour`, or as it is when `enabled` is false.
//   append_painted(out, console_palette, true, Colour::Red, "FAILED") appends "\x1b[31mFAILED\x1b[0m"
inline void append_painted(std::string& out, const Palette& palette, bool enabled, Colour colour,
                           std::string_view text) {
  if (enabled) out += palette.start(colour);
  out += text;
  if (enabled) out += palette.reset;
}

}  // namespace harness
