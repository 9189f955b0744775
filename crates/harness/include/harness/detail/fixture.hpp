// How a test with a fixture runs: the fixture made, the body run on it, the
// fixture destroyed (harness/fixture.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "harness/detail/fixed_name.hpp"
#include "harness/failure.hpp"

namespace harness::detail {

// Fails the test with "set-up of <fixture> threw <the exception being handled>";
// a skip (HARNESS_SKIP) it passes on, which skips the test.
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
