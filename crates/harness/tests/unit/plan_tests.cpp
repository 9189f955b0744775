// shuffle() called in process: the orders it gives a plan.
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

#include "select/plan.hpp"

namespace harness_tests {
namespace {

std::vector<std::string_view> order_of(const harness::Plan& plan) {
  std::vector<std::string_view> names;
  for (const harness::PlannedTest& planned : plan.tests) names.push_back(planned.test->name);
  return names;
}

// The smallest plan worth shuffling is shuffled too: across seeds, each of its orders comes up.
TEST(Shuffle, TwoTestsComeInBothOrders) {
  const harness::TestEntry tests[] = {{.name = "first"}, {.name = "second"}};
  std::set<std::vector<std::string_view>> orders;
  for (std::uint64_t seed = 0; seed < 64; ++seed) {
    harness::Plan plan = harness::select_tests(tests, {});
    harness::shuffle(plan, seed);
    EXPECT_EQ(plan.shuffle_seed, seed);
    orders.insert(order_of(plan));
  }
  EXPECT_EQ(orders, (std::set<std::vector<std::string_view>>{{"first", "second"}, {"second", "first"}}));
}

}  // namespace
}  // namespace harness_tests
