// The debug form of a value, as failure reports show it. In this order:
//   bool                      true, false
//   text (strings, views, character arrays and pointers, char8_t text too)
//                             between double quotation marks, escaped; a null
//                             character pointer as nullptr
//   an enumeration or class with a display_name(value) the user writes
//                             that name
//   a number                  as written in source: 1.5, -3, 0.30000000000000004
//   nullptr, a pointer, a smart pointer     nullptr, or the address: 0x7ffd1234
//   std::error_code           generic:2 (No such file or directory)
//   std::filesystem::path     its text, quoted
//   std::chrono::duration     1500ms, 2s, 3[1/60]s
//   optional, expected        optional(5), nullopt, expected(5), unexpected(...)
//   variant                   variant<1>(2.5): the alternative's index and value
//   a type with a user's operator<< on std::ostream     what it writes
//   a map                     {"a": 1, "b": 2}
//   a range, a C array        {1, 2, 3}; a long one its first 16 elements, then
//                             ", ...}" and the count: {0, 1, ..., 15, ...} (100 elements)
//   pair, tuple               (1, "a")
//   an enumeration            its type and integer: Light(2)
//   anything else             its size and bytes in hex: 4-byte object <01 00 00 00>
// The forms are written by harness/detail/print.hpp, which the checks use
// without a standard header; this header gives them as a std::string, for a
// test that checks what a value prints as.
#pragma once

#include <string>
#include <utility>

#include "harness/detail/messages.hpp"
#include "harness/detail/print.hpp"

namespace harness {

template <class T>
std::string debug_string(const T& value) {
  detail::Out out;
  detail::print(out, value);
  return std::move(out.text);
}

// The description of an error value, as harness::expect gives it: its
// message() when it has one (error codes and std::errc included), else its
// debug form.
template <class E>
std::string describe_error(const E& error) {
  detail::Out out;
  detail::put_error(out, error);
  return std::move(out.text);
}

}  // namespace harness
