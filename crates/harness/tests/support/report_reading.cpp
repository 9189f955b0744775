/*
 * Turns reports and fixture sources into values that tests compare. JSON is read in one pass, and
 * reported_tests builds on that pass's map by name, filling absent fields with defaults. XML
 * values come from running xmllint, and marks from a scan of the source text.
 */
#include "report_reading.hpp"

#include <fstream>
#include <stdexcept>

#include "run_process.hpp"

namespace harness_tests {

JsonReport read_json_report(std::string_view report) {
  JsonReport read;
  for (const std::string& line : lines_of(report)) {
    nlohmann::json event = nlohmann::json::parse(line);
    // Checked before the type, so these events are dropped for the suite and for tests alike.
    if (event.at("event") == "started" || event.at("event") == "slow") continue;
    if (event.at("type") == "suite") {
      read.summary = std::move(event);
    } else {
      // Copied here because the next line moves the event away. A repeated name overwrites its
      // entry, while the list keeps both results.
      read.by_name[event.at("name").get<std::string>()] = event;
      read.results.push_back(std::move(event));
    }
  }
  return read;
}

std::map<std::string, ReportedTest> reported_tests(std::string_view report) {
  std::map<std::string, ReportedTest> tests;
  for (const auto& [name, result] : read_json_report(report).by_name) {
    tests[name] = {.event = result.at("event").get<std::string>(),
                   .message = result.value("message", ""),
                   .file = result.value("file", ""),
                   .line = result.value("line", 0),
                   .failure_kind = result.value("failure_kind", ""),
                   .out = result.value("stdout", ""),
                   .err = result.value("stderr", ""),
                   .tags = result.value("tags", std::vector<std::string>{})};
  }
  return tests;
}

std::string xpath(const std::string& path, const std::string& expression) {
  std::string value = run_process(XMLLINT, {"--xpath", expression, path}).out;
  if (value.ends_with('\n')) value.pop_back();
  return value;
}

std::map<std::string, std::vector<int>> marked_lines(const std::string& path) {
  std::ifstream source(path);
  if (!source) throw std::runtime_error("cannot read " + path);
  constexpr std::string_view mark = "// at: ";
  std::map<std::string, std::vector<int>> lines;
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    const std::size_t at = line.rfind(mark);
    if (at != std::string::npos) lines[line.substr(at + mark.size())].push_back(number);
  }
  return lines;
}

}  // namespace harness_tests
