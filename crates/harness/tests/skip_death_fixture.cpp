// A test executable that passes, skips a test at run time, ignores one by its
// definition and holds a death check: what test runners (ctest, prove) must
// show as passed and skipped, never failed.
#include <harness/harness.hpp>

#include <cstdlib>

namespace {

HARNESS_TEST(passes) { HARNESS_ASSERT(1 + 1 == 2); }

HARNESS_TEST(skips_itself) { HARNESS_SKIP("no network here"); }

HARNESS_TEST(ignored_by_definition, {.ignored = true, .ignore_message = "slow"}) {}

HARNESS_TEST(exits_as_expected) { HARNESS_ASSERT_EXITS(std::exit(3), 3); }

}  // namespace
