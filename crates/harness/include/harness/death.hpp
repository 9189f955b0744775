// Death tests: assertions on how a statement ends its process. The statement
// runs in a child process of its own, and the assertion checks how that
// process ended; the test's own process goes on.
//   HARNESS_ASSERT_EXITS(std::exit(3), 3);                 // exited with status 3
//   HARNESS_ASSERT_DIES(parse_or_abort("x"), "bad input");  // died, "bad input" on stderr
// DIES passes when the process ended otherwise than by returning from the
// statement, and by other than exit status 0: a signal (abort(), a crash) or
// an exit status not 0; and its standard error contains the text (an empty
// text matches any). EXITS passes when the process exited with the status.
// A statement that returns, or throws, fails both, as does an assertion that
// fails inside it. The child's standard output is discarded, its standard
// error reported in the failure.
//
// Where the child comes from: run under --isolate, the test has a process of
// its own, which is copied at the assertion, with all the test did so far.
// Run on threads, copying a process whose other threads may hold locks is not
// safe, so the child is a copy of a process the harness made before it started
// any thread (only when the executable holds a death test), in which the test
// runs again from its start up to the assertion: death assertions met on the
// way hold without running, and the rest of the body runs as it did the first
// time. The part of a test before a death assertion should therefore do the
// same each time it runs (GoogleTest's "threadsafe" death tests do the same).
// Under a run on threads a death assertion belongs to the thread running the
// test; on a thread the test started it fails.
//
// Each HARNESS_ASSERT_... has a non-fatal twin HARNESS_CHECK_EXITS/_DIES.
#pragma once

#include <cstdint>

#include "harness/detail/check.hpp"
#include "harness/failure.hpp"
#include "harness/text.hpp"

namespace harness::detail {

// The mark a death assertion leaves in the executable, in the section
// harness_death_checks: a run on threads makes the process its children are
// copied from only when the section holds one. The copy that runs a test
// again up to its check knows the check by its line.
struct DeathCheckMark {
  std::uint32_t line;
};

#define HARNESS_DETAIL_DEATH_MARK                                                                             \
  [] {                                                                                                        \
    [[gnu::used, gnu::retain, gnu::section("harness_death_checks")]] alignas(                                 \
        ::harness::detail::DeathCheckMark) static constexpr ::harness::detail::DeathCheckMark mark{__LINE__}; \
    return &mark;                                                                                             \
  }()

using DeathStatement = void (*)(void* context);

// What a death assertion expects of the child's end.
struct DeathExpectation {
  bool dies;        // DIES: not an exit with status 0; else EXITS with `status`
  int status;       // EXITS
  Text err_part;    // DIES: what standard error contains
  Text expression;  // the statement as written
  Text expected;    // the second argument as written
};

// Runs `statement` in a child process as harness/death.hpp says and checks its end.
CheckResult check_death(const DeathCheckMark* mark, DeathStatement statement, void* context,
                        const DeathExpectation& expectation);

template <class Body>
CheckResult check_death_of(const DeathCheckMark* mark, Body body, const DeathExpectation& expectation) {
  return check_death(
      mark, [](void* context) { (*static_cast<Body*>(context))(); }, &body, expectation);
}

}  // namespace harness::detail

// NOLINTBEGIN(bugprone-macro-parentheses): `statement` is a statement.
#define HARNESS_DETAIL_EXITS(action, statement, code)                                               \
  action(::harness::detail::check_death_of(HARNESS_DETAIL_DEATH_MARK, [&]() -> void { statement; }, \
                                           {false, (code), {}, #statement, #code}))
#define HARNESS_DETAIL_DIES(action, statement, part)                                                \
  action(::harness::detail::check_death_of(HARNESS_DETAIL_DEATH_MARK, [&]() -> void { statement; }, \
                                           {true, 0, (part), #statement, #part}))
// NOLINTEND(bugprone-macro-parentheses)

// Fails unless `statement`, run in a child process, exits with status `code`:
//   assertion `statement exits with code` failed: std::exit(2) exits with 3
//    ended: exited with status 2
//   stderr: "..."
#define HARNESS_ASSERT_EXITS(statement, code) HARNESS_DETAIL_EXITS(HARNESS_DETAIL_CHECK, statement, code)
#define HARNESS_CHECK_EXITS(statement, code) HARNESS_DETAIL_EXITS(HARNESS_DETAIL_RECORD, statement, code)

// Fails unless `statement`, run in a child process, dies (a signal, or an exit
// status other than 0) with `part` in its standard error:
//   assertion `statement dies with stderr containing part` failed: abort_on("x") dies with "bad input"
//    ended: killed by SIGABRT (Aborted)
//   stderr: "unknown input\n"
#define HARNESS_ASSERT_DIES(statement, part) HARNESS_DETAIL_DIES(HARNESS_DETAIL_CHECK, statement, part)
#define HARNESS_CHECK_DIES(statement, part) HARNESS_DETAIL_DIES(HARNESS_DETAIL_RECORD, statement, part)
