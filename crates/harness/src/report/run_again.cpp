// Quoting for the shell, and the few slowest tests kept in order.
#include "report/run_again.hpp"

#include <algorithm>

#include "text/escape.hpp"

namespace harness {
namespace {

// Any other byte, such as a space, `~` or a byte of a non-ASCII character, makes the word quoted.
constexpr bool plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./:=+,@%").contains(c);
}

}  // namespace

void append_shell_word(std::string& out, std::string_view word) {
  // An empty word goes on to be written as '', since with nothing written the shell would see no
  // word at all.
  if (!word.empty() && std::ranges::all_of(word, plain)) {
    out += word;
    return;
  }
  const bool controls = std::ranges::any_of(word, [](char c) {
    // Without the casts, a signed `char` of 0x80 or above would be negative and count as a control
    // character.
    return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
  });
  if (!controls) {
    out += '\'';
    for (const char c : word) {
      if (c == '\'') {
        out += R"('\'')";
      } else {
        out += c;
      }
    }
    out += '\'';
    return;
  }
  constexpr std::string_view hex = "0123456789abcdef";
  out += "$'";
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    // Quote and backslash are special inside $'...' too, so they are written in hex like the
    // controls: a newline becomes \x0a, a quote \x27.
    if (byte < 0x20 || byte == 0x7F || c == '\'' || c == '\\') {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '\'';
}

std::string run_again_command(std::string_view program, bool isolate, std::span<const std::string_view> names) {
  std::string command;
  append_shell_word(command, program);
  if (isolate) command += " --isolate";
  command += " --exact";
  for (const std::string_view name : names) {
    command += ' ';
    append_shell_word(command, name);
  }
  return command;
}

void SlowestTests::add(const TestEntry& test, Duration duration) {
  // When full, a test that only ties with the last one kept is dropped.
  if (count_ == kept && duration <= tests_[kept - 1].duration) return;
  std::size_t at = std::min(count_, kept - 1);
  // Shifts shorter entries down, over the last one when full: adding 6 to 9, 5, 3 gives 9, 6, 5,
  // 3. Equal durations stay in order of arrival.
  while (at > 0 && tests_[at - 1].duration < duration) {
    tests_[at] = tests_[at - 1];
    --at;
  }
  tests_[at] = {&test, duration};
  count_ = std::min(count_ + 1, kept);
}

}  // namespace harness
