// A test executable of nine passing tests, for splitting into shards: Bazel
// runs it as a sharded test, and the Bazel protocol test checks that the
// shards together run each test once. No name is part of another, so that a
// name as a filter selects one test.
#include <harness/harness.hpp>

namespace {

HARNESS_TEST(one) {}
HARNESS_TEST(two) {}
HARNESS_TEST(three) {}
HARNESS_TEST(four) {}
HARNESS_TEST(five) {}
HARNESS_TEST(six) {}
HARNESS_TEST(seven) {}
HARNESS_TEST(eight) {}
HARNESS_TEST(nine) {}

}  // namespace
