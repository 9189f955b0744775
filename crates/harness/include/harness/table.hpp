// Table tests: one body over a table of cases, each case a test of its own
// named "<test>/<case>", listed, selected, run, isolated and reported like any
// other. The body gets the case's value as `param`:
//   struct Square { int side; int area; };
//   constexpr harness::TableCase<Square> squares[] = {{"unit", {1, 1}}, {"three", {3, 9}}};
//   HARNESS_TEST_TABLE(area_of_square, squares) { HARNESS_ASSERT_EQ(param.side * param.side, param.area); }
// registers area_of_square/unit and area_of_square/three.
//
// The table is a constexpr array (a C array or a std::array), so that every
// entry and name is made at compile time: the values are of a literal type
// (numbers, std::string_view or harness::Text, enumerations, structs of them), and each case's
// name is not empty and is its table's only one of that name.
#pragma once

#include "harness/detail/table.hpp"
#include "harness/registry.hpp"

namespace harness {

// One case of a table test: the name its test's name ends with and the value its body receives.
template <class T>
struct TableCase {
  Text name;
  T value;
};

}  // namespace harness

// Defines the body `name` over the cases of `cases` and registers a test per
// case, "name/<case>", all as `name##_tests`. An optional third argument is a
// TestOptions, which every case has.
#define HARNESS_TEST_TABLE(name, cases, ...)                                                                \
  static void name(const ::harness::detail::case_value<decltype(cases)>& param);                            \
  HARNESS_REGISTERED static constexpr auto name##_tests =                                                   \
      ::harness::detail::table_entries<#name, &name, cases>(__FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__); \
  static void name([[maybe_unused]] const ::harness::detail::case_value<decltype(cases)>& param)
