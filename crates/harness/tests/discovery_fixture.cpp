// A test executable whose test names hold the characters CMake treats
// specially; harness_discover_tests must hand each back unchanged.
#include <harness/harness.hpp>
#include <string_view>

namespace {

void passes() {}

constexpr harness::TestEntry entry(std::string_view name) {
  return harness::make_entry(name, __FILE__, __LINE__, &passes);
}

// Registered as one array: the section holds it as it holds single entries.
HARNESS_REGISTERED constexpr harness::TestEntry tests[] = {
    entry("semi;colon"),  entry("two;;semis"), entry("brackets[1]"),   entry("close]]twice"), entry("close]=]equals"),
    entry("ends]"),       entry("[=[opens"),   entry("dollar${HOME}"), entry("braces{x}"),    entry("back\\slash"),
    entry("back\\;semi"), entry("quote\"d"),   entry("with space"),    entry("#hash"),        entry("-dash")};

}  // namespace
