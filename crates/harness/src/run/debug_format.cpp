// The part of the debug form that needs string streams.
#include "harness/debug_format.hpp"

#include <sstream>

namespace harness::detail {

std::string streamed(void (*write)(std::ostream&, const void*), const void* value) {
  std::ostringstream out;
  write(out, value);
  return std::move(out).str();
}

}  // namespace harness::detail
