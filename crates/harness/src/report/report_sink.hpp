// Where a reporter renders a piece of its report: appended to a string as
// the run goes (TextSink), or put into the Output directly (OutputSink) when
// the run is cut short, perhaps in a signal handler, where nothing may
// allocate. A piece written once against either reads the same in both.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/output.hpp"
#include "text/append.hpp"

namespace harness {

// An escape as escape.hpp has them, which appends at most 6 bytes per byte of text.
using Escape = void (*)(std::string& out, std::string_view text);
inline constexpr std::size_t escape_expansion = 6;

struct TextSink {
  std::string& out;

  void text(std::string_view text) { out += text; }
  void number(std::uint64_t value) { append_number(out, value); }
  void seconds(std::chrono::nanoseconds duration, int decimals) { append_seconds(out, duration, decimals); }
  void escaped(std::string_view text, Escape escape) { escape(out, text); }
};

struct OutputSink {
  Output& out;

  void text(std::string_view text) noexcept { out.put(text); }
  void number(std::uint64_t value) noexcept {
    out.make_room(24);
    append_number(out.buffer(), value);
  }
  void seconds(std::chrono::nanoseconds duration, int decimals) noexcept {
    out.make_room(48);
    append_seconds(out.buffer(), duration, decimals);
  }
  // A text too long for the buffer is cut short (Output::put_formatted).
  void escaped(std::string_view text, Escape escape) noexcept { out.put_formatted(text, escape_expansion, escape); }
};

}  // namespace harness
