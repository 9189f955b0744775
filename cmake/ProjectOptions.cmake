# Build settings every target of this repository links privately: the language
# level, and the harness's warnings and sanitizers (DASHBOARD_SANITIZE). Nothing
# here touches global flags.
add_library(project_options INTERFACE)
add_library(dashboard::project_options ALIAS project_options)
target_compile_features(project_options INTERFACE cxx_std_23)
target_link_libraries(project_options INTERFACE harness_build_options)

# Static linking is for a faster start. Sanitized builds need the shared
# runtime, and valgrind cannot see the allocations of a static C library: the
# memcheck build turns it off.
option(DASHBOARD_LINK_STATIC "Link the test executables statically, outside sanitized builds" ON)

# dashboard_add_test(TARGET SOURCE...): a test executable of this repository,
# on the harness with these settings, linked statically for a faster start
# (harness_add_test's LINK_STATIC) when DASHBOARD_LINK_STATIC is on and the
# build is not sanitized.
function(dashboard_add_test target)
  set(link_static "")
  if(DASHBOARD_LINK_STATIC AND NOT DASHBOARD_SANITIZE)
    set(link_static LINK_STATIC)
  endif()
  harness_add_test(${target} ${link_static} ${ARGN})
  target_link_libraries(${target} PRIVATE dashboard::project_options)
endfunction()
