// The defaults the environment gives the command line, read before the
// arguments, which override them: the GoogleTest variables the option table
// names (GTEST_FILTER, GTEST_OUTPUT, GTEST_COLOR, GTEST_BRIEF), GoogleTest's
// sharding (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX, GTEST_SHARD_STATUS_FILE),
// and TAP_VERSION, which a TAP harness sets. An empty variable counts as unset.
#pragma once

#include <optional>
#include <string>

#include "cli/option_table.hpp"
#include "os/environment_variables.hpp"

namespace harness {

// Sets what the variables give; the message of the first refused value, if any.
//   GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=1  ->  parsed.options.selection.partition == {2, 3}
std::optional<std::string> read_option_defaults(Parsed& parsed, const Environment& environment);

}  // namespace harness
