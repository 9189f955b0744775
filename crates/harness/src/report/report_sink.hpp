// Where a reporter renders a piece of its report: appended to a string as
// the run goes (TextSink, or BufferSink for the pending text of an Output), or
// put into the Output directly (OutputSink) when the run is cut short, perhaps
// in a signal handler, where nothing may allocate. A piece written once
// against any of them reads the same in each.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/output.hpp"
#include "text/ansi.hpp"
#include "text/append.hpp"

namespace harness {

// An escape as escape.hpp has them.
using Escape = void (*)(std::string& out, std::string_view text);

struct TextSink {
  std::string& out;

  void text(std::string_view text) { out += text; }
  void number(std::uint64_t value) { append_number(out, value); }
  void seconds(std::chrono::nanoseconds duration, int decimals) { append_seconds(out, duration, decimals); }
  void escaped(std::string_view text, Escape escape) { escape(out, text); }
  void painted(const Palette& palette, bool enabled, Colour colour, std::string_view word) {
    append_painted(out, palette, enabled, colour, word);
  }
};

// The pending text of `output`, let out between the pieces of a long report
// (each test's, say) as Output::end_event says.
struct BufferSink : TextSink {
  explicit BufferSink(Output& output) : TextSink{output.buffer()}, output_(output) {}
  void end_piece() { output_.end_event(); }

 private:
  Output& output_;
};

struct OutputSink {
  Output& out;

  void text(std::string_view text) noexcept { out.put(text); }
  void number(std::uint64_t value) noexcept {
    out.make_room(number_room);
    append_number(out.buffer(), value);
  }
  void seconds(std::chrono::nanoseconds duration, int decimals) noexcept {
    out.make_room(seconds_room);
    append_seconds(out.buffer(), duration, decimals);
  }
  // A text whose escaped form may not fit in the buffer is cut to fit
  // (Output::put_formatted); one of `length` bytes fits in escaped_room(length).
  void escaped(std::string_view text, Escape escape) noexcept { out.put_formatted(text, escape_expansion, escape); }
  static constexpr std::size_t escaped_room(std::size_t length) noexcept {
    return (length + 2) * escape_expansion;  // the quotation marks, and more
  }
  // A word or a tag, which the room for it and two escape sequences holds.
  void painted(const Palette& palette, bool enabled, Colour colour, std::string_view word) noexcept {
    out.make_room(word.size() + painted_room);
    append_painted(out.buffer(), palette, enabled, colour, word);
  }
  // put() writes out as it goes what does not fit.
  void end_piece() noexcept {}

 private:
  static constexpr std::size_t number_room = 24;      // the digits of any std::uint64_t, and more
  static constexpr std::size_t seconds_room = 48;     // as append_seconds() has
  static constexpr std::size_t painted_room = 16;     // a palette's escape sequences at both ends
  static constexpr std::size_t escape_expansion = 6;  // the most bytes an escape writes for a byte of text
};

// "FILE:LINE: MESSAGE", where a failure happened and what it says, as our
// console and JUnit reports write it: the file escaped by `place`, the message by `text`.
template <class Sink>
void located_message(Sink& sink, std::string_view file, std::uint32_t line, std::string_view message, Escape place,
                     Escape text) {
  sink.escaped(file, place);
  sink.text(":");
  sink.number(line);
  sink.text(": ");
  sink.escaped(message, text);
}

}  // namespace harness
