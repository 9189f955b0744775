// Appending numbers to report text without locales or streams.
#pragma once

#include <charconv>
#include <chrono>
#include <cstdint>
#include <string>

namespace harness {

inline void append_number(std::string& out, std::uint64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// `duration` in seconds with `decimals` digits after the point.
inline void append_seconds(std::string& out, std::chrono::nanoseconds duration, int decimals) {
  char digits[48];
  const double seconds = std::chrono::duration<double>(duration).count();
  out.append(digits,
             std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, decimals).ptr);
}

// `value` in the shortest form that reads back the same: 0.5, 2, 1e-05.
inline void append_shortest(std::string& out, double value) {
  char digits[32];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace harness
