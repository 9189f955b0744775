// A test whose name holds a line feed: linked with registry_order_fixture.cpp,
// the registry has a name that no one-line report could show as it is.
#include <harness/harness.hpp>

namespace {

void passes() {}

HARNESS_REGISTERED constexpr harness::TestEntry line_break = harness::make_entry("line\nbreak", __FILE__, __LINE__,
                                                                                 &passes);

}  // namespace
