// Reading the environment by the variable table, after the arguments: a
// variable that an option given overrides is ignored with a warning, and the
// rest set what their rows say.
#include "cli/variable_table.hpp"

#include <algorithm>

#include "cli/option_values.hpp"

namespace harness {
namespace {

// The first of the row's options that the arguments gave, if any.
std::optional<std::string_view> first_given(const Parsed& parsed, const VariableRow& row) {
  for (std::string_view options : {row.option, row.overridden_by}) {
    while (!options.empty()) {
      const std::string_view option = options.substr(0, options.find(' '));
      options.remove_prefix(std::min(option.size() + 1, options.size()));
      if (std::ranges::find(parsed.given, option) != parsed.given.end()) return option;
    }
  }
  return std::nullopt;
}

// "GTEST_COLOR is ignored: --color is given", or for a pair
// "TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: --partition is given".
std::string overridden(const VariableRow& row, std::string_view option) {
  std::string text(row.name);
  text += row.partner.empty() ? " is" : " and " + std::string(row.partner) + " are";
  text += " ignored: ";
  text += option == "FILTER" ? "a FILTER" : option;
  return text + " is given";
}

// Why the row's variables were refused, if they were.
std::optional<std::string> read_row(const VariableRow& row, Parsed& parsed, const Variable& first,
                                    const Variable& partner) {
  if (row.read_shard != nullptr) {
    const auto named = shard(first, partner);
    if (!named) return named.error();
    row.read_shard(parsed, *named);
    return std::nullopt;
  }
  const Refusal expected = row.read != nullptr ? row.read(parsed, *first.value)
                                               : set_option(*find_option(row.option), parsed, *first.value);
  if (expected) return invalid_value(row.name, *first.value, *expected);
  return std::nullopt;
}

}  // namespace

void read_variables(Parsed& parsed, const Environment& environment) {
  for (const VariableRow& row : variable_table()) {
    const Variable first{row.name, read_variable(environment, row.name)};
    const Variable partner{row.partner, row.partner.empty() ? std::nullopt : read_variable(environment, row.partner)};
    if (!first.value && !partner.value) continue;
    if (const auto option = first_given(parsed, row)) {
      parsed.runner.warnings.push_back(overridden(row, *option));
      continue;
    }
    std::optional<std::string> refusal = read_row(row, parsed, first, partner);
    if (refusal && !parsed.runner.error) parsed.runner.error = std::move(refusal);
  }
}

}  // namespace harness
