// The process's environment, and reading a variable from any environment.
#include "os/environment_variables.hpp"

#include <cstdlib>
#include <string>

namespace harness {

Environment process_environment() {
  return [](std::string_view name) -> std::optional<std::string_view> {
    // getenv() needs a terminated string, which a view may not be. The result points into the
    // environment itself, so a later change to the variable can invalidate it.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return value;
  };
}

std::optional<std::string_view> read_variable(const Environment& environment, std::string_view name) {
  // Calling an empty std::function would throw, hence the test first.
  const auto value = environment ? environment(name) : std::nullopt;
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace harness
