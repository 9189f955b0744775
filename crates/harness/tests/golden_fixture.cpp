// A test executable with one test of each kind of result, whose reports the
// golden tests compare byte for byte. Editing it moves line numbers in the
// reports: regenerate the golden files then (golden/README.md).
#include <harness/harness.hpp>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

HARNESS_TEST(adds_up) { HARNESS_ASSERT_EQ(2 + 2, 4); }

HARNESS_TEST(compares_markup) {
  const std::string got = "<a href=\"x\">Tom & 'Jerry'</a>";
  HARNESS_ASSERT_EQ(got, std::string("<a href='x'>Tom &amp; Jerry</a>"));
}

HARNESS_TEST(throws_runtime_error) { throw std::runtime_error("disk <full> & \"gone\""); }

HARNESS_TEST(fails_as_expected, {.expected_failure = {true, "boom"}}) { harness::fail("boom, as planned"); }

HARNESS_TEST(fails_unexpectedly_well, {.expected_failure = {true, "boom"}}) {}

HARNESS_TEST(waits_for_fixture, {.ignored = true, .ignore_message = "needs <hardware> & \"luck\""}) {}

HARNESS_TEST(ignored_silently, {.ignored = true}) {}

HARNESS_TEST(prints_and_passes) {
  std::puts("stdout line");
  std::fputs("stderr line without newline", stderr);
}

HARNESS_TEST(prints_and_fails) {
  std::puts("état: <ok> & \"fine\"");
  HARNESS_ASSERT(1 > 2);
}

HARNESS_TEST(unicode_名前) { HARNESS_ASSERT_EQ(std::string("é"), std::string("\xC3\xA9")); }

}  // namespace
