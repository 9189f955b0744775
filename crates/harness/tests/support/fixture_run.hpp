// What the drivers know about harness_fixture: how to run it, which tests it
// holds and what each must report, and how to read its pretty report.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "run_process.hpp"

namespace harness_tests {

enum class Expected { Ok, Failed, Ignored };

struct FixtureTest {
  std::string name;
  Expected outcome;
  std::string message{};  // the whole failure message, when the test fails
  std::string marker{};   // the `// at:` mark of the failure's line, when not the name
};

// Every test of the fixture with the outcome of a plain run, in no particular order.
const std::vector<FixtureTest>& fixture_tests();
const FixtureTest& fixture_test(std::string_view name);

// A name or a message as the console shows it: the hostile texts escaped, the
// others unchanged.
std::string console_name(std::string_view name);
std::string console_message(std::string_view message);
std::vector<std::string> console_names(const std::vector<std::string>& names);

// The names of fixture_tests() that start with any of `prefixes`, sorted byte by byte.
std::vector<std::string> names_starting_with(const std::vector<std::string_view>& prefixes);
// All the fixture's names in the order bytes compare, as unsigned values.
std::vector<std::string> all_names();

// The "file:line" of the fixture source line marked `// at: name`.
std::string location_of(std::string_view name);

ProcessResult run_fixture(const std::vector<std::string>& args, const ProcessOptions& options = {});

// The "test NAME ... RESULT" lines of a pretty report, in the order printed.
struct ResultLine {
  std::string name;
  std::string result;  // "ok", "FAILED", "ignored" or "ignored, <message>"
};
std::vector<ResultLine> result_lines(std::string_view report);

// The failure blocks of a pretty report: name -> "file:line: message".
std::map<std::string, std::string> reported_failures(std::string_view report);

// A GoogleTest parameter name for the case at `index` run with `args`.
std::string case_name(std::size_t index, const std::vector<std::string>& args);

}  // namespace harness_tests
