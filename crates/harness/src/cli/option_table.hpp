// The command line's one table of options, from which the parser and --help
// are made: a new option is one row of option_table.cpp. The environment's
// variables have a table of their own beside it (variable_table.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"

namespace harness {

// What the arguments and the environment have set so far. The ignored-test
// flags are kept apart until the end, which refuses ours together in either order.
struct Parsed {
  Options options;
  ChildRequest child;
  RunnerRequest runner;
  std::vector<std::string_view> given{};  // the options the arguments give, by long name, and FILTER
  bool runner_shard = false;              // Bazel's shard is the partition: its status file is touched
  bool ignored = false;
  bool include_ignored = false;
  bool also_run_disabled = false;     // --gtest_also_run_disabled_tests
  std::optional<NoTests> no_tests{};  // given: the default no longer depends on the filter
  std::vector<std::string> notes{};   // as CommandLine's
};

// Nothing when a value is taken, else what a valid one looks like, as the
// error message ends: "invalid value 'x' for --name: expected <this>".
using Refusal = std::optional<std::string>;

enum class OptionGroup : std::uint8_t {
  Harness,   // our own, listed first by --help
  Gtest,     // GoogleTest's, which take a value only after '='
  Internal,  // for the harness's own child processes, left out of --help
};

// One option. A flag has set_flag; an option with a value has a placeholder
// and set_value; a GoogleTest bool flag (--gtest_x, --gtest_x=1, --gtest_x=0)
// has set_bool.
struct OptionRow {
  std::string_view name;          // "--quiet"
  std::string_view short_name{};  // "-q", or none
  std::string_view value{};       // the value's name in --help, such as "N"
  std::string_view help{};        // one paragraph, wrapped by --help
  OptionGroup group = OptionGroup::Harness;
  void (*set_flag)(Parsed&) = nullptr;
  void (*set_bool)(Parsed&, bool value) = nullptr;
  Refusal (*set_value)(Parsed&, std::string_view value) = nullptr;
};

// Every option, in the order --help lists them: the groups in their order.
std::span<const OptionRow> option_table() noexcept;

// The row of the option by its long or short name; null when there is none.
const OptionRow* find_option(std::string_view name);

// Sets what the option sets from `value`, which a GoogleTest bool flag reads
// as GoogleTest does: how a variable gives an option's value.
Refusal set_option(const OptionRow& option, Parsed& parsed, std::string_view value);

}  // namespace harness
