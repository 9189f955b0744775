// The environment's defaults: the option table's variables, then TAP_VERSION
// and GoogleTest's sharding.
#include "cli/option_defaults.hpp"

#include "cli/option_values.hpp"

namespace harness {

// GoogleTest's sharding runs GTEST_TOTAL_SHARDS shards, of which this is
// GTEST_SHARD_INDEX (from 0): --partition INDEX+1/TOTAL.
std::optional<std::string> read_option_defaults(Parsed& parsed, const Environment& environment) {
  const auto variable = [&environment](std::string_view name) { return read_variable(environment, name); };
  for (const OptionRow& row : option_table()) {
    if (row.env.empty()) continue;
    const auto value = variable(row.env);
    if (!value) continue;
    if (row.set_bool != nullptr) {
      row.set_bool(parsed, gtest_bool(*value));
    } else if (const Refusal expected = row.set_value(parsed, *value)) {
      return invalid_value(row.env, *value, *expected);
    }
  }

  // A driver that asks for GoogleTest's report file reads GoogleTest's
  // console as well, as a --gtest_* flag does: lit takes a failed test's
  // output from between its "[ RUN      ]" and "[  FAILED  ]" lines.
  if (variable("GTEST_OUTPUT")) parsed.options.gtest.dialect = true;

  // A hint from the harness, not a request of the user's: a value that is no
  // number leaves TAP 14.
  if (const auto tap_version = variable("TAP_VERSION")) {
    if (const auto version = parse_number<std::uint32_t>(*tap_version)) parsed.options.tap_version = *version;
  }
  if (const auto status_file = variable("GTEST_SHARD_STATUS_FILE")) {
    parsed.options.shard_status_file = std::string(*status_file);
  }
  const Variable total{"GTEST_TOTAL_SHARDS", variable("GTEST_TOTAL_SHARDS")};
  const Variable index{"GTEST_SHARD_INDEX", variable("GTEST_SHARD_INDEX")};
  if (!total.value && !index.value) return std::nullopt;
  const auto named = shard(total, index);
  if (!named) return named.error();
  // One shard is the whole run, which GoogleTest does not call sharded.
  if (named->second > 1) parsed.options.selection.partition = *named;
  return std::nullopt;
}

}  // namespace harness
