// The record a test's child writes on its result descriptor, read back as the
// parent reads it: every failure survives whatever bytes its file and message
// hold, and nothing short of a whole record passes for a result.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "isolate/result_record.hpp"

namespace harness_tests {
namespace {

using namespace std::string_literals;
using harness::ChildResult;
using harness::decode_result;
using harness::encode_result;
using harness::Failure;

constexpr std::uint32_t max_line = std::numeric_limits<std::uint32_t>::max();

TEST(ResultRecord, PassRoundTrips) {
  const ChildResult result = decode_result(encode_result(std::nullopt));
  EXPECT_TRUE(result.complete);
  EXPECT_FALSE(result.failure);
}

struct Written {
  Failure failure;
};

void PrintTo(const Written& written, std::ostream* out) {
  const Failure& failure = written.failure;
  *out << testing::PrintToString(failure.file) << ':' << failure.line << ' '
       << testing::PrintToString(failure.message.substr(0, 40));
}

class FailureRecord : public testing::TestWithParam<Written> {};

TEST_P(FailureRecord, RoundTripsEveryByte) {
  const Failure& written = GetParam().failure;
  const ChildResult result = decode_result(encode_result(written));
  ASSERT_TRUE(result.complete);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->file, written.file);
  EXPECT_EQ(result.failure->message, written.message);
  EXPECT_EQ(result.failure->line, written.line);
  // A failure comes back a failure, a skip a skip, with its reason as the message.
  EXPECT_EQ(result.failure->kind, written.kind);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureRecord,
                         testing::Values(Written{{"assertion failed: x == 1", "crates/app/tests/a.cpp", 12}},
                                         Written{{"", "", 0}}, Written{{"message", "", 7}},
                                         Written{{"", "file.cpp", max_line}}, Written{{"two\nlines\n", "a\nb.cpp", 3}},
                                         Written{{"nul \0 inside"s, "f\0ile"s, 4}}, Written{{"\n", "\n", 1}},
                                         Written{{"5\nlooks like a header", "12\n3\n", 9}}, Written{{"P", "F", 1}},
                                         Written{{"\xff\xfe not UTF-8", "\xc3", 2}},
                                         Written{{std::string(100000, 'm'), std::string(5000, '\n'), 6}},
                                         Written{{"no network", "a.cpp", 3, harness::FailureKind::Skipped}},
                                         Written{{"", "", 0, harness::FailureKind::Skipped}},
                                         Written{{"F", "S\n", 1, harness::FailureKind::Skipped}}));

// Cut anywhere before its message, a record is no result; cut inside the
// message it reads as the shorter message, which the record cannot tell.
TEST(ResultRecord, CutRecordIsIncompleteUntilItsMessage) {
  const Failure written{"the message", "dir/file.cpp", 42};
  const std::string record = encode_result(written);
  const std::size_t message_start = record.size() - written.message.size();
  for (std::size_t length = 0; length < record.size(); ++length) {
    SCOPED_TRACE(testing::PrintToString(record.substr(0, length)));
    const ChildResult result = decode_result(std::string_view(record).substr(0, length));
    if (length < message_start) {
      EXPECT_FALSE(result.complete);
    } else {
      ASSERT_TRUE(result.complete);
      ASSERT_TRUE(result.failure);
      EXPECT_EQ(result.failure->file, written.file);
      EXPECT_EQ(result.failure->message, written.message.substr(0, length - message_start));
    }
  }
}

class MalformedRecord : public testing::TestWithParam<std::string> {};

TEST_P(MalformedRecord, IsNoResult) {
  const ChildResult result = decode_result(GetParam());
  EXPECT_FALSE(result.complete);
  EXPECT_FALSE(result.failure);
}

INSTANTIATE_TEST_SUITE_P(Garbage, MalformedRecord,
                         testing::Values("", "p", "PP", "P\n", " P", "\0"s, "P\0"s, "X1\n0\n", "f1\n0\n", "\nF1\n0\n",
                                         // Numbers that are not plain decimals.
                                         "F\n0\n", "F1\n\n", "F-1\n0\n", "F+1\n0\n", "F 1\n0\n", "F1 \n0\n",
                                         "F0x1\n0\n", "F1\n-1\n", "F1\n+0\n", "F1\r\n0\r\n", "F\xd9\xa1\n0\n",
                                         "F1\0\n0\n"s));

INSTANTIATE_TEST_SUITE_P(OutOfRange, MalformedRecord,
                         testing::Values("F4294967296\n0\n",            // one past the largest line
                                         "F18446744073709551616\n0\n",  // past any 64-bit number
                                         "F99999999999999999999999999\n0\n",
                                         "F1\n3\nab",  // a file longer than the rest
                                         "F1\n18446744073709551615\nab", "F1\n18446744073709551616\n"));

// The processes a test left running come back with its pass or failure, and
// a record that does not count them reads as none left.
TEST(ResultRecord, LeftoversRoundTripWithEitherOutcome) {
  const Failure failure{"message", "file.cpp", 3};
  for (const std::size_t leftovers : {std::size_t{0}, std::size_t{1}, std::size_t{12}, SIZE_MAX}) {
    for (const std::optional<Failure>& written : {std::optional<Failure>{}, std::optional<Failure>{failure}}) {
      SCOPED_TRACE(testing::Message() << leftovers << (written ? " failed" : " passed"));
      const ChildResult result = decode_result(encode_result(written, leftovers));
      ASSERT_TRUE(result.complete);
      EXPECT_EQ(result.leftovers, leftovers);
      ASSERT_EQ(result.failure.has_value(), written.has_value());
      if (written) {
        EXPECT_EQ(result.failure->message, written->message);
      }
    }
  }
  EXPECT_EQ(decode_result(encode_result(failure)).leftovers, 0u);
}

INSTANTIATE_TEST_SUITE_P(Leftovers, MalformedRecord,
                         testing::Values("L", "L1", "L1\n", "L0\nP", "L\nP", "L-1\nP", "L1\nL1\nP", "L1P",
                                         "L18446744073709551616\nP", "PL1\n"));

TEST(ResultRecord, LargestLineAndEmptyPartsAreAccepted) {
  const ChildResult result = decode_result("F4294967295\n0\n");
  ASSERT_TRUE(result.complete);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->line, max_line);
  EXPECT_EQ(result.failure->file, "");
  EXPECT_EQ(result.failure->message, "");
}

}  // namespace
}  // namespace harness_tests
