// How a failed check ends its test: the AssertionFailure it throws, and the
// notes a failure carries. The statement every assertion macro expands to is
// in harness/detail/check.hpp.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "harness/detail/check.hpp"
#include "harness/text.hpp"

namespace harness {

namespace detail {

// A message the library keeps on the heap, so that what a test file includes
// need not define std::string: copied as a string is, moved as a pointer.
class HeldMessage {
 public:
  explicit HeldMessage(std::string&& message);
  HeldMessage(const HeldMessage& other);
  HeldMessage(HeldMessage&& other) noexcept : message_(other.message_) { other.message_ = nullptr; }
  HeldMessage& operator=(const HeldMessage& other);
  HeldMessage& operator=(HeldMessage&& other) noexcept;
  ~HeldMessage();

  // The message; an empty one after a move.
  const std::string& get() const noexcept;

 private:
  std::string* message_;
};

}  // namespace detail

// Deliberately not a std::exception: a test's own catch (const std::exception&)
// must not swallow a failed assertion. The message is a std::string, whose
// header a test that reads it includes.
class AssertionFailure {
 public:
  AssertionFailure(std::string message, const char* file, std::uint32_t line);

  const std::string& message() const noexcept { return message_.get(); }
  Text file() const noexcept { return file_; }
  std::uint32_t line() const noexcept { return line_; }

 private:
  detail::HeldMessage message_;
  const char* file_;  // static storage: a __FILE__ or source_location text
  std::uint32_t line_;
};

namespace detail {

// Appends the scoped notes of this thread to a failure's message.
void append_notes(std::string& message);

// A note's text while it is made and while it lives, kept by the library.
class NoteBuffer {
 public:
  NoteBuffer();
  NoteBuffer(const NoteBuffer&) = delete;
  NoteBuffer& operator=(const NoteBuffer&) = delete;
  ~NoteBuffer();

  Out& out() const noexcept { return *out_; }

 private:
  Out* out_;
};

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
    detail::put_part(text_.out(), first);
    (detail::put_part(text_.out(), rest), ...);
    enter();
  }
  ~ScopedNote() { leave(); }
  ScopedNote(const ScopedNote&) = delete;
  ScopedNote& operator=(const ScopedNote&) = delete;

 private:
  friend void detail::append_notes(std::string& message);
  void enter() noexcept;
  void leave() noexcept;

  detail::NoteBuffer text_;
  const ScopedNote* outer_ = nullptr;
};

}  // namespace harness

// A ScopedNote for the rest of the enclosing block, made from `parts`:
//   HARNESS_NOTE("parsing ", path);
#define HARNESS_NOTE(...) const ::harness::ScopedNote HARNESS_DETAIL_CONCAT(harness_note_, __COUNTER__)(__VA_ARGS__)
