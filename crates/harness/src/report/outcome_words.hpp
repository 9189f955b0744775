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
  T skipped{};

  constexpr const T& operator[](Outcome outcome) const noexcept {
    switch (outcome) {
      case Outcome::Passed: return passed;
      case Outcome::Failed: return failed;
      case Outcome::Ignored: return ignored;
      case Outcome::NotRun: return not_run;
      case Outcome::Skipped: return skipped;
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
  T skipped{};  // never a failure's: a skipped test's reason travels as one

  constexpr const T& operator[](FailureKind kind) const noexcept {
    switch (kind) {
      case FailureKind::Failed: return failed;
      case FailureKind::Crashed: return crashed;
      case FailureKind::TimedOut: return timed_out;
      case FailureKind::Interrupted: return interrupted;
      case FailureKind::Skipped: return skipped;
    }
    return failed;
  }
};

// Whether the test ran to a verdict: it passed or failed. The others were
// skipped: ignored, left out by --fail-fast, or skipped by their own bodies.
constexpr bool ran(Outcome outcome) noexcept { return outcome == Outcome::Passed || outcome == Outcome::Failed; }

// Why a test was skipped, as JUnit's <skipped message> and TAP's SKIP give
// it; `failure` is the finished test's, which holds the reason a body gave.
constexpr std::string_view skip_reason(const TestEntry& test, Outcome outcome, const Failure* failure) noexcept {
  if (outcome == Outcome::Skipped) {
    if (failure != nullptr && !failure->message.empty()) return failure->message;
    return "skipped";
  }
  return outcome == Outcome::NotRun ? "not run" : test.ignore_message.value_or("ignored");
}

// The pretty report's result after "test NAME ... ", and the run's in its
// summary; the terse report's mark; the colours of both. A test left out by
// --fail-fast has no line: the summary counts it.
inline constexpr ByOutcome<std::string_view> pretty_results{"ok", "FAILED", "ignored", "", "skipped"};
inline constexpr ByOutcome<std::string_view> terse_marks{".", "F", "i", "", "s"};
inline constexpr ByOutcome<Colour> console_colours{Colour::Green, Colour::Red, Colour::Yellow, Colour::Yellow,
                                                   Colour::Yellow};

// The JSON report's "event" of a finished test, and of the finished run; the
// "failure_kind" of a failure other than a failed body.
inline constexpr ByOutcome<std::string_view> json_events{"ok", "failed", "ignored", "not_run", "skipped"};
inline constexpr ByFailureKind<std::string_view> json_failure_kinds{"failed", "crashed", "timed_out", "interrupted",
                                                                    "skipped"};

// JUnit's "type" of a failure, and its elements as Maven Surefire writes
// them: a test's failure, a flaky test's failed tries, a failed test's
// retries. A failed body is a failure, any other kind an error.
inline constexpr ByFailureKind<std::string_view> junit_failure_types{"failure", "crash", "timeout", "interrupted",
                                                                     "skipped"};
inline constexpr ByFailureKind<std::string_view> junit_failure_elements{"failure", "error", "error", "error",
                                                                        "skipped"};
inline constexpr ByFailureKind<std::string_view> junit_flaky_elements{"flakyFailure", "flakyError", "flakyError",
                                                                      "flakyError", "skipped"};
inline constexpr ByFailureKind<std::string_view> junit_rerun_elements{"rerunFailure", "rerunError", "rerunError",
                                                                      "rerunError", "skipped"};

// A TAP test point's start; the skipped tests' have a SKIP directive.
inline constexpr ByOutcome<std::string_view> tap_points{"ok", "not ok", "ok", "ok", "ok"};

// GoogleTest's console tag of a test's result and its colour. Ignored tests
// are disabled ones there, as the files call them too ("notrun", "suppressed").
inline constexpr ByOutcome<std::string_view> gtest_tags{"[       OK ] ", "[  FAILED  ] ", "[ DISABLED ] ",
                                                        "[  SKIPPED ] ", "[  SKIPPED ] "};
inline constexpr ByOutcome<Colour> gtest_colours{Colour::Green, Colour::Red, Colour::Yellow, Colour::Green,
                                                 Colour::Green};

// GoogleTest's files: a test's "status" and "result", in the XML file's
// letters; the JSON file's are capitals. A test skipped by its body is one
// that called GTEST_SKIP(), as GoogleTest 1.12 writes it.
inline constexpr ByOutcome<std::string_view> gtest_xml_statuses{"run", "run", "notrun", "run", "run"};
inline constexpr ByOutcome<std::string_view> gtest_xml_results{"completed", "completed", "suppressed", "skipped",
                                                               "skipped"};
inline constexpr ByOutcome<std::string_view> gtest_json_statuses{"RUN", "RUN", "NOTRUN", "RUN", "RUN"};
inline constexpr ByOutcome<std::string_view> gtest_json_results{"COMPLETED", "COMPLETED", "SUPPRESSED", "SKIPPED",
                                                                "SKIPPED"};

}  // namespace harness
