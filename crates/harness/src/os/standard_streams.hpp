// Descriptors 0 to 2 as a run finds them, and the report's own standard
// output, which the tests cannot take away from it.
#pragma once

#include "os/output.hpp"

namespace harness {

// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that no
// file the run opens takes the number and receives what is written there.
// True when standard output was one of them.
bool occupy_standard_descriptors();

// The report's own duplicate of standard output, high above the standard
// descriptors (duplicate_high()): a test that closes, reopens or redirects
// descriptor 1 changes neither whether the report is written nor where it
// goes, and one that closes every descriptor fails the report (Output). Standard output
// itself when no descriptor is left, and none (-1, so that writing the
// report fails and says so) when standard output was closed at the start.
int report_descriptor(bool stdout_closed);

// The report's stream on `fd`, from report_descriptor(): written at every
// event on a terminal, and closing the duplicate with it.
Output report_output(int fd);

}  // namespace harness
