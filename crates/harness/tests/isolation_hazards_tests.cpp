// --isolate against tests that misuse their own process
// (isolation_hazards_fixture): closing the descriptors it did not open may not
// cost a test its result.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "fixture_process.hpp"

namespace report_tests {
namespace {

using namespace std::chrono_literals;

// One line of HAZARDS_PID_FILE: a process a test started, and who started it.
struct Started {
  pid_t harness;
  pid_t child;
  pid_t started;
};

std::vector<Started> read_started(const std::string& path) {
  std::vector<Started> lines;
  std::ifstream file(path);
  for (Started line{}; file >> line.harness >> line.child >> line.started;) lines.push_back(line);
  return lines;
}

// True once `pid` names no process, or a zombie only, which has ended (reaping
// it is its new parent's business). Waits up to two seconds for it to go.
bool gone(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  do {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (const auto close = text.rfind(')'); close != std::string::npos && text.substr(close, 3) == ") Z") return true;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void expect_all_gone(const std::vector<Started>& started) {
  for (const Started& line : started) {
    EXPECT_TRUE(gone(line.child)) << "test process " << line.child << " outlived the run";
    EXPECT_TRUE(gone(line.started)) << "process " << line.started << " started by a test outlived the run";
  }
}

// The finished events of a JSON report by test name, and the closing summary under "".
std::map<std::string, nlohmann::json> finished_events(const std::string& report) {
  std::map<std::string, nlohmann::json> events;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json event = nlohmann::json::parse(line);
    if (event["event"] == "started") continue;
    events[event["type"] == "suite" ? std::string() : event.value("name", "")] = event;
  }
  return events;
}

struct HazardCase {
  std::string label;
  std::string test;
  std::vector<std::string> args;  // after the common ones, so that a later --timeout counts
  std::vector<std::string> env;
  std::string event;         // the JSON event
  std::string failure_kind;  // empty when none
  std::string message;       // part of the failure message
  bool starts_process;       // the test records a process it started
};

void PrintTo(const HazardCase& c, std::ostream* out) { *out << c.label; }

class Hazard : public testing::TestWithParam<HazardCase> {};

TEST_P(Hazard, IsReportedAsWhatTheTestDidAndLeavesNoProcess) {
  const HazardCase& c = GetParam();
  const std::string pid_file = temporary_path("hazard_" + c.label);
  std::remove(pid_file.c_str());
  std::vector<std::string> args = {"--isolate", "--format", "json", "--timeout", "5", "--exact", c.test};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::vector<std::string> env = c.env;
  env.push_back("HAZARDS_PID_FILE=" + pid_file);

  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE, args, env);
  EXPECT_EQ(run.exit_code, c.event == "ok" ? 0 : 1) << run.err;
  const auto events = finished_events(run.out);
  ASSERT_TRUE(events.contains(c.test)) << run.out;
  const nlohmann::json& event = events.at(c.test);
  EXPECT_EQ(event["event"], c.event) << event.dump();
  EXPECT_EQ(event.value("failure_kind", ""), c.failure_kind) << event.dump();
  EXPECT_TRUE(event.value("message", "").contains(c.message)) << event.dump();

  const std::vector<Started> started = read_started(pid_file);
  EXPECT_EQ(started.size(), c.starts_process ? 1u : 0u);
  expect_all_gone(started);
  std::remove(pid_file.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Isolation, Hazard,
    testing::Values(
        // The result channel is not among the descriptors a test may close.
        HazardCase{"closed_descriptors", "closes_descriptors_then_fails", {}, {}, "failed", "",
                   "assertion failed: after_closing_descriptors", false}),
    [](const testing::TestParamInfo<HazardCase>& param) { return param.param.label; });

}  // namespace
}  // namespace report_tests
