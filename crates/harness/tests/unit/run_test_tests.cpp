// run_test called in process: the failure message it makes of what a body threw.
#include <gtest/gtest.h>

#include <exception>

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

}  // namespace
}  // namespace harness_tests
