// What a run in threads reports when the process does not end normally:
// killed while a test hangs, the report so far is out already; ended by a
// test's exit(), quick_exit() or crash, the report is completed and the
// status is a failure; ended by _exit(), which nothing in the process can
// see, the report visibly lacks its end.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "fixture_process.hpp"
#include "live_process.hpp"

namespace report_tests {
namespace {

using namespace std::chrono_literals;

// Longer than any wait for a report line should need, short enough to fail quickly.
constexpr auto patience = 10s;

struct StallCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> lines;  // what must be out while the third test hangs
};

const StallCase stall_cases[] = {
    {"pretty_one_thread",
     {"--test-threads", "1"},
     {"\nrunning 3 tests\n", "test stall_1_passes ... ok\n", "test stall_2_fails ... FAILED\n"}},
    {"pretty_threads",
     {"--test-threads", "4"},
     {"\nrunning 3 tests\n", "test stall_1_passes ... ok\n", "test stall_2_fails ... FAILED\n"}},
    {"json_one_thread",
     {"--test-threads", "1", "--format", "json"},
     {R"({"type":"suite","event":"started","test_count":3})", R"({"type":"test","event":"ok","name":"stall_1_passes")",
      R"({"type":"test","event":"failed","name":"stall_2_fails")",
      R"({"type":"test","event":"started","name":"stall_3_hangs"})"}},
    {"json_threads",
     {"--test-threads", "4", "--format", "json"},
     {R"({"type":"suite","event":"started","test_count":3})", R"({"type":"test","event":"ok","name":"stall_1_passes")",
      R"({"type":"test","event":"failed","name":"stall_2_fails")",
      R"({"type":"test","event":"started","name":"stall_3_hangs"})"}},
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class Stall : public testing::TestWithParam<StallCase> {};

// A run killed while its third test hangs, as a CI timeout kills it, has
// written out everything before: no event comes to push it out.
TEST_P(Stall, ReportSoFarIsOutWhileATestHangs) {
  const StallCase& c = GetParam();
  std::vector<std::string> args = {"stall_", "--color", "never"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  LiveProcess run(ABNORMAL_END_FIXTURE, args);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (const std::string& line : c.lines) {
    run.read_until(line, std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
  }
  run.kill();
  EXPECT_EQ(run.wait(), 128 + SIGKILL);
  for (const std::string& line : c.lines) EXPECT_TRUE(run.out().contains(line)) << line << " in:\n" << run.out();
  EXPECT_FALSE(run.out().contains("test result:")) << run.out();
}

INSTANTIATE_TEST_SUITE_P(Reports, Stall, testing::ValuesIn(stall_cases),
                         [](const testing::TestParamInfo<StallCase>& param) { return param.param.name; });

}  // namespace
}  // namespace report_tests
