// Environment variables as the harness reads them: through a function, so
// that a test can hand in variables of its own, and with an empty value
// counted as unset, as test runners and GoogleTest count it.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace harness {

// An environment variable's value by its name; nothing when it is not set.
using Environment = std::function<std::optional<std::string_view>(std::string_view name)>;

// The process's own environment variables.
Environment process_environment();

// The value of the variable `name`; nothing when it is unset or empty, or
// `environment` is empty.
//   read_variable(environment, "TEST_TMPDIR") == std::nullopt  // TEST_TMPDIR=""
std::optional<std::string_view> read_variable(const Environment& environment, std::string_view name);

}  // namespace harness
