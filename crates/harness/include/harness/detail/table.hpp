// How a table test's cases become entries of the registry, named
// "<test>/<case>" at compile time (harness/table.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "harness/detail/fixed_name.hpp"
#include "harness/detail/indices.hpp"
#include "harness/registry.hpp"

namespace harness::detail {

template <class Cases>
using case_value = std::remove_cvref_t<decltype(std::declval<Cases&>()[0].value)>;

template <class Cases>
constexpr bool well_named(const Cases& cases) {
  for (std::size_t i = 0; i < count_of(cases); ++i) {
    if (cases[i].name.empty()) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (cases[j].name == cases[i].name) return false;
    }
  }
  return true;
}

// "<base>/<case I's name>" in static storage.
template <FixedName base, const auto& cases, std::size_t index>
struct CaseName {
  static constexpr Text part = cases[index].name;
  static constexpr std::size_t size = base.view().size() + 1 + part.size();
  static constexpr Chars<size> text = [] {
    Chars<size> joined{};
    std::size_t at = 0;
    for (const char c : base.view()) joined.text[at++] = c;
    joined.text[at++] = '/';
    for (const char c : part) joined.text[at++] = c;
    return joined;
  }();
  static constexpr Text name{text.text, size};
};

template <auto body, const auto& cases, std::size_t index>
void run_case() {
  body(cases[index].value);
}

// The column of a HARNESS_TEST_TABLE's test name when the macro starts its line.
inline constexpr std::uint32_t table_name_column = sizeof("HARNESS_TEST_TABLE(");

template <FixedName base, auto body, const auto& cases, std::size_t... index>
constexpr Entries<TestEntry, sizeof...(index)> case_entries(Indices<index...> /*indices*/, Text file,
                                                            std::uint32_t line, const TestOptions& options) {
  return {{entry_at(CaseName<base, cases, index>::name, file, line, table_name_column, base.view().size(),
                    &run_case<body, cases, index>, options)...}};
}

// The entries of a table's cases, in the table's order; the registry sorts them by name.
template <FixedName base, auto body, const auto& cases>
constexpr auto table_entries(Text file, std::uint32_t line, const TestOptions& options = {}) {
  static_assert(count_of(cases) > 0, "a table test has at least one case");
  static_assert(well_named(cases), "each case of a table has a name, and no other case of the table has it");
  return case_entries<base, body, cases>(make_indices<count_of(cases)>{}, file, line, options);
}

}  // namespace harness::detail
