// Reading the command line: each argument, a FILTER or an option that its
// row in the option table sets, then the variables the arguments leave to
// the environment.
#include "cli/command_line.hpp"

#include <algorithm>

#include "cli/option_table.hpp"
#include "cli/option_values.hpp"
#include "cli/variable_table.hpp"
#include "select/gtest_filter.hpp"
#include "text/escape.hpp"

namespace harness {

// Options take their value as `--name value` or `--name=value`; only long
// names take the second form, and a flag takes neither. GoogleTest's flags
// take theirs only after '=', as GoogleTest does, and its bool flags may take
// one there. A FILTER tag:NAME selects by tag, except after "--", where every
// argument is a name's part.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args,
                                                           const Environment& environment) {
  constexpr std::string_view tag_filter = "tag:";
  Parsed parsed;
  bool options_ended = false;
  for (std::size_t next = 0; next < args.size();) {
    const std::string_view arg = args[next++];
    if (!options_ended && arg.starts_with(tag_filter)) {
      std::expected<std::string, std::string> tag = tag_name(arg.substr(tag_filter.size()));
      if (!tag) return std::unexpected("invalid filter '" + shown(arg) + "': expected tag: and " + tag.error());
      parsed.options.selection.filter_tags.push_back(std::move(*tag));
      continue;
    }
    if (options_ended || !arg.starts_with('-') || arg == "-") {
      parsed.options.selection.filters.emplace_back(arg);
      parsed.given.emplace_back("FILTER");
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const OptionRow* option = find_option(name);
    if (option == nullptr) return std::unexpected("unrecognized option '" + shown(name) + "'");
    parsed.given.push_back(option->name);
    if (option->group == OptionGroup::Gtest) {
      parsed.options.gtest.dialect = true;
      if (option->set_bool != nullptr) {
        option->set_bool(parsed, !value || gtest_bool(*value));
        continue;
      }
      if (!value) {
        return std::unexpected(std::string(name) + " takes its value after '=', as " + std::string(name) + "=" +
                               std::string(option->value));
      }
    }
    if (option->set_flag != nullptr) {
      if (value) return std::unexpected(std::string(name) + " takes no value");
      option->set_flag(parsed);
      continue;
    }
    if (!value) {
      if (next == args.size()) return std::unexpected(std::string(name) + " needs a value");
      value = args[next++];
    }
    if (const Refusal expected = option->set_value(parsed, *value)) {
      return std::unexpected(invalid_value(name, *value, *expected));
    }
  }
  read_variables(parsed, environment);

  Options& options = parsed.options;
  if (parsed.ignored && parsed.include_ignored) {
    return std::unexpected(std::string("--ignored and --include-ignored cannot be used together"));
  }
  if (parsed.ignored) options.selection.ignored = IgnoredTests::Only;
  else if (parsed.include_ignored || parsed.also_run_disabled) options.selection.ignored = IgnoredTests::Include;
  if (options.run.shuffle_seed) options.run.shuffle = true;
  if (options.run.shuffle && !options.run.shuffle_seed && options.gtest.random_seed.value_or(0) != 0) {
    options.run.shuffle_seed = options.gtest.random_seed;
  }
  // A ctest entry of gtest_discover_tests names its one test: a run that finds
  // none has lost it, and passing would hide that.
  const bool names_tests = options.selection.gtest_filter && GtestFilter(*options.selection.gtest_filter).names_tests();
  options.run.no_tests = parsed.no_tests.value_or(names_tests ? NoTests::Fail : NoTests::Pass);
  if (options.run.repeat > 1 && (options.format == Format::Junit || options.format == Format::Tap)) {
    return std::unexpected(std::string("--gtest_repeat cannot repeat a junit or tap report, which holds one run"));
  }
  const auto given = [&parsed](std::string_view option) {
    return std::ranges::find(parsed.given, option) != parsed.given.end();
  };
  const bool child = given("--run-one");
  if (child != given("--result-fd")) return std::unexpected(std::string("--run-one and --result-fd go together"));
  return CommandLine{.options = std::move(options),
                     .runner = std::move(parsed.runner),
                     .child = child ? std::optional(std::move(parsed.child)) : std::nullopt,
                     .notes = std::move(parsed.notes)};
}

}  // namespace harness
