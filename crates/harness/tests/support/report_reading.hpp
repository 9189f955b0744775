// Reading what the report tests compare: a harness's JSON report, test by
// test; a value of an XML report, by XPath; and the `// at: NAME` marks in a
// fixture's source that say where a failure of test NAME points.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness_tests {

// A JSON report read back. A test's result is its last event other than
// "started" and "slow"; the summary is the suite's last event other than "started".
struct JsonReport {
  std::vector<nlohmann::json> results;            // every test's result, in the order reported
  std::map<std::string, nlohmann::json> by_name;  // each test's last result
  nlohmann::json summary;                         // null when the report has no end
};

// Reads `report`, one JSON object a line. Throws nlohmann::json::parse_error
// on a line that is not one, such as a line cut short or not UTF-8.
JsonReport read_json_report(std::string_view report);

// A test's result with the fields the authoring tests compare, empty when absent.
struct ReportedTest {
  std::string event{};  // "ok", "failed", "ignored", "not_run"
  std::string message{};
  std::string file{};
  int line = 0;
  std::string failure_kind{};  // "crashed", "timed_out", or empty
  std::string out{};           // captured standard output
  std::string err{};           // captured standard error
  std::vector<std::string> tags{};
};

// Each test's result in `report` (read by read_json_report), by name.
std::map<std::string, ReportedTest> reported_tests(std::string_view report);

// The value of the XPath `expression` in the XML file at `path`, as xmllint
// gives it, less the newline it ends with.
std::string xpath(const std::string& path, const std::string& expression);

// The line numbers of the marks `// at: NAME` in the file at `path`, for each
// NAME in the order they stand.
std::map<std::string, std::vector<int>> marked_lines(const std::string& path);

}  // namespace harness_tests
