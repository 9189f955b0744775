// The registry as the run sees it: every entry once, in name order, whatever
// order the linker or a hand-made array put them in.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "harness/test_entry.hpp"

namespace harness {

// `registry` in byte order of the names: the registry itself when it already
// is in that order, else a sorted copy kept in `storage`. Fails with a
// message when two entries share a name, as neither could be selected alone:
//   name_ordered(registry, storage) -> "more than one test is named 'alpha'"
std::expected<std::span<const TestEntry>, std::string> name_ordered(std::span<const TestEntry> registry,
                                                                    std::vector<TestEntry>& storage);

}  // namespace harness
