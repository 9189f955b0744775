// Text as a template argument: a string literal held in a structural type, so
// that a test's name or file can select a template instance and be read back
// from it at compile time or as static storage.
#pragma once

#include <cstddef>
#include <string_view>

namespace harness::detail {

template <std::size_t size>
struct FixedName {
  // Implicit, so that a literal can be the template argument.
  consteval FixedName(const char (&literal)[size]) {
    for (std::size_t i = 0; i < size; ++i) text[i] = literal[i];
  }
  constexpr std::string_view view() const { return {text, size - 1}; }

  char text[size]{};  // with the terminating null; public, as a structural type must have it
};

}  // namespace harness::detail
