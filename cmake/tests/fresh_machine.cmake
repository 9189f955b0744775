# What the README's first command, `cmake --workflow --preset dashboard`, does
# on a fresh Debian 12 machine, which lacks the test suite's packages:
# configures as the dashboard preset does with GoogleTest, nlohmann-json,
# xmllint and Python hidden, builds the workflow's last target (which runs
# dashboard_layout_tests) and checks that it linked that executable alone and
# showed its report.
#   cmake -DSOURCE_DIR=<repository> -DBINARY_DIR=<scratch dir> [-DJOBS=N] -P fresh_machine.cmake
foreach(required SOURCE_DIR BINARY_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "fresh_machine.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT DEFINED JOBS)
  set(JOBS 4)
endif()

# Runs the command in SOURCE_DIR; stops with its output unless it succeeds.
function(run out)
  execute_process(COMMAND ${ARGN}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "`${command}` failed (${result}):\n${output}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${BINARY_DIR}")

# find_program keeps a variable that is already set: an empty path is a missing xmllint.
run(configured "${CMAKE_COMMAND}" --preset dashboard -B "${BINARY_DIR}"
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON
    -DXMLLINT_EXECUTABLE=)
set(left_out "Leaving out the tests that need libgtest-dev nlohmann-json3-dev libxml2-utils python3")
string(FIND "${configured}" "${left_out}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the configuration found a package it should not have; no \"${left_out}\" in:\n${configured}")
endif()

run(built "${CMAKE_COMMAND}" --build "${BINARY_DIR}" --target run_dashboard_layout_tests -j ${JOBS})
string(REGEX MATCHALL "Linking CXX executable [^\n]*" linked "${built}")
if(NOT linked STREQUAL "Linking CXX executable crates/app/tests/dashboard_layout_tests")
  message(FATAL_ERROR "built more than dashboard_layout_tests (${linked}):\n${built}")
endif()
string(FIND "${built}" "test result: ok." at)
if(at EQUAL -1)
  message(FATAL_ERROR "no report of dashboard_layout_tests:\n${built}")
endif()
message(STATUS "${built}")
