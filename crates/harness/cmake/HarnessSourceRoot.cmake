# Where failure locations and test source files are reported from: a test
# built on the harness records its file as the compiler names it, and
# -fmacro-prefix-map makes that name relative to HARNESS_SOURCE_ROOT, as the
# project's editor and CI annotations know the file. By default the root is the
# top source directory of the build that compiles the tests.
#
# Included by the harness's build and by its installed package, so that both
# map the root of the project that uses them.

if(NOT DEFINED HARNESS_SOURCE_ROOT)
  set(HARNESS_SOURCE_ROOT "${CMAKE_SOURCE_DIR}" CACHE PATH
      "Directory that failure locations of harness tests are relative to")
endif()

# Gives every target that links `target` (which must be harness::harness)
# locations relative to HARNESS_SOURCE_ROOT; GCC and Clang only, elsewhere
# they stay as the compiler writes them.
function(harness_map_source_root target)
  get_target_property(mapped ${target} HARNESS_SOURCE_ROOT_MAPPED)
  if(mapped)
    return()
  endif()
  cmake_path(SET root NORMALIZE "${HARNESS_SOURCE_ROOT}/")
  set(option "$<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-fmacro-prefix-map=${root}=>")
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    target_compile_options(${target} INTERFACE "${option}")
  else()
    # The harness's own sources too, and only in the build tree: an installed
    # package maps the root of the project that finds it.
    target_compile_options(${target} PUBLIC "$<BUILD_INTERFACE:${option}>")
  endif()
  set_target_properties(${target} PROPERTIES HARNESS_SOURCE_ROOT_MAPPED TRUE)
endfunction()
