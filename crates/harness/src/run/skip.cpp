/*
 * Ends a test early by throwing a TestSkipped that carries the reason and the source location
 * given to skip().
 */
#include "harness/skip.hpp"

#include <string>
#include <utility>

namespace harness {

TestSkipped::TestSkipped(std::string reason, const char* file, std::uint32_t line)
    : reason_(std::move(reason)), file_(file), line_(line) {}

void skip(Text reason, std::source_location where) {
  throw TestSkipped(std::string(reason), where.file_name(), where.line());
}

}  // namespace harness
