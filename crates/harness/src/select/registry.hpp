// The registry as the run sees it: every entry once, in name order, whatever
// order the linker or a hand-made array put them in.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "harness/registry.hpp"

namespace harness {

// The entries of `registry` in byte order of their names, as pointers into
// it: the entries themselves are not copied (a copy of 10,000 of them is
// 1.4 MB of fresh memory to fault in). Fails with a message when two entries
// share a name, as neither could be selected alone, or when a name holds a
// control character:
//   name_ordered(registry) -> "more than one test is named 'alpha'"
std::expected<std::vector<const TestEntry*>, std::string> name_ordered(std::span<const TestEntry> registry);

}  // namespace harness
