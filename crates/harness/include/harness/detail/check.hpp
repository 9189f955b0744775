// The machinery of every check, which no test calls by hand: what a check
// returns, how a failed one hands its values to the library, which builds
// its message (harness/detail/messages.hpp), and the statement shape every
// assertion macro expands to (what a test writes is in harness/assert.hpp,
// compare.hpp, throws.hpp and failure.hpp).
//
// Every assertion macro expands to one statement of the form
//   for (CheckResult r = <check>; r; r = nullptr) raise = NoteText(r, file, line) << ...
// or, for a plain condition, a `for` over `!condition` whose body makes the
// failure from the condition's text. The check returns a null result when it
// held, so the loop body never runs; when it failed, the body builds the
// optional `<<` note and throws from raise's operator=, out of line, so the
// loop never comes round again. A non-fatal check (HARNESS_CHECK...) has the
// same form with record in place of raise: record adds the failure to the
// running test's failures and returns, and the loop ends after its one round.
// The form is a `for` rather than do { } while (false) so that a note can be
// streamed after the macro (HARNESS_ASSERT_EQ(a, b) << "row " << i;), and
// rather than an if-else so that an `else` after the macro, or a brace-less
// `if` before it, binds as it reads. The note's parts are evaluated only when
// the check failed; no destructor throws.
//
// A check that holds leaves its test a test and a branch: the result is a
// pointer, and everything a failure needs is out of line, so that a suite of
// many small tests compiles quickly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "harness/detail/print.hpp"

namespace harness::detail {

// Appends `part` to a note: text as it is (a null character pointer as
// nullptr), anything else in its debug form.
template <class T>
void put_part(Out& out, const T& part) {
  if constexpr (std::is_same_v<T, char>) {
    put(out, Text(&part, 1));
  } else if constexpr (text_like<T>) {
    const OptionalText text = text_of(part);
    put(out, text ? *text : Text("nullptr"));
  } else {
    print(out, part);
  }
}

// A failed check's message and note, kept by the thread that made them until
// Raise or Record takes them (assert.cpp).
struct FailureMessage;

// What a check found: null when it held, else its failure.
using CheckResult = FailureMessage*;

// Where the note of `failure` is built.
Out& note_of(CheckResult failure) noexcept;

// One line of a failure's report, a value as a check hands it on: `label`
// right-aligned in six columns, ": ", the value's debug form.
struct Shown {
  const char* label;
  const void* value;
  Printer print;
};

// A volatile value is shown as read once more.
template <class T>
constexpr Shown shown(const char* label, const T& value) {
  using Plain = std::remove_cv_t<T>;
  return {label, const_cast<const Plain*>(&value), &print_erased<Plain>};
}

// The failure "assertion `<check>` failed: <expression>", then one line per
// shown value (harness/detail/messages.hpp, check_message).
[[gnu::cold]] CheckResult details_failure(const char* check, const char* expression, const Shown* details,
                                          std::size_t count);

// The failure of a condition, `expression` as written: "assertion failed: <expression>".
[[gnu::cold]] CheckResult condition_failure(const char* expression);

// A failed check on its way to Raise or Record: its failure, where the check
// stands, and the note streamed after the macro onto the failure, text as it
// is and anything else in its debug form. Built only when the check failed.
struct NoteText {
  CheckResult failure;
  const char* file;  // static storage: a __FILE__
  std::uint32_t line;

  template <class T>
  NoteText& operator<<(const T& part) {
    put_part(note_of(failure), part);
    return *this;
  }
};

// The failed check of a condition, `expression` as written:
// "assertion failed: <expression>".
[[gnu::cold]] NoteText condition_note(const char* expression, const char* file, std::uint32_t line);

// `raise = note` throws the AssertionFailure of a failed check once its note
// is built, with the scoped notes and the note added to its message.
struct Raise {
  [[noreturn]] void operator=(const NoteText& note) const;
};
inline constexpr Raise raise{};

// `record = note` records the failure of a failed non-fatal check once its
// note is built, in the test running on this thread, which goes on and fails
// when it ends. On a thread running no test (one the test started, say) it
// ends the process with the failure on standard error: there is no test to
// fail.
struct Record {
  void operator=(const NoteText& note) const;
};
inline constexpr Record record{};

}  // namespace harness::detail

#define HARNESS_DETAIL_CONCAT_(a, b) a##b
#define HARNESS_DETAIL_CONCAT(a, b) HARNESS_DETAIL_CONCAT_(a, b)

// The statement every check expands to (see the top of this file); `action`
// is raise or record. The name is unique per expansion, so a check nested in
// another's argument (an assertion in a lambda) shadows nothing.
#define HARNESS_DETAIL_ON_FAILURE(action, result, ...)                                  \
  for (::harness::detail::CheckResult result = (__VA_ARGS__); result; result = nullptr) \
  ::harness::detail::action = ::harness::detail::NoteText(result, __FILE__, __LINE__)
// The same for a check that is a condition, `held`, written as `expression`.
// NOLINTBEGIN(bugprone-macro-parentheses): `failed` names the variable it declares.
#define HARNESS_DETAIL_UNLESS_NAMED(action, failed, held, expression) \
  for (bool failed = !(held); failed; failed = false)                 \
  ::harness::detail::action = ::harness::detail::condition_note(expression, __FILE__, __LINE__)
// NOLINTEND(bugprone-macro-parentheses)
#define HARNESS_DETAIL_UNLESS(action, held, expression) \
  HARNESS_DETAIL_UNLESS_NAMED(action, HARNESS_DETAIL_CONCAT(harness_failed_, __COUNTER__), held, expression)

// An assertion that ends the test, and a non-fatal check, each of a check's result.
#define HARNESS_DETAIL_CHECK(...) \
  HARNESS_DETAIL_ON_FAILURE(raise, HARNESS_DETAIL_CONCAT(harness_check_, __COUNTER__), __VA_ARGS__)
#define HARNESS_DETAIL_RECORD(...) \
  HARNESS_DETAIL_ON_FAILURE(record, HARNESS_DETAIL_CONCAT(harness_check_, __COUNTER__), __VA_ARGS__)
