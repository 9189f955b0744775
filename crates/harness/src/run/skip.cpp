/*
 * Leaves the test body by throwing TestSkipped with the caller's location.
 */
#include "harness/skip.hpp"

namespace harness {

void skip(std::string_view reason, std::source_location where) {
  throw TestSkipped(std::string(reason), where.file_name(), where.line());
}

}  // namespace harness
