// How a typed test's types become entries of the registry, named
// "<test><<type>>" at compile time from the list as written (harness/typed.hpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "harness/detail/fixed_name.hpp"
#include "harness/detail/indices.hpp"
#include "harness/registry.hpp"

namespace harness::detail {

// The types of a list as written: "int, std::map<int, long>, char" holds
// three, split at the commas outside brackets of any kind.
struct TypeListText {
  Text text;

  constexpr std::size_t size() const { return split(static_cast<std::size_t>(-1)).count; }
  constexpr Text operator[](std::size_t index) const { return split(index).part; }

 private:
  struct Split {
    std::size_t count;
    Text part;
  };

  static constexpr Text trimmed(Text part) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    return part;
  }

  // How many parts there are, and part `wanted` when there is one.
  constexpr Split split(std::size_t wanted) const {
    Split result{0, {}};
    int angles = 0;
    int others = 0;  // ( [ {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      const char c = i < text.size() ? text[i] : ',';
      if (c == '(' || c == '[' || c == '{') ++others;
      if (c == ')' || c == ']' || c == '}') --others;
      if (others == 0 && c == '<') ++angles;
      if (others == 0 && c == '>') --angles;
      if (c != ',' || angles > 0 || others > 0) continue;
      if (result.count == wanted) result.part = trimmed(text.substr(start, i - start));
      ++result.count;
      start = i + 1;
    }
    return result;
  }
};

template <FixedName types>
constexpr bool distinct_types() {
  constexpr TypeListText list{types.view()};
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].empty()) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (list[j] == list[i]) return false;
    }
  }
  return true;
}

// "<base><<type I as written>>" in static storage.
template <FixedName base, FixedName types, std::size_t index>
struct TypedName {
  static constexpr Text part = TypeListText{types.view()}[index];
  static constexpr std::size_t size = base.view().size() + part.size() + 2;
  static constexpr Chars<size> text = [] {
    Chars<size> joined{};
    std::size_t at = 0;
    for (const char c : base.view()) joined.text[at++] = c;
    joined.text[at++] = '<';
    for (const char c : part) joined.text[at++] = c;
    joined.text[at++] = '>';
    return joined;
  }();
  static constexpr Text name{text.text, size};
};

// The column of a HARNESS_TYPED_TEST's test name when the macro starts its line.
inline constexpr std::uint32_t typed_name_column = sizeof("HARNESS_TYPED_TEST(");

template <class Holder, FixedName base, FixedName types, class... Types, std::size_t... index>
constexpr Entries<TestEntry, sizeof...(Types)> typed_case_entries(Indices<index...> /*indices*/, Text file,
                                                                  std::uint32_t line) {
  return {{entry_at(TypedName<base, types, index>::name, file, line, typed_name_column, base.view().size(),
                    &Holder::template body<Types>)...}};
}

// The entries of a typed test, one per type in the list's order; the registry sorts them by name.
template <class Holder, FixedName base, FixedName types, class... Types>
constexpr auto typed_entries(Text file, std::uint32_t line) {
  static_assert(sizeof...(Types) > 0, "a typed test has at least one type");
  static_assert(TypeListText{types.view()}.size() == sizeof...(Types),
                "each type of a typed test is written out in its list, not made by a macro");
  static_assert(distinct_types<types>(), "no type is written twice in a typed test's list");
  return typed_case_entries<Holder, base, types, Types...>(make_indices<sizeof...(Types)>{}, file, line);
}

}  // namespace harness::detail
