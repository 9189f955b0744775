// run_test called in process: the failure message it makes of what a body threw.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/assert.hpp"
#include "harness/skip.hpp"
#include "run/runner.hpp"

namespace harness_tests {
namespace {

// An exception whose what() breaks the usual promise of a string.
struct NullWhat : std::exception {
  const char* what() const noexcept override { return nullptr; }
};

void throws_null_what() { throw NullWhat{}; }

TEST(RunTest, ExceptionWithoutWhatFailsWithAnEmptyMessage) {
  const harness::TestEntry entry = harness::make_entry("throws_null_what", "here.cpp", 7, &throws_null_what);
  const std::optional<harness::Failure> failure = harness::run_test(entry);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message, "test threw harness_tests::(anonymous namespace)::NullWhat: ");
  EXPECT_EQ(failure->file, "here.cpp");
  EXPECT_EQ(failure->line, 7u);
}

void skips() { HARNESS_SKIP("no network"); }
constexpr std::uint32_t skip_line = __LINE__ - 1;

// A skip inside a check of exceptions is no exception of the statement's: it
// passes through every such check, fatal or not, and the test ends as skipped.
TEST(RunTest, ASkipPassesThroughTheChecksOfExceptions) {
  const std::vector<std::pair<std::string_view, void (*)()>> bodies{
      {"throws", [] { HARNESS_ASSERT_THROWS(skips()); }},
      {"throws as a std::exception", [] { HARNESS_ASSERT_THROWS_AS(skips(), std::exception); }},
      {"throws with", [] { HARNESS_ASSERT_THROWS_WITH(skips(), std::runtime_error, "network"); }},
      {"does not throw", [] { HARNESS_ASSERT_NO_THROW(skips()); }},
      {"checks it throws", [] { HARNESS_CHECK_THROWS(skips()); }},
      {"checks it does not throw", [] { HARNESS_CHECK_NO_THROW(skips()); }},
  };
  for (const auto& [name, body] : bodies) {
    const harness::TestEntry entry = harness::make_entry(name, "here.cpp", 7, body);
    const std::optional<harness::Failure> failure = harness::run_test(entry);
    if (!failure) {
      ADD_FAILURE() << name << ": passed";
      continue;
    }
    EXPECT_EQ(failure->kind, harness::FailureKind::Skipped) << name << ": " << failure->message;
    EXPECT_EQ(failure->message, "no network") << name;
    EXPECT_EQ(failure->line, skip_line) << name;
  }
}

}  // namespace
}  // namespace harness_tests
