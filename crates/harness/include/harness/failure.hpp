// How a failed check ends its test: the AssertionFailure it throws, the notes
// a failure carries, and the statement shape every assertion macro shares.
//
// Every assertion macro expands to one statement of the form
//   for (CheckResult r = <check>; r;) Raise(*r, file, line) = NoteText() << ...
// The check returns nothing when it held, so the loop body never runs; when it
// failed, the body builds the optional `<<` note and throws from Raise's
// operator=, out of line, so the loop never comes round again. A non-fatal
// check (HARNESS_CHECK...) has the same form with Record in place of Raise and
// r.reset() as the loop's step: Record adds the failure to the running test's
// failures and returns, and the reset ends the loop after its one round. The
// form is a `for` rather than do { } while (false) so that a note can be streamed
// after the macro (HARNESS_ASSERT_EQ(a, b) << "row " << i;), and rather than an
// if-else so that an `else` after the macro, or a brace-less `if` before it,
// binds as it reads. The note's parts are evaluated only when the check
// failed; no destructor throws.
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

// What a check found: nothing when it held, else its failure message (without notes).
using CheckResult = std::optional<std::string>;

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

// The note streamed after an assertion macro: text as it is, anything else in
// its debug form. Built only when the check failed.
class NoteText {
 public:
  template <class T>
  NoteText& operator<<(const T& part) {
    append_part(text_, part);
    return *this;
  }
  std::string_view text() const noexcept { return text_; }

 private:
  std::string text_;
};

// Throws the AssertionFailure of a failed check once its note is built.
class Raise {
 public:
  Raise(std::string& message, const char* file, std::uint32_t line) noexcept
      : message_(message), file_(file), line_(line) {}
  // Adds the scoped notes and `note`, then throws.
  [[noreturn]] void operator=(const NoteText& note);

 private:
  std::string& message_;
  const char* file_;
  std::uint32_t line_;
};

// Records the failure of a failed non-fatal check once its note is built, in
// the test running on this thread, which goes on and fails when it ends. On a
// thread running no test (one the test started, say) it ends the process with
// the failure on standard error: there is no test to fail.
class Record {
 public:
  Record(std::string& message, const char* file, std::uint32_t line) noexcept
      : message_(message), file_(file), line_(line) {}
  // Adds the scoped notes and `note`, then records.
  void operator=(const NoteText& note);

 private:
  std::string& message_;
  const char* file_;
  std::uint32_t line_;
};

}  // namespace detail
}  // namespace harness

#define HARNESS_DETAIL_CONCAT_(a, b) a##b
#define HARNESS_DETAIL_CONCAT(a, b) HARNESS_DETAIL_CONCAT_(a, b)

// The statement every assertion expands to (see the top of this file). The
// name is unique per expansion, so a check nested in another's argument (an
// assertion in a lambda) shadows nothing.
#define HARNESS_DETAIL_CHECK_NAMED(result, ...)                        \
  for (::harness::detail::CheckResult result = (__VA_ARGS__); result;) \
  ::harness::detail::Raise(*result, __FILE__, __LINE__) = ::harness::detail::NoteText()
#define HARNESS_DETAIL_CHECK(...) \
  HARNESS_DETAIL_CHECK_NAMED(HARNESS_DETAIL_CONCAT(harness_check_, __COUNTER__), __VA_ARGS__)

// The statement every non-fatal check expands to.
#define HARNESS_DETAIL_RECORD_NAMED(result, ...)                                      \
  for (::harness::detail::CheckResult result = (__VA_ARGS__); result; result.reset()) \
  ::harness::detail::Record(*result, __FILE__, __LINE__) = ::harness::detail::NoteText()
#define HARNESS_DETAIL_RECORD(...) \
  HARNESS_DETAIL_RECORD_NAMED(HARNESS_DETAIL_CONCAT(harness_check_, __COUNTER__), __VA_ARGS__)

// A ScopedNote for the rest of the enclosing block, made from `parts`:
//   HARNESS_NOTE("parsing ", path);
#define HARNESS_NOTE(...) const ::harness::ScopedNote HARNESS_DETAIL_CONCAT(harness_note_, __COUNTER__)(__VA_ARGS__)
