// A registered test, the macro that defines one and the registry that gathers
// them. HARNESS_TEST places its constant entry in the section harness_tests,
// which the linker lays out as one array per executable: a test that is
// defined is registered, with no list to keep and no start-up code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
  std::string_view tags{};  // comma-separated, such as "slow,db"; spaces around a tag are not part of it
};

// What a test's definition may say about it besides its name and body.
struct TestOptions {
  bool ignored = false;
  std::optional<std::string_view> ignore_message{};
  ExpectedFailure expected_failure{};
  TestKind kind = TestKind::Unit;
  std::string_view tags{};  // as in TestEntry: .tags = "slow,db"
};

// The column at which HARNESS_TEST places a test's name when the macro starts its line.
inline constexpr std::uint32_t name_column = sizeof("HARNESS_TEST(");

namespace detail {
// An entry whose name in the source starts at `column` and is `name_length` long.
constexpr TestEntry entry_at(std::string_view name, std::string_view file, std::uint32_t line, std::uint32_t column,
                             std::size_t name_length, TestBody body, const TestOptions& options = {}) {
  return {.name = name,
          .ignored = options.ignored,
          .ignore_message = options.ignore_message,
          .source = {file, line, column, line, column + static_cast<std::uint32_t>(name_length)},
          .expected_failure = options.expected_failure,
          .kind = options.kind,
          .body = body,
          .tags = options.tags};
}
}  // namespace detail

// The start column is the name's true column in our source: each HARNESS_TEST starts its line.
constexpr TestEntry make_entry(std::string_view name, std::string_view file, std::uint32_t line, TestBody body,
                               const TestOptions& options = {}) {
  return detail::entry_at(name, file, line, name_column, name.size(), body, options);
}

// Makes the definition it starts, a TestEntry or an array of them, part of the
// registry. `used` and `retain` keep an entry nothing refers to through the
// compiler and the linker's garbage collection. alignas pins the alignment to
// the type's own: g++ aligns objects of 32 bytes or more to 32, which would
// leave gaps between entries. AddressSanitizer puts no redzones around
// globals in a section named like a C identifier, in g++ and in clang.
// For a test whose name is no identifier:
//   HARNESS_REGISTERED constexpr harness::TestEntry odd = harness::make_entry("a;b", __FILE__, __LINE__, &body);
#define HARNESS_REGISTERED [[gnu::used, gnu::retain, gnu::section("harness_tests")]] alignas(::harness::TestEntry)

namespace detail {
// The section's bounds, which the linker defines in every executable that has
// the section. Weak, so that an executable without tests links (both are then
// null); hidden, so that each executable or shared library sees its own.
extern "C" {
[[gnu::weak, gnu::visibility("hidden")]] extern const TestEntry __start_harness_tests[];
[[gnu::weak, gnu::visibility("hidden")]] extern const TestEntry __stop_harness_tests[];
}

// The entries from start to stop. Ends the process if the bytes between them
// are no whole number of entries: something padded the section.
std::span<const TestEntry> entries_between(const TestEntry* start, const TestEntry* stop);
}  // namespace detail

// Every test defined in the calling executable, in link order. Inline, so
// that the bounds it reads are those of the executable that calls it.
inline std::span<const TestEntry> registered_tests() {
  return detail::entries_between(detail::__start_harness_tests, detail::__stop_harness_tests);
}

}  // namespace harness

// Defines the test function `name` and registers it as `name##_test`. An
// optional second argument is a TestOptions:
//   HARNESS_TEST(parses_empty_input) { ... }
//   HARNESS_TEST(rejects_garbage, {.expected_failure = {true, "garbage"}}) { ... }
//   HARNESS_TEST(loads_the_catalogue, {.tags = "slow,db"}) { ... }
// Tests over a table of cases and tests with a fixture: harness/table.hpp
// and harness/fixture.hpp.
#define HARNESS_TEST(name, ...)                                                           \
  static void name();                                                                     \
  HARNESS_REGISTERED static constexpr ::harness::TestEntry name##_test =                  \
      ::harness::make_entry(#name, __FILE__, __LINE__, &name __VA_OPT__(, ) __VA_ARGS__); \
  static void name()
