// Text as a template argument: a string literal held in a structural type, so
// that a test's name or file can select a template instance and be read back
// from it at compile time or as static storage.
#pragma once

#include <cstddef>

#include "harness/text.hpp"

namespace harness::detail {

template <std::size_t size>
struct FixedName {
  // Implicit, so that a literal can be the template argument.
  consteval FixedName(const char (&literal)[size]) {
    for (std::size_t i = 0; i < size; ++i) text[i] = literal[i];
  }
  constexpr Text view() const { return {text, size - 1}; }

  char text[size]{};  // with the terminating null; public, as a structural type must have it
};

// Characters made at compile time, kept in static storage.
template <std::size_t size>
struct Chars {
  char text[size];
};

// Entries made at compile time, side by side as the registry's section lays them out.
template <class Entry, std::size_t count>
struct Entries {
  Entry entries[count];

  constexpr const Entry* data() const { return entries; }
  constexpr std::size_t size() const { return count; }
  constexpr const Entry* begin() const { return entries; }
  constexpr const Entry* end() const { return entries + count; }
  constexpr const Entry& operator[](std::size_t index) const { return entries[index]; }
};

// How many elements a C array or a std::array holds.
template <class T, std::size_t count>
constexpr std::size_t count_of(const T (&/*array*/)[count]) {
  return count;
}
template <class Array>
constexpr std::size_t count_of(const Array& array) {
  return array.size();
}

}  // namespace harness::detail
