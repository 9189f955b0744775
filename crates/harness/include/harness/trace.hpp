// A scoped note that says where it was made: every failure raised on this
// thread while it lives carries a line "  note: <file>:<line>: <text>", among
// the other scoped notes in the order they were made, innermost last. Put in
// a test before it calls a helper that checks, a failure inside the helper
// then names the test's own line as well as the helper's:
//   HARNESS_TRACE("row ", index);  // "  note: crates/x/tests/a.cpp:12: row 3"
//   HARNESS_TRACE();               // "  note: crates/x/tests/a.cpp:13"
// It is a ScopedNote (harness/failure.hpp): the same thread, scope and order rules.
#pragma once

#include "harness/failure.hpp"

#define HARNESS_DETAIL_STRINGIZE_(x) #x
#define HARNESS_DETAIL_STRINGIZE(x) HARNESS_DETAIL_STRINGIZE_(x)

// The place as one literal, made by the compiler: a trace costs no more than a note.
#define HARNESS_DETAIL_HERE __FILE__ ":" HARNESS_DETAIL_STRINGIZE(__LINE__)

#define HARNESS_TRACE(...)                                          \
  const ::harness::ScopedNote HARNESS_DETAIL_CONCAT(harness_trace_, \
                                                    __COUNTER__)(HARNESS_DETAIL_HERE __VA_OPT__(, ": ", ) __VA_ARGS__)
