// A second test named alpha, in a file of its own: linked with
// registry_order_fixture.cpp, the registry names alpha twice.
#include <harness/harness.hpp>

namespace {

HARNESS_TEST(alpha) {}

}  // namespace
