// Tests with a fixture: shared set-up and tear-down as an ordinary type, whose
// constructor runs before the body and whose destructor runs after it,
// whether the body passed or failed. The body gets the fixture as `fixture`:
//   struct Catalogue {
//     Catalogue() : items(load("catalogue.txt")) {}
//     std::vector<Item> items;
//   };
//   HARNESS_TEST_F(Catalogue, lists_every_item) { HARNESS_ASSERT_EQ(fixture.items.size(), 3); }
//
// A set-up that fails is the test's failure: a failed assertion in the
// constructor with its own report, an exception as "set-up of <Fixture>
// threw <type>: <what()>", at the test's name. The body does not run then.
// A destructor must not throw, so a tear-down verifies with the non-fatal
// HARNESS_CHECK... (harness/assert.hpp), whose failures the test reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "harness/failure.hpp"
#include "harness/fixed_name.hpp"
#include "harness/test_entry.hpp"

namespace harness::detail {

// Fails the test with "set-up of <fixture> threw <the exception being handled>".
[[noreturn]] void set_up_threw(std::string_view fixture, const char* file, std::uint32_t line);

// The test's body, as the registry calls it: the fixture made, `body` run on it, the fixture destroyed.
template <class Fixture, auto body, FixedName fixture_name, FixedName file, std::uint32_t line>
void run_with_fixture() {
  std::optional<Fixture> fixture;
  try {
    fixture.emplace();
  } catch (const AssertionFailure&) {
    throw;
  } catch (...) {
    set_up_threw(fixture_name.view(), file.text, line);
  }
  body(*fixture);
}

// The column of a HARNESS_TEST_F's test name when the macro starts its line
// and one space follows the comma: HARNESS_TEST_F(Fixture, name).
constexpr std::uint32_t fixture_name_column(std::string_view fixture) {
  return static_cast<std::uint32_t>(sizeof("HARNESS_TEST_F(") + fixture.size() + 2);
}

}  // namespace harness::detail

// Defines the test `name` with a fresh `Fixture`, default-constructed, for its
// body, which sees it as `fixture`. An optional third argument is a TestOptions.
#define HARNESS_TEST_F(Fixture, name, ...)                                                                            \
  static_assert(std::is_default_constructible_v<Fixture>, "a fixture is made by its default constructor");            \
  static void name(Fixture& fixture);                                                                                 \
  HARNESS_REGISTERED static constexpr ::harness::TestEntry name##_test = ::harness::detail::entry_at(                 \
      #name, __FILE__, __LINE__, ::harness::detail::fixture_name_column(#Fixture), sizeof(#name) - 1,                 \
      &::harness::detail::run_with_fixture<Fixture, &name, #Fixture, __FILE__, __LINE__> __VA_OPT__(, ) __VA_ARGS__); \
  static void name([[maybe_unused]] Fixture& fixture)
