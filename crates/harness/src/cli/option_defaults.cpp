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
  const auto total_text = variable("GTEST_TOTAL_SHARDS");
  const auto index_text = variable("GTEST_SHARD_INDEX");
  if (!total_text && !index_text) return std::nullopt;
  if (!total_text) return std::string("GTEST_SHARD_INDEX is set but GTEST_TOTAL_SHARDS is not");
  if (!index_text) return std::string("GTEST_TOTAL_SHARDS is set but GTEST_SHARD_INDEX is not");
  const auto total = whole_number<std::uint32_t>(*total_text, 1);
  if (!total) return invalid_value("GTEST_TOTAL_SHARDS", *total_text, total.error());
  const auto index = parse_number<std::uint32_t>(*index_text);
  if (!index || *index >= *total) {
    return invalid_value("GTEST_SHARD_INDEX", *index_text,
                         "a whole number from 0 to " + std::to_string(*total - 1) + ", below GTEST_TOTAL_SHARDS");
  }
  // One shard is the whole run, which GoogleTest does not call sharded.
  if (*total > 1) parsed.options.selection.partition = {*index + 1, *total};
  return std::nullopt;
}

}  // namespace harness
