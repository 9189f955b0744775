// A test that this file defines and nothing else names: linked with
// registry_order_fixture.cpp, it must run all the same.
#include <harness/harness.hpp>

namespace {

HARNESS_TEST(delta) {}

}  // namespace
