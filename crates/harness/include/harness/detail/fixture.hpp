// How a test with a fixture runs: the fixture made, the body run on it, the
// fixture destroyed (harness/fixture.hpp).
#pragma once

#include <cstdint>

#include "harness/detail/fixed_name.hpp"
#include "harness/text.hpp"

namespace harness::detail {

// Fails the test with "set-up of <fixture> threw <the exception being handled>";
// a failed assertion or a skip (HARNESS_SKIP) it passes on as it is.
[[noreturn]] void set_up_threw(Text fixture, const char* file, std::uint32_t line);

// A fresh fixture, or the set-up's failure: returned as it is made, so that a
// fixture need be neither copyable nor movable.
template <class Fixture, FixedName fixture_name, FixedName file, std::uint32_t line>
Fixture set_up() {
  try {
    return Fixture();
  } catch (...) {
    set_up_threw(fixture_name.view(), file.text, line);
  }
}

// The test's body, as the registry calls it: the fixture made, `body` run on it, the fixture destroyed.
template <class Fixture, auto body, FixedName fixture_name, FixedName file, std::uint32_t line>
void run_with_fixture() {
  Fixture fixture = set_up<Fixture, fixture_name, file, line>();
  body(fixture);
}

// The column of a HARNESS_TEST_F's test name when the macro starts its line
// and one space follows the comma: HARNESS_TEST_F(Fixture, name).
constexpr std::uint32_t fixture_name_column(Text fixture) {
  return static_cast<std::uint32_t>(sizeof("HARNESS_TEST_F(") + fixture.size() + 2);
}

}  // namespace harness::detail
