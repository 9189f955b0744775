// The out-of-line half of the assertions: the failure reports, the notes
// they carry, the throw that ends the test and the record a check leaves.
// What the checks of exceptions say of one is in throws.cpp.
#include "harness/assert.hpp"

#include <algorithm>
#include <list>
#include <ranges>
#include <string>
#include <vector>

#include "harness/detail/messages.hpp"

#include "run/current_test.hpp"

namespace harness {

namespace detail {

struct FailureMessage {
  std::string report;
  Out note;
};

HeldMessage::HeldMessage(std::string&& message) : message_(new std::string(std::move(message))) {}
HeldMessage::HeldMessage(const HeldMessage& other) : message_(new std::string(other.get())) {}
HeldMessage& HeldMessage::operator=(const HeldMessage& other) {
  if (this != &other) *this = HeldMessage(other);
  return *this;
}
HeldMessage& HeldMessage::operator=(HeldMessage&& other) noexcept {
  std::swap(message_, other.message_);
  return *this;
}
HeldMessage::~HeldMessage() { delete message_; }

const std::string& HeldMessage::get() const noexcept {
  static const std::string moved_from;
  return message_ != nullptr ? *message_ : moved_from;
}

NoteBuffer::NoteBuffer() : out_(new Out) {}
NoteBuffer::~NoteBuffer() { delete out_; }

}  // namespace detail

AssertionFailure::AssertionFailure(std::string message, const char* file, std::uint32_t line)
    : message_(std::move(message)), file_(file), line_(line) {}

namespace {

using detail::CheckResult;
using detail::FailureMessage;

// The notes of this thread's live ScopedNotes, innermost first. Constant
// initialised, so a thread pays nothing for it until it makes a note.
constinit thread_local const ScopedNote* innermost_note = nullptr;

constexpr std::string_view note_label = "\n  note: ";

// The failures this thread's checks found that raise or record has not taken
// yet: as a rule only the one whose note is being built. A list, so that each
// keeps its place while its note is streamed. One that a throwing note leaves
// behind goes with the thread.
thread_local std::list<FailureMessage> untaken_failures;

FailureMessage take(CheckResult failure) {
  const auto found = std::ranges::find_if(untaken_failures,
                                          [failure](const FailureMessage& f) { return &f == failure; });
  FailureMessage taken = std::move(*found);
  untaken_failures.erase(found);
  return taken;
}

// `message` with the scoped notes and then `note` added.
std::string with_notes(std::string message, std::string_view note) {
  detail::append_notes(message);
  if (!note.empty()) {
    message += note_label;
    message += note;
  }
  return message;
}

[[noreturn]] void throw_failure(std::string message, const char* file, std::uint32_t line, std::string_view note) {
  break_at_failure();
  throw AssertionFailure(with_notes(std::move(message), note), file, line);
}

}  // namespace

void fail(Text message, std::source_location where) {
  throw_failure(std::string(message), where.file_name(), where.line(), {});
}

void ScopedNote::enter() noexcept {
  outer_ = innermost_note;
  innermost_note = this;
}

void ScopedNote::leave() noexcept { innermost_note = outer_; }

namespace detail {

void append_notes(std::string& message) {
  std::vector<const ScopedNote*> notes;
  for (const ScopedNote* note = innermost_note; note != nullptr; note = note->outer_) notes.push_back(note);
  for (const ScopedNote* note : notes | std::views::reverse) {
    const std::string& text = note->text_.out().text;
    if (text.empty()) continue;
    message += note_label;
    message += text;
  }
}

std::string check_message(std::string_view check, std::string_view expression, std::initializer_list<Detail> details) {
  std::string message = "assertion `";
  message += check;
  message += "` failed: ";
  message += expression;
  constexpr std::size_t label_width = 6;
  for (const Detail& detail : details) {
    message += '\n';
    if (detail.label.size() < label_width) message.append(label_width - detail.label.size(), ' ');
    message += detail.label;
    message += ": ";
    message += detail.value;
  }
  return message;
}

std::string comparison_message(std::string_view check, std::string_view expression, std::string_view symbol,
                               const Compared& compared) {
  // Values this long, on more than one line or with differences to point at
  // are clearer one under the other.
  constexpr std::size_t longest_on_one_line = 60;
  const bool apart = !check.empty() || !compared.differences.empty() ||
                     compared.left.size() + compared.right.size() > longest_on_one_line ||
                     compared.left.find('\n') != std::string::npos || compared.right.find('\n') != std::string::npos;
  std::string message;
  if (check.empty()) {
    message = "assertion failed: ";
    message += expression;
    if (apart) {
      message += check_message("", "", {{"left", compared.left}, {"right", compared.right}})
                     .substr(std::string_view("assertion `` failed: ").size());
    } else {
      std::string values = compared.left;
      values += ' ';
      values += symbol;
      values += ' ';
      values += compared.right;
      // Values that read as the condition does (1 > 2) tell nothing more.
      if (values != expression) {
        message += "\n  with: ";
        message += values;
      }
    }
  } else {
    message = check_message(check, expression, {{"left", compared.left}, {"right", compared.right}});
  }
  message += compared.differences;
  return message;
}

CheckResult condition_failure(const char* expression) {
  std::string message = "assertion failed: ";
  message += expression;
  return failure(std::move(message));
}

CheckResult failure(std::string message) { return &untaken_failures.emplace_back(std::move(message)); }

Out& note_of(CheckResult failure) noexcept { return failure->note; }

CheckResult details_failure(const char* check, const char* expression, const Shown* details, std::size_t count) {
  std::string message = check_message(check, expression, {});
  for (const Shown& shown : std::span(details, count)) {
    message += difference_line(shown.label, printed(shown.value, shown.print));
  }
  return failure(std::move(message));
}

CheckResult texts_failure(const char* check, const char* expression, const char* symbol, OptionalText left,
                          OptionalText right) {
  const auto view = [](OptionalText text) -> std::optional<std::string_view> {
    if (!text) return std::nullopt;
    return std::string_view(*text);
  };
  return failure(comparison_message(check != nullptr ? check : "", expression, symbol != nullptr ? symbol : "",
                                    compared_texts(view(left), view(right))));
}

CheckResult values_failure(const char* check, const char* expression, const char* symbol, Shown left, Shown right,
                           Differences differences) {
  Compared compared{printed(left.value, left.print), printed(right.value, right.print), {}};
  if (differences != nullptr) {
    Out out;
    differences(out, left.value, right.value);
    compared.differences = std::move(out.text);
  }
  return failure(
      comparison_message(check != nullptr ? check : "", expression, symbol != nullptr ? symbol : "", compared));
}

void expect_failed(Text message, const void* error, Printer describe, std::source_location where) {
  std::string text(message);
  text += ": ";
  text += printed(error, describe);
  fail(text, where);
}

NoteText condition_note(const char* expression, const char* file, std::uint32_t line) {
  std::string message = "assertion failed: ";
  message += expression;
  return {failure(std::move(message)), file, line};
}

void Raise::operator=(const NoteText& note) const {
  FailureMessage failure = take(note.failure);
  throw_failure(std::move(failure.report), note.file, note.line, failure.note.text);
}

void Record::operator=(const NoteText& note) const {
  FailureMessage failure = take(note.failure);
  record_failure(with_notes(std::move(failure.report), failure.note.text), note.file, note.line);
}

}  // namespace detail
}  // namespace harness
