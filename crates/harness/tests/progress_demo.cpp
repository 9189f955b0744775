// The run the README's picture of a terminal shows: a few hundred short
// tests, one slow one and one failure. Not a test of the suite.
#include <harness/harness.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <thread>

namespace {

constexpr std::size_t count = 300;

// "parser_case_000" ...: short tests that differ only in their number.
constexpr auto names = [] {
  std::array<std::array<char, 16>, count> all{};
  constexpr std::string_view prefix = "parser_case_";
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t c = 0; c < prefix.size(); ++c) all[i][c] = prefix[c];
    all[i][12] = static_cast<char>('0' + i / 100);
    all[i][13] = static_cast<char>('0' + i / 10 % 10);
    all[i][14] = static_cast<char>('0' + i % 10);
  }
  return all;
}();

void short_work() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

HARNESS_REGISTERED constexpr auto short_tests = [] {
  std::array<harness::TestEntry, count> tests{};
  for (std::size_t i = 0; i < count; ++i) {
    tests[i] = harness::make_entry(std::string_view(names[i].data(), 15), __FILE__, __LINE__, &short_work);
  }
  return tests;
}();

HARNESS_TEST(cache_warms_up_under_load) { std::this_thread::sleep_for(std::chrono::seconds(6)); }

// Named to run about when the slow test passes its threshold, both in the picture.
HARNESS_TEST(parser_case_062_rejects_unknown_keys) {
  const std::string_view key = "timeout";
  HARNESS_ASSERT_EQ(key, "time_out");
}

}  // namespace
