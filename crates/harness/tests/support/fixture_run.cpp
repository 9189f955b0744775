/*
 * Holds the expected outcomes of the fixture's tests, runs the fixture executable and takes its
 * pretty report apart into values a test can compare. Lookups by name and the sorted name lists
 * read the same table, so a test added there reaches both. Names and messages are stored raw; the
 * console functions turn the hostile ones into their printed form before a comparison with output.
 * The report readers work on text a run has already produced and keep nothing between calls.
 */
#include "fixture_run.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "hostile_text.hpp"

namespace harness_tests {

const std::vector<FixtureTest>& fixture_tests() {
  using enum Expected;
  // Built on the first call and kept until the program ends, so the references fixture_test
  // returns stay valid.
  static const std::vector<FixtureTest> tests{
      {"pass_assert_condition", Ok},
      {"pass_assert_eq_values", Ok},
      {"pass_assert_eq_c_strings", Ok},
      {"pass_expect_value", Ok},
      {"pass_evaluates_once", Ok},
      {"fail_assert_condition", Failed, "assertion failed: answer == 42\n  with: 41 == 42"},
      {"fail_assert_condition_as_written", Failed, R"(assertion failed: std::string_view("a,b").size() == 2 && true)"},
      {"fail_assert_eq_numbers", Failed, "assertion `left == right` failed: 6 * 7 == 43\n  left: 42\n right: 43"},
      {"fail_assert_eq_strings", Failed,
       R"(assertion `left == right` failed: text == "tab\there\x01\x7f")"
       "\n"
       R"(  left: "line\n\"quoted\" back\\slash")"
       "\n"
       R"( right: "tab\there\u{1}\u{7f}")"},
      {"fail_assert_eq_ill_formed", Failed,
       R"(assertion `left == right` failed: std::string_view("ok\xff\xc3") == "\xc3\xa9")"
       "\n"
       R"(  left: "ok\xff\xc3")"
       "\n"
       " right: \"\xc3\xa9\""},
      {"fail_assert_eq_enum", Failed,
       "assertion `left == right` failed: Light::Red == Light::Green\n  left: Red\n right: Green"},
      {"fail_evaluates_once", Failed, "assertion `left == right` failed: counter.next() == 5\n  left: 1\n right: 5"},
      {"fail_expect_error_text", Failed, "reading config: disk on fire"},
      {"fail_expect_error_message", Failed, "no/such/file.txt: No such file or directory"},
      {"fail_expect_error_enum", Failed, "switching: Red"},
      {"fail_explicit", Failed, "given up"},
      {"throw_runtime_error", Failed, "test threw std::runtime_error: boom"},
      {"throw_int", Failed, "test threw int"},
      {"ignored_fails", Ignored},
      {"ignored_passes", Ignored},
      {"must_fail_fails", Ok},
      {"must_fail_with_message", Ok},
      {"must_fail_throws", Ok},
      {"must_fail_passes", Failed, "test did not fail as expected"},
      {"must_fail_wrong_message", Failed,
       "test failed, but not with the expected message\n"
       R"(  message: "assertion `left == right` failed: 1 == 2\n  left: 1\n right: 2")"
       "\n"
       R"( expected substring: "left: 3")"},
      {std::string(harness_fixture::hostile_passing_name), Ok},
      {std::string(harness_fixture::hostile_failing_name), Failed, std::string(harness_fixture::hostile_message),
       "hostile_fails"},
  };
  return tests;
}

// Throws on an unknown name, so a misspelt one stops the test instead of yielding an empty
// expectation.
const FixtureTest& fixture_test(std::string_view name) {
  for (const FixtureTest& test : fixture_tests()) {
    if (test.name == name) return test;
  }
  throw std::out_of_range("no fixture test " + std::string(name));
}

// Written out, not made by the harness's escaper: the expectation must not share its faults.
std::string console_name(std::string_view name) {
  // The first literal is raw, so \xff there is four printed characters, while the second holds
  // real UTF-8 bytes. Ill-formed bytes appear escaped, well-formed characters as they are. The
  // bytes ed a0 80 would encode a surrogate, which UTF-8 forbids, so they are escaped one by one.
  if (name == harness_fixture::hostile_failing_name) {
    return R"(hostile \xff\xc3(\xed\xa0\x80 )"
           "\xc3\xa9 \xf0\x9f\x98\x80 \xe2\x80\xa8";
  }
  return std::string(name);
}

std::string console_message(std::string_view message) {
  if (message == harness_fixture::hostile_message) {
    // Newline and tab stay real characters here, unlike the carriage return and the other control
    // characters, which are printed as escapes.
    return R"(message "q" \ )"
           "\n"
           R"(\r)"
           "\t"
           R"(\u{1}\u{1b}\u{7f} \xff\xfe \xe2\x82 ok )"
           "\xc3\xa9 \xf0\x9f\x98\x80";
  }
  return std::string(message);
}

