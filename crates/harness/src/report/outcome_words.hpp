// The words the reports give an outcome and a failure kind, each format's in
// a table of its own: what a reader of that format looks for, all in one
// place, and the only switches over the two enums that the reports have.
#pragma once

#include <string_view>
#include <utility>

#include "harness/registry.hpp"
#include "run/events.hpp"
#include "text/ansi.hpp"

namespace harness {

// One T for each outcome, looked up by it: a word, a colour, a count.
template <class T>
struct ByOutcome {
  T passed{};
  T failed{};
  T ignored{};
  T not_run{};

  constexpr const T& operator[](Outcome outcome) const noexcept {
    switch (outcome) {
      case Outcome::Passed: return passed;
      case Outcome::Failed: return failed;
      case Outcome::Ignored: return ignored;
      case Outcome::NotRun: return not_run;
    }
    return failed;
  }
  constexpr T& operator[](Outcome outcome) noexcept { return const_cast<T&>(std::as_const(*this)[outcome]); }
};

// One T for each kind of failure.
template <class T>
struct ByFailureKind {
  T failed{};
  T crashed{};
  T timed_out{};
  T interrupted{};

  constexpr const T& operator[](FailureKind kind) const noexcept {
    switch (kind) {
      case FailureKind::Failed: return failed;
      case FailureKind::Crashed: return crashed;
      case FailureKind::TimedOut: return timed_out;
      case FailureKind::Interrupted: return interrupted;
    }
    return failed;
  }
};

// Whether the test ran: it passed or failed. The others were skipped, as
// ignored or left out by --fail-fast.
constexpr bool ran(Outcome outcome) noexcept { return outcome == Outcome::Passed || outcome == Outcome::Failed; }

// Why a test was skipped, as JUnit's <skipped message> and TAP's SKIP give it.
constexpr std::string_view skip_reason(const TestEntry& test, Outcome outcome) noexcept {
  return outcome == Outcome::NotRun ? "not run" : test.ignore_message.value_or("ignored");
}

// The pretty report's result after "test NAME ... ", and the run's in its
// summary; the terse report's mark; the colours of both. A test left out by
// --fail-fast has no line: the summary counts it.
inline constexpr ByOutcome<std::string_view> pretty_results{"ok", "FAILED", "ignored", ""};
inline constexpr ByOutcome<std::string_view> terse_marks{".", "F", "i", ""};
inline constexpr ByOutcome<Colour> console_colours{Colour::Green, Colour::Red, Colour::Yellow, Colour::Yellow};

// The JSON report's "event" of a finished test, and of the finished run; the
// "failure_kind" of a failure other than a failed body.
inline constexpr ByOutcome<std::string_view> json_events{"ok", "failed", "ignored", "not_run"};
inline constexpr ByFailureKind<std::string_view> json_failure_kinds{"failed", "crashed", "timed_out", "interrupted"};

// JUnit's "type" of a failure, and its elements as Maven Surefire writes
// them: a test's failure, a flaky test's failed tries, a failed test's
// retries. A failed body is a failure, any other kind an error.
inline constexpr ByFailureKind<std::string_view> junit_failure_types{"failure", "crash", "timeout", "interrupted"};
inline constexpr ByFailureKind<std::string_view> junit_failure_elements{"failure", "error", "error", "error"};
inline constexpr ByFailureKind<std::string_view> junit_flaky_elements{"flakyFailure", "flakyError", "flakyError",
                                                                      "flakyError"};
inline constexpr ByFailureKind<std::string_view> junit_rerun_elements{"rerunFailure", "rerunError", "rerunError",
                                                                      "rerunError"};

// A TAP test point's start; the skipped tests' have a SKIP directive.
inline constexpr ByOutcome<std::string_view> tap_points{"ok", "not ok", "ok", "ok"};

// GoogleTest's console tag of a test's result and its colour. Ignored tests
// are skipped there, as if they had called GTEST_SKIP(), where the files call
// them disabled ("notrun", "suppressed").
inline constexpr ByOutcome<std::string_view> gtest_tags{"[       OK ] ", "[  FAILED  ] ", "[  SKIPPED ] ",
                                                        "[  SKIPPED ] "};
inline constexpr ByOutcome<Colour> gtest_colours{Colour::Green, Colour::Red, Colour::Green, Colour::Green};

// GoogleTest's files: a test's "status" and "result", in the XML file's
// letters; the JSON file's are capitals.
inline constexpr ByOutcome<std::string_view> gtest_xml_statuses{"run", "run", "notrun", "run"};
inline constexpr ByOutcome<std::string_view> gtest_xml_results{"completed", "completed", "suppressed", "skipped"};
inline constexpr ByOutcome<std::string_view> gtest_json_statuses{"RUN", "RUN", "NOTRUN", "RUN"};
inline constexpr ByOutcome<std::string_view> gtest_json_results{"COMPLETED", "COMPLETED", "SUPPRESSED", "SKIPPED"};

}  // namespace harness
