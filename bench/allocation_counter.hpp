// Counts the program's heap allocations: allocation_counter.cpp replaces the
// global operator new, so every allocation, the standard library's included,
// passes through the counter.
#pragma once

#include <cstdint>

namespace bench {

// Allocations made so far by operator new, in any thread.
std::uint64_t allocation_count() noexcept;

}  // namespace bench
