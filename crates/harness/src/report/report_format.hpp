// The report formats a run can write; reporters.hpp makes a reporter for each.
#pragma once

#include <cstdint>

namespace harness {

enum class Format : std::uint8_t { Pretty, Terse, Json, Junit, Tap };

}  // namespace harness
