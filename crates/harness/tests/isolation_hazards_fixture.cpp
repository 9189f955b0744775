// A test executable whose tests misuse their own process: they close
// descriptors they did not open. isolation_hazards_tests runs it with --isolate.
#include <harness/harness.hpp>

#include <unistd.h>

#include <array>

namespace {

HARNESS_TEST(closes_descriptors_then_fails) {
  for (int fd = 3; fd <= 64; ++fd) ::close(fd);
  const bool after_closing_descriptors = false;
  HARNESS_ASSERT(after_closing_descriptors);
}

HARNESS_TEST(passes) {}

constexpr auto registry = harness::sorted_by_name(std::array{closes_descriptors_then_fails_test, passes_test});

}  // namespace

int main(int argc, char** argv) { return harness::test_main(registry, argc, argv); }
