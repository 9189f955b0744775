// The report formats. This is the one place that knows how each looks.
#pragma once

#include <memory>

#include "command_line.hpp"
#include "events.hpp"
#include "output.hpp"

namespace harness {

// A reporter writing `format` to `out`; `color` adds ANSI colours where the format has any.
std::unique_ptr<Reporter> make_reporter(Format format, Output& out, bool color);

}  // namespace harness
