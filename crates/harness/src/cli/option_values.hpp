// The values that options and environment variables take: numbers, seconds,
// partitions, paths, tags and names out of a list. Each parser returns the
// value, or on refusal what a valid one looks like, which ends the message
// "invalid value 'x' for --name: expected <this>".
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/command_line.hpp"

namespace harness {

// The message for a refused value of the option or variable `name`, the value escaped:
//   invalid_value("--format", "xml", "pretty or json") == "invalid value 'xml' for --format: expected pretty or json"
std::string invalid_value(std::string_view name, std::string_view value, std::string_view expected);

// All of `text` as a number, as std::from_chars reads it; nothing when any of it is not.
template <class Number>
std::optional<Number> parse_number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A whole number from `least` to the largest `Number`.
template <class Number>
std::expected<Number, std::string> whole_number(std::string_view text, Number least) {
  const auto number = parse_number<Number>(text);
  if (!number || *number < least) {
    return std::unexpected("a whole number from " + std::to_string(least) + " to " +
                           std::to_string(std::numeric_limits<Number>::max()));
  }
  return *number;
}

// A number of seconds above 0, at most 1e9: "2", "0.5".
std::expected<double, std::string> seconds(std::string_view text);

// "K/N" with 1 <= K <= N, as --partition takes it.
std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> partition(std::string_view text);

// A variable as the environment gives it: unset, or its value.
struct Variable {
  std::string_view name;
  std::optional<std::string_view> value;
};

// The shard a test runner names with a total and an index from 0, either of
// them set, as --partition has it: INDEX+1 of TOTAL. Refused, the whole
// message, which names the variable at fault:
//   shard({"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "1"}) -> {2, 3}
//   shard({"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "2"}) -> "invalid value '2' for
//     GTEST_SHARD_INDEX: expected a whole number from 0 to 1, below GTEST_TOTAL_SHARDS"
std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> shard(Variable total, Variable index);

std::expected<int, std::string> file_descriptor(std::string_view text);

// A path; one that looks like an option is refused: most likely the value
// was forgotten, and the next option would become a file name.
std::expected<std::string, std::string> file_path(std::string_view text);

// A tag to select by: exactly one tag as TestEntry::tags would list it.
std::expected<std::string, std::string> tag_name(std::string_view text);

template <class Enum>
struct Choice {
  std::string_view name;
  Enum value;
};

// One of `choices` by its name; refused, the names are listed as "a, b or c".
template <class Enum, std::size_t count>
std::expected<Enum, std::string> one_of(std::string_view text, const Choice<Enum> (&choices)[count]) {
  for (const Choice<Enum>& choice : choices) {
    if (choice.name == text) return choice.value;
  }
  std::string names;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) names += i + 1 == count ? " or " : ", ";
    names += choices[i].name;
  }
  return std::unexpected(std::move(names));
}

// GoogleTest's reading of a flag's value: false when it starts with 0, f or F.
bool gtest_bool(std::string_view text) noexcept;

// GoogleTest's words for a colour mode, in any case: yes, no or auto, or a
// bool's spellings (true, t, 1, false, f, 0).
std::expected<ColorMode, std::string> gtest_color(std::string_view text);

// GoogleTest's seed: a 32-bit integer, 0 for one from the clock, any other
// brought into 1 to 99999 as GoogleTest brings it, (N - 1) mod 99999 + 1 on
// the unsigned value of N.
//   gtest_seed("100000") -> 1, gtest_seed("-1") -> 10245
std::expected<std::uint32_t, std::string> gtest_seed(std::string_view text);

struct GtestOutput {
  GtestOutputFormat format;
  std::string path;  // as given; empty when none is
};

// xml or json, then ':' and a path: a file, or a directory when it ends in '/'.
//   gtest_output("json:out/") -> {GtestOutputFormat::Json, "out/"}
std::expected<GtestOutput, std::string> gtest_output(std::string_view text);

}  // namespace harness
