/*
 * Turns a line-by-line JSON report and a fixture's marked source lines into maps keyed by test
 * name, so that a caller can look up both under one name. Neither function keeps state between
 * calls.
 */
#include "report_reading.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include <string_view>

namespace harness_tests {

std::map<std::string, ReportedTest> reported_tests(const std::string& report) {
  std::map<std::string, ReportedTest> tests;
  std::size_t begin = 0;
  while (begin < report.size()) {
    const std::size_t end = report.find('\n', begin);
    // Without a final line feed `end` is npos, and substr cuts the huge count down to the rest of
    // the report.
    const nlohmann::json event = nlohmann::json::parse(report.substr(begin, end - begin));
    begin = end == std::string::npos ? report.size() : end + 1;
    if (event["type"] != "test") continue;
    ReportedTest& test = tests[event["name"].get<std::string>()];
    test.names_of_events.push_back(event["event"].get<std::string>());
    test.tags = event.value("tags", std::vector<std::string>{});
    // These events leave the result fields alone, so a test that only started keeps an empty
    // `event`. Of several later events, the last one wins.
    if (event["event"] == "started" || event["event"] == "slow") continue;
    test.event = event["event"].get<std::string>();
    test.message = event.value("message", "");
    test.file = event.value("file", "");
    test.line = event.value("line", 0);
    test.failure_kind = event.value("failure_kind", "");
    test.out = event.value("stdout", "");
    test.err = event.value("stderr", "");
  }
  return tests;
}

std::map<std::string, std::vector<int>> marked_lines(const std::string& path) {
  std::ifstream source(path);
  if (!source) throw std::runtime_error("cannot read " + path);
  constexpr std::string_view mark = "// at: ";
  std::map<std::string, std::vector<int>> lines;
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    const std::size_t at = line.rfind(mark);
    // The name is everything after the line's last mark, trailing spaces included.
    if (at != std::string::npos) lines[line.substr(at + mark.size())].push_back(number);
  }
  return lines;
}

}  // namespace harness_tests
