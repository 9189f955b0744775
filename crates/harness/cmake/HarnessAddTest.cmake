# harness_add_test(TARGET [LINK_STATIC] SOURCE...)
#
# Adds the test executable TARGET, built from SOURCE... on the harness with its
# main (harness::main): the tests the sources define with HARNESS_TEST run as
# the command line asks. A source that defines its own main() keeps it.
# Further libraries are linked as usual with
# target_link_libraries(TARGET PRIVATE ...).
#
# LINK_STATIC links the executable statically (GCC and Clang). A test
# executable starts once per run, and under ctest once per test; linked
# statically it starts without the dynamic loader, which otherwise spends more
# time binding libstdc++ and faulting in its pages than a small suite takes to
# run. Leave it out for sanitized builds, whose interceptors need the shared
# runtime, and for tests whose libraries need the shared C library (one that
# calls getaddrinfo, say).
function(harness_add_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "LINK_STATIC" "" "")
  if(NOT arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "harness_add_test(${target}): no source files")
  endif()
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE harness::main)
  if(arg_LINK_STATIC)
    target_link_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-static>)
  endif()
endfunction()
