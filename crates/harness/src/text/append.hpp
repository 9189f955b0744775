// Appending numbers and pieces of report text without locales or streams.
#pragma once

#include <charconv>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace harness {

inline void append_number(std::string& out, std::uint64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// `duration` in seconds with `decimals` digits after the point.
inline void append_seconds(std::string& out, std::chrono::nanoseconds duration, int decimals) {
  char digits[48];
  const double seconds = std::chrono::duration<double>(duration).count();
  out.append(digits, std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, decimals).ptr);
}

// `value` in the shortest form that reads back the same: 0.5, 2, 1e-05.
inline void append_shortest(std::string& out, double value) {
  char digits[32];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// A part of append() that writes itself: a duration, an escaped string.
template <class T>
concept FormattedPart = requires(const T& part, std::string& out) {
  part.append_to(out);
};

// An unsigned integer that append() writes in decimal. A `char` is a character,
// never a number; bool, signed integers and the other character types are
// refused rather than guessed at.
template <class T>
concept NumberPart = std::unsigned_integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                     !std::same_as<T, unsigned char> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                     !std::same_as<T, char32_t>;

template <class T>
concept AppendPart = std::same_as<T, char> || NumberPart<T> || std::convertible_to<const T&, std::string_view> ||
    FormattedPart<T>;

// Appends each of `parts` in turn: text as it is, a `char` as one character, an
// unsigned integer in decimal, a formatted part as it writes itself.
//   append(out, "line ", 42u, ':', Seconds{d, 3});
template <AppendPart... Parts>
void append(std::string& out, const Parts&... parts) {
  const auto one = [&out]<class Part>(const Part& part) {
    if constexpr (std::same_as<Part, char>) {
      out += part;
    } else if constexpr (NumberPart<Part>) {
      append_number(out, part);
    } else if constexpr (std::convertible_to<const Part&, std::string_view>) {
      out += std::string_view(part);
    } else {
      part.append_to(out);
    }
  };
  (one(parts), ...);
}

// A duration as seconds with `decimals` digits after the point.
struct Seconds {
  std::chrono::nanoseconds duration;
  int decimals;
  void append_to(std::string& out) const { append_seconds(out, duration, decimals); }
};

// A number in the shortest form that reads back the same.
struct Shortest {
  double value;
  void append_to(std::string& out) const { append_shortest(out, value); }
};

}  // namespace harness
