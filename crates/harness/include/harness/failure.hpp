// How a failed check ends its test: the AssertionFailure it throws, the notes
// a failure carries, and the statement shape every assertion macro shares.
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

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "harness/debug_format.hpp"

namespace harness {

// Deliberately not a std::exception: a test's own catch (const std::exception&)
// must not swallow a failed assertion.
class AssertionFailure {
 public:
  AssertionFailure(std::string message, const char* file, std::uint32_t line)
      : message_(std::move(message)), file_(file), line_(line) {}

  const std::string& message() const noexcept { return message_; }
  std::string_view file() const noexcept { return file_; }
  std::uint32_t line() const noexcept { return line_; }

 private:
  std::string message_;
  const char* file_;  // static storage: a __FILE__ or source_location text
  std::uint32_t line_;
};

namespace detail {

// Appends `part` to a note: text as it is, anything else in its debug form.
template <class T>
void append_part(std::string& out, const T& part) {
  if constexpr (std::is_same_v<T, char>) {
    out += part;
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    const std::optional<std::string_view> text = text_of(part);
    out += text ? *text : std::string_view("nullptr");
  } else {
    out += debug_string(part);
  }
}

void append_notes(std::string& message);

}  // namespace detail

// A note that every assertion failure raised on this thread while the note
// lives carries, as a line "\n  note: <text>" after the failure's own lines;
// notes come in the order they were made, outermost first. The text is made at
// once from `parts`: text as it is, anything else in its debug form.
//   harness::ScopedNote note("row ", index);  // "  note: row 3"
// Notes belong to the thread that made them, so tests running side by side do
// not see each other's; a thread a test starts has none of the test's notes.
// Only an automatic variable keeps the notes in order. An empty note adds no line.
class ScopedNote {
 public:
  template <class First, class... Rest>
  [[nodiscard]] explicit ScopedNote(const First& first, const Rest&... rest) {
    detail::append_part(text_, first);
    (detail::append_part(text_, rest), ...);
    enter();
  }
  ~ScopedNote() { leave(); }
  ScopedNote(const ScopedNote&) = delete;
  ScopedNote& operator=(const ScopedNote&) = delete;

 private:
  friend void detail::append_notes(std::string& message);
  void enter() noexcept;
  void leave() noexcept;

  std::string text_;
  const ScopedNote* outer_ = nullptr;
};

namespace detail {

// A failed check's message and note, kept by the thread that made them until
// Raise or Record takes them (assert.cpp).
struct FailureMessage;

// What a check found: null when it held, else its failure.
using CheckResult = FailureMessage*;

// The failure of a check, with `message` its report (without notes).
[[gnu::cold]] CheckResult failure(std::string message);

// Where the note of `failure` is built.
std::string& note_of(CheckResult failure) noexcept;

// One line of a failure report: `label` right-aligned in six columns, ": ", `value`.
struct Detail {
  std::string_view label;
  std::string value;
};

// "assertion `<check>` failed: <expression>", then one line per detail:
//   report("left == right", "a == b", {{"left", "1"}, {"right", "2"}})
//     == "assertion `left == right` failed: a == b\n  left: 1\n right: 2"
[[nodiscard]] std::string report(std::string_view check, std::string_view expression,
                                 std::initializer_list<Detail> details);

// A failed check on its way to Raise or Record: its failure, where the check
// stands, and the note streamed after the macro onto the failure, text as it
// is and anything else in its debug form. Built only when the check failed.
struct NoteText {
  CheckResult failure;
  const char* file;  // static storage: a __FILE__
  std::uint32_t line;

  template <class T>
  NoteText& operator<<(const T& part) {
    append_part(note_of(failure), part);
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

}  // namespace detail
}  // namespace harness

#define HARNESS_DETAIL_CONCAT_(a, b) a##b
#define HARNESS_DETAIL_CONCAT(a, b) HARNESS_DETAIL_CONCAT_(a, b)

// The statement every check expands to (see the top of this file); `action`
// is raise or record. The name is unique per expansion, so a check nested in
// another's argument (an assertion in a lambda) shadows nothing.
#define HARNESS_DETAIL_ON_FAILURE(action, result, ...)                                  \
  for (::harness::detail::CheckResult result = (__VA_ARGS__); result; result = nullptr) \
  ::harness::detail::action = ::harness::detail::NoteText(result, __FILE__, __LINE__)
// The same for a check that is a condition, `held`, written as `expression`.
#define HARNESS_DETAIL_UNLESS_NAMED(action, failed, held, expression) \
  for (bool failed = !(held); failed; failed = false)                 \
  ::harness::detail::action = ::harness::detail::condition_note(expression, __FILE__, __LINE__)
#define HARNESS_DETAIL_UNLESS(action, held, expression) \
  HARNESS_DETAIL_UNLESS_NAMED(action, HARNESS_DETAIL_CONCAT(harness_failed_, __COUNTER__), held, expression)

// An assertion that ends the test, and a non-fatal check, each of a check's result.
#define HARNESS_DETAIL_CHECK(...) \
  HARNESS_DETAIL_ON_FAILURE(raise, HARNESS_DETAIL_CONCAT(harness_check_, __COUNTER__), __VA_ARGS__)
#define HARNESS_DETAIL_RECORD(...) \
  HARNESS_DETAIL_ON_FAILURE(record, HARNESS_DETAIL_CONCAT(harness_check_, __COUNTER__), __VA_ARGS__)

// A ScopedNote for the rest of the enclosing block, made from `parts`:
//   HARNESS_NOTE("parsing ", path);
#define HARNESS_NOTE(...) const ::harness::ScopedNote HARNESS_DETAIL_CONCAT(harness_note_, __COUNTER__)(__VA_ARGS__)
