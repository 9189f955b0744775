# harness_add_test(TARGET SOURCE...)
#
# Adds the test executable TARGET, built on the harness from SOURCE... with
# this project's build settings. Further libraries are linked as usual with
# target_link_libraries(TARGET PRIVATE ...).
#
# A test executable starts once per run, and under ctest once per test. Linked
# statically it starts without the dynamic loader, which otherwise spends more
# time binding libstdc++ and faulting in its pages than a small suite takes to
# run. Sanitized builds keep the shared runtime their interceptors need. Only
# executables made here link statically: a GoogleTest program using the
# harness's internals keeps the shared C library, since libgtest calls
# getaddrinfo, which a static one cannot provide.
function(harness_add_test target)
  if(ARGC LESS 2)
    message(FATAL_ERROR "harness_add_test(${target}): no source files")
  endif()
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE dashboard::harness dashboard::project_options)
  if(NOT DASHBOARD_SANITIZE)
    target_link_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-static>)
  endif()
endfunction()
