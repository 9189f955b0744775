// A test executable for --retries: tests that fail (or, under --isolate,
// crash) on their first try only, one that fails every try, one that passes.
// Each counts its tries in a file of its own under RETRIES_COUNTERS, which
// outlives the process a try ran in.
#include <harness/harness.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// This try's number, from 1, counted in the file `name` under RETRIES_COUNTERS.
int next_try(const std::string& name) {
  const char* dir = std::getenv("RETRIES_COUNTERS");
  HARNESS_ASSERT(dir != nullptr);
  const std::string path = std::string(dir) + "/" + name;
  int tries = 0;
  if (std::ifstream in(path); in) in >> tries;
  std::ofstream(path, std::ios::trunc) << ++tries;
  return tries;
}

HARNESS_TEST(fails_once) {
  const int attempt = next_try("fails_once");
  HARNESS_ASSERT(attempt >= 2);
}

HARNESS_TEST(crashes_once) {
  if (next_try("crashes_once") == 1) std::exit(3);
}

HARNESS_TEST(always_fails) {
  const int attempt = next_try("always_fails");
  HARNESS_ASSERT(attempt < 0);
}

HARNESS_TEST(passes) { HARNESS_ASSERT(next_try("passes") == 1); }

}  // namespace
