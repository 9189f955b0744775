// A test executable whose tests are defined out of name order. Built with
// registry_twin.cpp it names one test twice; with registry_second_file.cpp it
// has a test that only that second file names.
#include <harness/harness.hpp>

namespace {

HARNESS_TEST(gamma) {}
HARNESS_TEST(alpha) {}
HARNESS_TEST(beta) {}

}  // namespace
