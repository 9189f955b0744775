// Reading what the report tests compare: a harness's JSON report, test by
// test, and the `// at: NAME` marks in a fixture's source that say where a
// failure of test NAME points.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace harness_tests {

// A test's last event in a JSON report.
struct ReportedTest {
  std::string event{};  // "ok", "failed", "ignored", "not_run"
  std::string message{};
  std::string file{};
  int line = 0;
  std::string failure_kind{};  // "crashed", "timed_out", or empty
  std::string out{};           // captured standard output
  std::string err{};           // captured standard error
  std::vector<std::string> tags{};
  std::vector<std::string> names_of_events{};  // each event's "event", in order
};

// Every test of `report` (one JSON object per line) by name.
std::map<std::string, ReportedTest> reported_tests(const std::string& report);

// The line numbers of the marks `// at: NAME` in the file at `path`, for each
// NAME in the order they stand.
std::map<std::string, std::vector<int>> marked_lines(const std::string& path);

}  // namespace harness_tests
