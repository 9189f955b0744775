// A registered test, the macro that defines one and the registry that gathers
// them. HARNESS_TEST places its constant entry in the section harness_tests,
// which the linker lays out as one array per executable: a test that is
// defined is registered, with no list to keep and no start-up code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "harness/text.hpp"

namespace harness {

enum class TestKind : std::uint8_t {
  Unit,         // checks code from inside its own package
  Integration,  // uses a package from outside, as its users do
};

// Where a test's name stands in its source file. Lines and columns count from 1;
// the end column is one past the name's last character.
struct SourceSpan {
  Text file{};  // relative to the repository root
  std::uint32_t start_line = 0;
  std::uint32_t start_column = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;
};

// A test that passes only when its body fails.
struct ExpectedFailure {
  bool must_fail = false;
  Text message_contains{};  // when not empty, the failure message must contain it
};

using TestBody = void (*)();

struct TestEntry {
  Text name{};
  bool ignored = false;
  OptionalText ignore_message{};
  SourceSpan source{};
  ExpectedFailure expected_failure{};
  TestKind kind = TestKind::Unit;
  TestBody body = nullptr;  // returns normally to pass; a failed assertion throws
  Text tags{};              // comma-separated, such as "slow,db"; spaces around a tag are not part of it
};

// Tests side by side in memory, as a registry holds them: a std::span<const
// TestEntry> without the header, which converts to one, and made from any
// contiguous container of entries (an array, a std::vector, a std::span).
class TestList {
 public:
  constexpr TestList() noexcept = default;
  constexpr TestList(const TestEntry* first, std::size_t count) noexcept : first_(first), count_(count) {}
  template <class Container>
  requires(!std::is_same_v<Container, TestList>) && requires(const Container& tests) {
    requires std::is_convertible_v<decltype(tests.data()), const TestEntry*>;
    tests.size();
  }
  // NOLINTNEXTLINE(google-explicit-constructor): any run of entries is a list.
  constexpr TestList(const Container& tests) noexcept
      : first_(tests.data()), count_(static_cast<std::size_t>(tests.size())) {}
  template <std::size_t count>
  // NOLINTNEXTLINE(google-explicit-constructor)
  constexpr TestList(const TestEntry (&tests)[count]) noexcept : first_(tests), count_(count) {}

  constexpr const TestEntry* data() const noexcept { return first_; }
  constexpr std::size_t size() const noexcept { return count_; }
  constexpr bool empty() const noexcept { return count_ == 0; }
  constexpr const TestEntry* begin() const noexcept { return first_; }
  constexpr const TestEntry* end() const noexcept { return first_ + count_; }
  constexpr const TestEntry& operator[](std::size_t index) const noexcept { return first_[index]; }

 private:
  const TestEntry* first_ = nullptr;
  std::size_t count_ = 0;
};

// What a test's definition may say about it besides its name and body.
struct TestOptions {
  bool ignored = false;
  OptionalText ignore_message{};
  ExpectedFailure expected_failure{};
  TestKind kind = TestKind::Unit;
  Text tags{};  // as in TestEntry: .tags = "slow,db"
};

// The column at which HARNESS_TEST places a test's name when the macro starts its line.
inline constexpr std::uint32_t name_column = sizeof("HARNESS_TEST(");

namespace detail {
// An entry whose name in the source starts at `column` and is `name_length` long.
constexpr TestEntry entry_at(Text name, Text file, std::uint32_t line, std::uint32_t column, std::size_t name_length,
                             TestBody body, const TestOptions& options = {}) {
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
constexpr TestEntry make_entry(Text name, Text file, std::uint32_t line, TestBody body,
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
TestList entries_between(const TestEntry* start, const TestEntry* stop);
}  // namespace detail

// Every test defined in the calling executable, in link order. Inline, so
// that the bounds it reads are those of the executable that calls it.
inline TestList registered_tests() {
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
