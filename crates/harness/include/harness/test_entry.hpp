// A registered test and the macro that defines one. The registry is an
// ordinary array of TestEntry values handed to test_main; nothing registers
// itself behind the program's back.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace harness {

enum class TestKind : std::uint8_t {
  Unit,         // checks code from inside its own package
  Integration,  // uses a package from outside, as its users do
};

// Where a test's name stands in its source file. Lines and columns count from 1;
// the end column is one past the name's last character.
struct SourceSpan {
  std::string_view file{};  // relative to the repository root
  std::uint32_t start_line = 0;
  std::uint32_t start_column = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;
};

// A test that passes only when its body fails.
struct ExpectedFailure {
  bool must_fail = false;
  std::string_view message_contains{};  // when not empty, the failure message must contain it
};

using TestBody = void (*)();

struct TestEntry {
  std::string_view name{};
  bool ignored = false;
  std::optional<std::string_view> ignore_message{};
  SourceSpan source{};
  ExpectedFailure expected_failure{};
  TestKind kind = TestKind::Unit;
  TestBody body = nullptr;  // returns normally to pass; a failed assertion throws
};

// What a test's definition may say about it besides its name and body.
struct TestOptions {
  bool ignored = false;
  std::optional<std::string_view> ignore_message{};
  ExpectedFailure expected_failure{};
  TestKind kind = TestKind::Unit;
};

// The column at which HARNESS_TEST places a test's name when the macro starts its line.
inline constexpr std::uint32_t name_column = sizeof("HARNESS_TEST(");

constexpr TestEntry make_entry(std::string_view name, std::string_view file, std::uint32_t line,
                               TestBody body, const TestOptions& options = {}) {
  const auto end_column = name_column + static_cast<std::uint32_t>(name.size());
  return {.name = name,
          .ignored = options.ignored,
          .ignore_message = options.ignore_message,
          .source = {file, line, name_column, line, end_column},
          .expected_failure = options.expected_failure,
          .kind = options.kind,
          .body = body};
}

namespace detail {
// Not constexpr, so that reaching it in constant evaluation is a compile error.
inline void duplicate_test_name() {}
}  // namespace detail

// The entries in byte order of their names. Two tests of the same name do not compile.
// test_main orders any registry by name itself; this adds the compile-time check
// for hand-written registries. Sorting in constant evaluation grows as N log N
// and meets the compilers' evaluation limits at a few thousand entries, so a
// generated registry of that size is better handed to test_main as it is.
template <std::size_t N>
constexpr std::array<TestEntry, N> sorted_by_name(std::array<TestEntry, N> entries) {
  std::ranges::sort(entries, {}, &TestEntry::name);
  if (std::ranges::adjacent_find(entries, {}, &TestEntry::name) != entries.end()) {
    detail::duplicate_test_name();
  }
  return entries;
}

}  // namespace harness

// Defines the test function `name` and its registry entry `name##_test`, which
// the registry table lists. An optional second argument is a TestOptions:
//   HARNESS_TEST(parses_empty_input) { ... }
//   HARNESS_TEST(rejects_garbage, {.expected_failure = {true, "garbage"}}) { ... }
#define HARNESS_TEST(name, ...)                                                          \
  static void name();                                                                    \
  static constexpr ::harness::TestEntry name##_test =                                    \
      ::harness::make_entry(#name, __FILE__, __LINE__, &name __VA_OPT__(, ) __VA_ARGS__); \
  static void name()
