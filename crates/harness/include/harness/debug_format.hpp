// The debug form of a value, as failure reports show it: text between double
// quotation marks with special characters escaped, an enumeration by its
// display name, a number as written in source.
#pragma once

#include <charconv>
#include <concepts>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace harness {

// `text` between double quotation marks, with quotation marks, backslashes and
// control characters escaped and each ill-formed UTF-8 byte written as \xNN.
//   quote("a\"b\n") == R"("a\"b\n")"
std::string quote(std::string_view text);

template <class T>
std::string debug_string(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char>) {
    return quote(std::string_view(&value, 1));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return quote(std::string_view(value));
  } else if constexpr (requires { { display_name(value) } -> std::convertible_to<std::string_view>; }) {
    return std::string(std::string_view(display_name(value)));
  } else if constexpr (std::is_arithmetic_v<T>) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
  } else if constexpr (requires(std::ostream& out) { out << value; }) {
    std::ostringstream out;
    out << value;
    return std::move(out).str();
  } else if constexpr (std::is_enum_v<T>) {
    return debug_string(static_cast<std::underlying_type_t<T>>(value));
  } else {
    return "<value of unprintable type>";
  }
}

}  // namespace harness
