// Assertions for test bodies. A failed assertion throws AssertionFailure,
// which ends the test at once; the runner reports it with its file and line.
// The macros only capture the expression text and the location.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <source_location>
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

// Fails the current test with `message`.
[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

// The description of an error value: its message() when it has one (error
// codes and std::errc included), else its debug form.
template <class E>
std::string describe_error(const E& error) {
  if constexpr (requires { { error.message() } -> std::convertible_to<std::string_view>; }) {
    return std::string(std::string_view(error.message()));
  } else if constexpr (std::is_error_code_enum_v<E>) {
    return std::error_code(error).message();
  } else if constexpr (std::is_error_condition_enum_v<E>) {
    return std::error_condition(error).message();
  } else if constexpr (std::is_convertible_v<const E&, std::string_view>) {
    return std::string(std::string_view(error));
  } else {
    return debug_string(error);
  }
}

// The value of `result`; when it holds an error, fails the test with
// "`message`: `description of the error`".
//   const std::string text = harness::expect(read_text_file("a.txt"), "a.txt");
template <class T, class E>
T expect(std::expected<T, E> result, std::string_view message,
         std::source_location where = std::source_location::current()) {
  if (!result) [[unlikely]] {
    std::string text(message);
    text += ": ";
    text += describe_error(result.error());
    fail(std::move(text), where);
  }
  if constexpr (!std::is_void_v<T>) return *std::move(result);
}

namespace detail {

[[noreturn]] void fail_condition(std::string_view expression, const char* file, std::uint32_t line);
[[noreturn]] void fail_equality(std::string_view expression, const std::string& left,
                                const std::string& right, const char* file, std::uint32_t line);

template <class L, class R>
void assert_eq(const L& left, const R& right, std::string_view expression, const char* file,
               std::uint32_t line) {
  // Text is compared as text, as the report shows it: two character pointers
  // or arrays holding the same text are equal wherever the text is stored.
  if constexpr (std::is_convertible_v<const L&, std::string_view> &&
                std::is_convertible_v<const R&, std::string_view>) {
    if (std::string_view(left) == std::string_view(right)) [[likely]] return;
  } else {
    if (left == right) [[likely]] return;
  }
  fail_equality(expression, debug_string(left), debug_string(right), file, line);
}

}  // namespace detail
}  // namespace harness

// Fails with "assertion failed: <condition as written>" when the condition is false.
#define HARNESS_ASSERT(...)                                                            \
  do {                                                                                 \
    if (!static_cast<bool>(__VA_ARGS__)) [[unlikely]]                                  \
      ::harness::detail::fail_condition(#__VA_ARGS__, __FILE__, __LINE__);             \
  } while (false)

// Fails, showing both values in debug form, when `left == right` is false.
// Each argument is evaluated exactly once.
#define HARNESS_ASSERT_EQ(left, right)                                                      \
  do {                                                                                      \
    ::harness::detail::assert_eq((left), (right), #left " == " #right, __FILE__, __LINE__); \
  } while (false)
