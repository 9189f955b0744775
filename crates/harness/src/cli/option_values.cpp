// Parsing the values of options and environment variables.
#include "cli/option_values.hpp"

#include <cmath>

#include "select/tags.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

// GoogleTest's words for --gtest_color, of which it takes any case.
constexpr Choice<ColorMode> gtest_colors[] = {{"yes", ColorMode::Always},  {"no", ColorMode::Never},
                                              {"auto", ColorMode::Auto},   {"true", ColorMode::Always},
                                              {"t", ColorMode::Always},    {"1", ColorMode::Always},
                                              {"false", ColorMode::Never}, {"f", ColorMode::Never},
                                              {"0", ColorMode::Never}};

}  // namespace

std::string invalid_value(std::string_view name, std::string_view value, std::string_view expected) {
  return "invalid value '" + shown(value) + "' for " + std::string(name) + ": expected " + std::string(expected);
}

std::expected<double, std::string> seconds(std::string_view text) {
  const auto value = parse_number<double>(text);
  // isfinite is asked because a NaN would pass both range checks: it compares neither as <= 0 nor
  // as > 1e9.
  if (!value || !std::isfinite(*value) || *value <= 0 || *value > 1e9) {
    return std::unexpected(std::string("a number of seconds greater than 0, such as 2 or 0.5"));
  }
  return *value;
}

std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> partition(std::string_view text) {
  const std::string expected = "K/N with 1 <= K <= N, such as 2/4";
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::unexpected(expected);
  const auto k = parse_number<std::uint32_t>(text.substr(0, slash));
  const auto n = parse_number<std::uint32_t>(text.substr(slash + 1));
  // With K at least 1 and at most N, N can't be 0 either, so it needs no check of its own. "4/4"
  // passes, "0/4" and "5/4" don't.
  if (!k || !n || *k == 0 || *k > *n) return std::unexpected(expected);
  return std::pair{*k, *n};
}

// At least one of the two variables must be set. When neither is, the run isn't sharded, and the
// caller has to return before asking.
std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> shard(Variable total, Variable index) {
  if (!total.value || !index.value) {
    const Variable& set = total.value ? total : index;
    const Variable& unset = total.value ? index : total;
    return std::unexpected(std::string(set.name) + " is set, to '" + shown(set.value.value_or("")) + "', but " +
                           std::string(unset.name) + " is not");
  }
  // The total comes first because the index is checked against it. Being at least 1, it also keeps
  // *n - 1 in the message below from wrapping around.
  const auto n = whole_number<std::uint32_t>(*total.value, 1);
  if (!n) return std::unexpected(invalid_value(total.name, *total.value, n.error()));
  const auto i = parse_number<std::uint32_t>(*index.value);
  if (!i || *i >= *n) {
    return std::unexpected(
        invalid_value(index.name, *index.value,
                      "a whole number from 0 to " + std::to_string(*n - 1) + ", below " + std::string(total.name)));
  }
  // The index counts from 0 and K from 1: index 0 of 3 gives {1, 3}. Adding 1 can't overflow, as
  // *i is below *n.
  return std::pair{*i + 1, *n};
}

std::expected<int, std::string> file_descriptor(std::string_view text) {
  const auto fd = parse_number<int>(text);
  if (!fd || *fd < 0) return std::unexpected(std::string("a file descriptor"));
  return *fd;
}

std::expected<std::string, std::string> file_path(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("a file path"));
  // This catches a forgotten path, as in "--logfile --quiet", where the next option would
  // otherwise become the file's name.
  if (text.starts_with("--")) {
    return std::unexpected("a file path (write ./" + shown(text) + " for a file whose name starts with '--')");
  }
  return std::string(text);
}

std::expected<std::string, std::string> tag_name(std::string_view text) {
  std::size_t count = 0;
  std::string_view tag;
  for_each_tag(text, [&](std::string_view each) {
    ++count;
    tag = each;
  });
  // The count refuses lists such as "slow,db". Comparing with the whole text refuses a single tag
  // with something around it, such as " slow".
  if (count != 1 || tag != text) return std::unexpected(std::string("a tag name without commas or spaces around it"));
  return std::string(text);
}

std::expected<std::uint32_t, std::string> gtest_seed(std::string_view text) {
  constexpr std::uint32_t largest = 99999;
  const auto seed = parse_number<std::int32_t>(text);
  if (!seed) return std::unexpected(std::string("a 32-bit integer: 1 to 99999, 0 for a seed from the clock"));
  // Zero has to leave before the formula: 0 - 1 wraps to 4294967295, which would give the ordinary
  // seed 10246.
  if (*seed == 0) return 0u;
  // 99999 stays 99999 and 100000 becomes 1. A negative seed is taken as its unsigned value: -1 is
  // 4294967295 and gives 10245.
  return (static_cast<std::uint32_t>(*seed) - 1) % largest + 1;
}

// Only the first character counts, so "false" and "0" are false, while "no" and an empty text are
// true.
bool gtest_bool(std::string_view text) noexcept {
  return !(text.starts_with('0') || text.starts_with('f') || text.starts_with('F'));
}

std::expected<ColorMode, std::string> gtest_color(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Only ASCII letters are changed, whatever the locale, which is enough as gtest_colors holds
    // lower-case words and digits.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto mode = one_of(lower, gtest_colors);
  if (!mode) return std::unexpected(std::string("yes, no or auto"));
  return *mode;
}

std::expected<GtestOutput, std::string> gtest_output(std::string_view text) {
  const std::string expected = "xml[:PATH] or json[:PATH]";
  const std::size_t colon = text.find(':');
  // Without a colon, find gives npos and substr takes the whole text.
  const std::string_view format = text.substr(0, colon);
  GtestOutputFormat output;
  if (format == "xml") output = GtestOutputFormat::Xml;
  else if (format == "json") output = GtestOutputFormat::Json;
  else return std::unexpected(expected);
  // "xml:" is refused, so an empty path in the result always means that none was asked for.
  if (colon != std::string_view::npos && colon + 1 == text.size()) return std::unexpected(expected);
  // Only the first colon separates, so "xml:a:b" gives the path "a:b".
  return GtestOutput{output,
                     std::string(colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1))};
}

}  // namespace harness
