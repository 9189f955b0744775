// Writing harness::Text to a stream, as GoogleTest's and users' printing do.
#include "harness/text.hpp"

#include <ostream>
#include <string_view>

namespace harness {

std::ostream& operator<<(std::ostream& out, Text text) { return out << std::string_view(text); }

}  // namespace harness
