// A test executable for GoogleTest's clients, built twice from this one file:
// on the harness, and on GoogleTest itself (GTEST_CLIENTS_AS_GOOGLETEST), so
// that what a client makes of the one can be compared with what it makes of
// the other, each test's file and line included. The tests stand in name
// order, the order GoogleTest lists them in being the order they are defined
// in. The ignored test, GoogleTest's disabled one, fails when it runs.
#ifdef GTEST_CLIENTS_AS_GOOGLETEST
#include <gtest/gtest.h>
#define CLIENT_TEST(name) TEST(gtest_clients_fixture, name)
#define CLIENT_IGNORED_TEST(name) TEST(gtest_clients_fixture, DISABLED_##name)
#define CLIENT_FAIL(message) FAIL() << (message)
#else
#include <harness/harness.hpp>
#define CLIENT_TEST(name) HARNESS_TEST(name)
#define CLIENT_IGNORED_TEST(name) HARNESS_TEST(name, {.ignored = true, .ignore_message = "needs the rig"})
#define CLIENT_FAIL(message) harness::fail(message)
#endif

#include <cstdio>

namespace {

int sum(int a, int b) { return a + b; }

CLIENT_TEST(adds_up) {
  if (sum(2, 2) != 4) CLIENT_FAIL("2 + 2 is not 4");
}

CLIENT_IGNORED_TEST(needs_the_rig) { CLIENT_FAIL("the rig is not connected"); }

CLIENT_TEST(prints_a_line) { std::puts("a line of output"); }

CLIENT_TEST(subtracts) {
  if (sum(5, -3) != 2) CLIENT_FAIL("5 - 3 is not 2");
}

}  // namespace
