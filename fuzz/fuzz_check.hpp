// What the fuzz targets share: failing loudly with the input in view.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

// Prints `what` and aborts, so that libFuzzer saves and reports the input.
[[noreturn]] inline void mismatch(std::string_view what) {
  std::fprintf(stderr, "MISMATCH: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void check(bool condition, std::string_view what) {
  if (!condition) mismatch(what);
}

}  // namespace fuzz
