// The failure messages of messages_fixture, one failing assertion per test,
// compared byte for byte with golden/messages.txt: its pretty report on one
// thread, without colour or times.
#include <gtest/gtest.h>

#include <string>

#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

TEST(MessageGolden, PrettyReportOfEachKindOfValue) {
  const ProcessResult run = run_process(
      {MESSAGES_FIXTURE_PATH, "--test-threads", "1", "--color", "never", "--no-time"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, golden_report("messages.txt", run.out)) << regenerate_golden;
}

}  // namespace
}  // namespace harness_tests