// Keeps the order given: names sorted by their raw bytes are not sorted again once escaped.
std::vector<std::string> console_names(const std::vector<std::string>& names) {
  std::vector<std::string> shown;
  for (const std::string& name : names) shown.push_back(console_name(name));
  return shown;
}

namespace {

// Where char is signed, the byte 0xff would compare as -1 and come before 'a' (97); cast to
// unsigned it is 255 and comes after.
bool byte_less(std::string_view a, std::string_view b) {
  return std::ranges::lexicographical_compare(a, b, [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

std::vector<std::string> names_starting_with(const std::vector<std::string_view>& prefixes) {
  std::vector<std::string> names;
  for (const FixtureTest& test : fixture_tests()) {
    // Asked once per test, so a name that matches several prefixes is still listed once. With no
    // prefixes the result is empty.
    if (std::ranges::any_of(prefixes, [&](std::string_view p) { return test.name.starts_with(p); })) {
      names.push_back(test.name);
    }
  }
  std::ranges::sort(names, byte_less);
  return names;
}

std::vector<std::string> all_names() { return names_starting_with({""}); }

std::string location_of(std::string_view name) {
  std::ifstream source(HARNESS_FIXTURE_SOURCE);
  if (!source) throw std::runtime_error("cannot read " HARNESS_FIXTURE_SOURCE);
  const std::string mark = "// at: " + std::string(name);
  std::string line;
  std::string found;
  // Counts from 1, as line numbers in a report do, and reads on to the end of the file even after
  // a match so that a second mark is noticed.
  for (int number = 1; std::getline(source, line); ++number) {
    // The mark must close the line. Looking for "fail" therefore passes over "// at:
    // fail_explicit".
    if (!line.ends_with(mark)) continue;
    if (!found.empty()) throw std::runtime_error("mark " + mark + " appears twice");
    found = HARNESS_FIXTURE_SOURCE_RELATIVE ":" + std::to_string(number);
  }
  if (found.empty()) throw std::runtime_error("no mark " + mark);
  return found;
}

ProcessResult run_fixture(const std::vector<std::string>& args, const ProcessOptions& options) {
  // The executable goes first because run_process starts whatever stands in args[0].
  std::vector<std::string> argv{HARNESS_FIXTURE_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, options);
}

// GoogleTest allows only letters, digits and underscores in these names, so other characters are
// dropped. Two argument lists may then look alike, and the index keeps them apart: index 3 with
// "--skip" and "a_b" gives "3_skip_ab".
std::string case_name(std::size_t index, const std::vector<std::string>& args) {
  std::string name = std::to_string(index);
  for (const std::string& arg : args) {
    name += '_';
    for (const char c : arg) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    }
  }
  return name;
}

std::vector<ResultLine> result_lines(std::string_view report) {
  std::vector<ResultLine> tests;
  for (const std::string& line : lines_of(report)) {
    // Searching from the right keeps a name that itself contains " ... " whole. In "test a ... ok"
    // the dots are found at 6, so the name is the 1 character from 5 and the result starts at 11.
    const std::size_t dots = line.rfind(" ... ");
    if (!line.starts_with("test ") || dots == std::string::npos) continue;
    tests.push_back({line.substr(5, dots - 5), line.substr(dots + 5)});
  }
  return tests;
}

std::map<std::string, std::string> reported_failures(std::string_view report) {
  std::map<std::string, std::string> failures;
  constexpr std::string_view heading = "\nfailures:\n";
  const std::size_t first = report.find(heading);
  // No heading means that no test failed, which is not an error.
  if (first == std::string_view::npos) return failures;
  const std::size_t begin = first + heading.size();
  // The heading stands twice in a report with failures: first above the blocks, then above the
  // closing list. The blocks lie between the two.
  const std::size_t end = report.find(heading, begin);
  if (end == std::string_view::npos) throw std::runtime_error("failure list missing");
  std::string_view section = report.substr(begin, end - begin);

  constexpr std::string_view separator = "\n---- ";
  // The heading's own newline is already consumed, so the newline that opens the separator is the
  // blank line before the first block. The loop relies on the section starting with a separator on
  // each pass.
  if (!section.starts_with(separator)) throw std::runtime_error("malformed failure section");
  while (!section.empty()) {
    section.remove_prefix(separator.size());
    const std::size_t name_end = section.find(" ----\n");
    if (name_end == std::string_view::npos) throw std::runtime_error("malformed failure heading");
    const std::string name(section.substr(0, name_end));
    // 6 is the length of " ----\n".
    section.remove_prefix(name_end + 6);
    const std::size_t next = section.find(separator);
    std::string_view body = section.substr(0, next);
    if (body.ends_with('\n')) body.remove_suffix(1);  // the line's end, not the message's
    if (!failures.emplace(name, body).second) throw std::runtime_error("failure reported twice: " + name);
    // The next separator stays in the section for the following pass to strip; without one, the
    // empty view ends the loop.
    section = next == std::string_view::npos ? std::string_view() : section.substr(next);
  }
  return failures;
}

}  // namespace harness_tests
