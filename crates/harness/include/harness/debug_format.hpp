// The debug form of a value, as failure reports show it: text between double
// quotation marks with special characters escaped, an enumeration by its
// display name, a number as written in source, a null character pointer as
// nullptr.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace harness {

// `text` between double quotation marks, with quotation marks, backslashes and
// control characters escaped and each ill-formed UTF-8 byte written as \xNN.
//   quote("a\"b\n") == R"("a\"b\n")"
std::string quote(std::string_view text);

namespace detail {

// A value that holds text: strings, string views, character arrays and pointers.
template <class T>
concept text_like = std::is_convertible_v<const T&, std::string_view>;

// The text `value` holds; nothing for a null character pointer, which holds no text.
template <text_like T>
constexpr std::optional<std::string_view> text_of(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    if (value == nullptr) return std::nullopt;
  }
  return std::string_view(value);
}

// What `write` puts on a string stream, given `value`: out of line, so that a
// test file pays nothing for string streams.
std::string streamed(void (*write)(std::ostream&, const void*), const void* value);

}  // namespace detail

template <class T>
std::string debug_string(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char>) {
    return quote(std::string_view(&value, 1));
  } else if constexpr (detail::text_like<T>) {
    const std::optional<std::string_view> text = detail::text_of(value);
    return text ? quote(*text) : "nullptr";
  } else if constexpr (requires {
                         { display_name(value) } -> std::convertible_to<std::string_view>;
                       }) {
    return std::string(std::string_view(display_name(value)));
  } else if constexpr (std::is_arithmetic_v<T>) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
  } else if constexpr (requires(std::ostream & out) { out << value; }) {
    return detail::streamed([](std::ostream& out, const void* v) { out << *static_cast<const T*>(v); }, &value);
  } else if constexpr (std::is_enum_v<T>) {
    return debug_string(static_cast<std::underlying_type_t<T>>(value));
  } else {
    return "<value of unprintable type>";
  }
}

}  // namespace harness
