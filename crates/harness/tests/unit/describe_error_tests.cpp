// How harness::expect describes the error values tests commonly hold.
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "failure_of.hpp"
#include "harness/assert.hpp"
#include "harness/debug_format.hpp"
#include "harness/read_file.hpp"

namespace {

enum class Parse { Empty, TooLong };
std::string_view display_name(Parse parse) { return parse == Parse::Empty ? "Empty" : "TooLong"; }

TEST(DescribeError, UsesTheErrorsOwnDescription) {
  EXPECT_EQ(harness::describe_error(std::string("disk on fire")), "disk on fire");
  EXPECT_EQ(harness::describe_error(std::make_error_code(std::errc::permission_denied)), "Permission denied");
  EXPECT_EQ(harness::describe_error(std::errc::invalid_argument), "Invalid argument");
  EXPECT_EQ(harness::describe_error(std::io_errc::stream), std::make_error_code(std::io_errc::stream).message());
  EXPECT_EQ(harness::describe_error(harness::ReadError{{}, 12}), "stream did not contain valid UTF-8 (byte 12)");
}

TEST(DescribeError, FallsBackToTheDebugForm) {
  EXPECT_EQ(harness::describe_error(Parse::TooLong), "TooLong");
  EXPECT_EQ(harness::describe_error(42), "42");
}

// A result type of a project's own with std::expected's members: expect
// unwraps it as it does a std::expected, and describes its error the same way.
struct Parsed {
  using value_type = int;
  using error_type = std::errc;
  bool parsed;
  bool has_value() const { return parsed; }
  std::errc error() const { return std::errc::invalid_argument; }
  int operator*() const { return 7; }
};

TEST(Expect, UnwrapsATypeLikeExpected) {
  EXPECT_EQ(harness::expect(Parsed{true}, "count"), 7);
  EXPECT_EQ(harness_tests::failure_of([] { harness::expect(Parsed{false}, "count"); }), "count: Invalid argument");
}

}  // namespace
