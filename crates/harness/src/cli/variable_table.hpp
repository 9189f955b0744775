// The environment's one table of variables, beside the option table: every
// variable the harness reads, which options win over it, its help and what it
// sets. A new variable is one row of variable_table.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "cli/option_table.hpp"
#include "os/environment_variables.hpp"

namespace harness {

// One variable, or a shard's pair of them, read together. A variable that
// gives an option's value names it and is read as that option reads its own;
// another has `read`; a pair has a partner and `read_shard`, which gets the
// shard the two name as --partition has it. The command line wins: given the
// option or any that `overridden_by` names, the variable is left unread,
// with a warning.
struct VariableRow {
  std::string_view name;             // "GTEST_COLOR", or a pair's total: "GTEST_TOTAL_SHARDS"
  std::string_view partner{};        // a pair's index: "GTEST_SHARD_INDEX"
  std::string_view option{};         // "--gtest_color"
  std::string_view overridden_by{};  // more long option names, space-separated; FILTER: a filter argument
  std::string_view help{};           // one paragraph, wrapped by --help
  Refusal (*read)(Parsed&, std::string_view value) = nullptr;
  void (*read_shard)(Parsed&, std::pair<std::uint32_t, std::uint32_t> shard) = nullptr;
};

// Every variable, in the order --help lists them and they are read.
std::span<const VariableRow> variable_table() noexcept;

// Reads each variable of the table that is set, unless an option the
// arguments gave (parsed.given) overrides it. The first refused value becomes
// parsed.runner.error; the variables after it are read still, so that the
// error reaches the warnings file.
void read_variables(Parsed& parsed, const Environment& environment);

}  // namespace harness
