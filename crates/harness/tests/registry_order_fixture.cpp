// A test executable whose registry lists its tests out of name order; built
// a second time with REGISTRY_TWIN, the registry names one test twice.
#include <harness/harness.hpp>

namespace {

HARNESS_TEST(gamma) {}
HARNESS_TEST(alpha) {}
HARNESS_TEST(beta) {}

constexpr std::array registry{
    gamma_test,
    alpha_test,
    beta_test,
#ifdef REGISTRY_TWIN
    alpha_test,
#endif
};

}  // namespace

int main(int argc, char** argv) { return harness::test_main(registry, argc, argv); }
