// Death checks the run must bound or see through (death_hazards_fixture): a
// statement that hangs ends at the run's time limit, on threads and
// isolated, as a test past its limit does; and the copy that runs a test
// again for a check's child runs no other check's statement in its place.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "report_reading.hpp"
#include "run_process.hpp"

namespace harness_tests {
namespace {

struct DeathCase {
  std::vector<std::string> args;  // before --exact TEST
  std::string test;
  std::string failure_kind;  // empty when none
  std::string message;       // part of the failure message
};

TEST(DeathHazards, EachFailsSayingWhy) {
  const std::string second_check = std::to_string(marked_lines(DEATH_HAZARDS_FIXTURE_SOURCE).at("second_check").at(0));
  const std::vector<DeathCase> cases{
      {{"--timeout", "0.5"}, "hangs_in_a_death_check", "timed_out", "test timed out after 0.5 s"},
      {{"--test-threads", "1", "--timeout", "0.5"},
       "hangs_in_a_death_check",
       "timed_out",
       "test timed out after 0.5 s"},
      {{"--isolate", "--timeout", "0.5"}, "hangs_in_a_death_check", "timed_out", "test timed out after 0.5 s"},
      {{},
       "comes_to_another_check_when_run_again",
       "",
       "the test, run again in a process of its own, came to the death check on line " + second_check + " instead"},
  };
  for (const DeathCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " " + c.test);
    std::vector<std::string> args{"--format", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--exact", c.test});
    const ProcessResult run = run_process(DEATH_HAZARDS_FIXTURE, args);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const auto events = read_json_report(run.out).by_name;
    ASSERT_TRUE(events.contains(c.test)) << run.out;
    const nlohmann::json& event = events.at(c.test);
    EXPECT_EQ(event["event"], "failed") << event.dump();
    EXPECT_EQ(event.value("failure_kind", ""), c.failure_kind) << event.dump();
    EXPECT_TRUE(event.value("message", "").contains(c.message)) << event.dump();
  }
}

}  // namespace
}  // namespace harness_tests
