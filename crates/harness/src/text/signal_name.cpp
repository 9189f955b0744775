/*
 * Looks a signal up in glibc's untranslated tables, falling back to its number.
 */
#include "text/signal_name.hpp"

#include <cstdint>
#include <cstring>

#include "text/append.hpp"

namespace harness {

std::string signal_name(int signal) {
  std::string name;
  if (const char* abbreviation = ::sigabbrev_np(signal)) {
    // The abbreviation comes without its prefix: "SEGV" for SIGSEGV.
    append(name, "SIG", abbreviation);
    if (const char* description = ::sigdescr_np(signal)) append(name, " (", description, ')');
  } else {
    // append() refuses signed integers, hence the cast.
    append(name, "signal ", static_cast<std::uint64_t>(signal));
  }
  return name;
}

}  // namespace harness
