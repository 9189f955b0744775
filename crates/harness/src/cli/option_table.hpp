// The command line's one table of options, from which the parser, the
// environment's defaults and --help are all made: a new option is one row of
// option_table.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_line.hpp"

namespace harness {

// What the environment and the arguments have set so far. The ignored-test
// flags are kept apart until the end, which refuses ours together in either order.
struct Parsed {
  Options options;
  bool ignored = false;
  bool include_ignored = false;
  bool also_run_disabled = false;     // --gtest_also_run_disabled_tests
  std::optional<NoTests> no_tests{};  // given: the default no longer depends on the filter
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
// has set_bool. `env` names the environment variable that gives the default.
struct OptionRow {
  std::string_view name;          // "--quiet"
  std::string_view short_name{};  // "-q", or none
  std::string_view value{};       // the value's name in --help, such as "N"
  std::string_view help{};        // one paragraph, wrapped by --help
  OptionGroup group = OptionGroup::Harness;
  std::string_view env{};
  void (*set_flag)(Parsed&) = nullptr;
  void (*set_bool)(Parsed&, bool value) = nullptr;
  Refusal (*set_value)(Parsed&, std::string_view value) = nullptr;
};

// Every option, in the order --help lists them: the groups in their order.
std::span<const OptionRow> option_table() noexcept;

}  // namespace harness
