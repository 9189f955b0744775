// A signal as a report names it: "SIGSEGV (Segmentation fault)", or
// "signal 40" for one without a name, such as a real-time signal.
#pragma once

#include <string>

namespace harness {

std::string signal_name(int signal);

}  // namespace harness
