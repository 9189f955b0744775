// GoogleTest's test filter, as --gtest_filter and GTEST_FILTER give it:
// POSITIVE[-NEGATIVE], each a list of glob patterns separated by ':'. A test
// runs when its full name "SUITE.NAME" matches a positive pattern and no
// negative one. The suite is the executable's name, so that GoogleTest's
// clients (CMake's gtest_discover_tests, lit, gtest-parallel) can address our
// flat test names as they address theirs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "harness/registry.hpp"

namespace harness {

// GoogleTest's mark of a disabled test, which its clients look for in a name.
inline constexpr std::string_view gtest_disabled_prefix = "DISABLED_";

// A test's name in GoogleTest's dialect, in its listing, filters and reports:
// an ignored test is a disabled one, DISABLED_NAME, so that every GoogleTest
// client (gtest_discover_tests, gtest-parallel, lit) leaves it out as it
// leaves out GoogleTest's own, and runs it only when asked to. A name that
// has the prefix already keeps it once.
//   gtest_test_name(make_entry("slow", ...)) == "slow", and "DISABLED_slow" when it is ignored
std::string gtest_test_name(const TestEntry& test);
// What the dialect puts before the test's name: the prefix, or nothing.
inline std::string_view gtest_name_prefix(const TestEntry& test) noexcept {
  return test.ignored && !test.name.starts_with(gtest_disabled_prefix) ? gtest_disabled_prefix : std::string_view();
}
void append_gtest_test_name(std::string& out, const TestEntry& test);

// Whether `pattern` matches all of `name`. '*' matches any run of bytes, the
// empty one included, '?' any one byte; every other byte matches itself. There
// are no escapes, as in GoogleTest. Takes at most about
// pattern.size() * name.size() steps: a mismatch after a '*' only ever resumes
// from the last '*', never from earlier ones.
//   glob_matches("Suite.*_fails", "Suite.parse_fails") == true
//   glob_matches("a?c", "abbc") == false
bool glob_matches(std::string_view pattern, std::string_view name) noexcept;

class GtestFilter {
 public:
  // Reads a filter. The first '-' ends the positive patterns; the rest, any
  // further '-' included, are the negative ones. An empty positive list before
  // a '-' means "*". Without a '-', an empty filter is one empty pattern,
  // which matches no test: GoogleTest runs nothing for --gtest_filter= too.
  //   GtestFilter("-*.slow_*:*.network_*") runs all but slow and network tests
  explicit GtestFilter(std::string_view filter);

  // Whether the test whose full name is `full_name` ("SUITE.NAME") is selected.
  bool matches(std::string_view full_name) const noexcept;

  // Whether the positive patterns name tests rather than match them: none
  // has a '*' or '?', and one at least is not empty. A run asked for named
  // tests that selects none has lost them, as a ctest entry of a renamed test.
  //   GtestFilter("Suite.a:Suite.b").names_tests() == true
  //   GtestFilter("Suite.*").names_tests() == false, and so for "-Suite.a" and ""
  bool names_tests() const noexcept;

 private:
  std::vector<std::string> positive_;
  std::vector<std::string> negative_;
};

}  // namespace harness
