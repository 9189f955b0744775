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

#include <type_traits>

#include "harness/detail/fixture.hpp"
#include "harness/registry.hpp"

// Defines the test `name` with a fresh `Fixture`, default-constructed, for its
// body, which sees it as `fixture`. An optional third argument is a TestOptions.
#define HARNESS_TEST_F(Fixture, name, ...)                                                                            \
  static_assert(std::is_default_constructible_v<Fixture>, "a fixture is made by its default constructor");            \
  static void name(Fixture& fixture);                                                                                 \
  HARNESS_REGISTERED static constexpr ::harness::TestEntry name##_test = ::harness::detail::entry_at(                 \
      #name, __FILE__, __LINE__, ::harness::detail::fixture_name_column(#Fixture), sizeof(#name) - 1,                 \
      &::harness::detail::run_with_fixture<Fixture, &name, #Fixture, __FILE__, __LINE__> __VA_OPT__(, ) __VA_ARGS__); \
  static void name([[maybe_unused]] Fixture& fixture)
