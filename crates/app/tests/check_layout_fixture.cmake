# Runs dashboard_layout_tests in a scratch directory whose ui/dashboard.slint is
# a fixture, and checks the outcome: with MESSAGE empty every test passes;
# otherwise the layout test alone fails, with MESSAGE reported as
# "crates/app/tests/dashboard_layout_tests.cpp:FAILING_LINE: MESSAGE", and the
# exit status is 1.
#   cmake -DEXECUTABLE=<dashboard_layout_tests> -DWORK_DIR=<scratch directory>
#         -DFIXTURE=<kind> [-DMESSAGE=<text> -DFAILING_LINE=<line number>]
#         -P check_layout_fixture.cmake
# FIXTURE is file:<path> (that file), latin1:<path> (that file after a comment
# line saved in Latin-1), directory (a directory in place of the file) or missing.
cmake_minimum_required(VERSION 3.25)

set(layout_test dashboard_layout_grid_baseline_defines_three_column_shell)
set(reported_source crates/app/tests/dashboard_layout_tests.cpp)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/ui")
set(layout "${WORK_DIR}/ui/dashboard.slint")
if(FIXTURE MATCHES "^file:(.+)$")
  file(COPY_FILE "${CMAKE_MATCH_1}" "${layout}")
elseif(FIXTURE MATCHES "^latin1:(.+)$")
  # "é" in Latin-1 is the lone byte E9 at offset 6, a lead byte that no continuation byte follows.
  string(ASCII 233 e_acute)
  file(READ "${CMAKE_MATCH_1}" text)
  file(WRITE "${layout}" "// caf${e_acute}\n${text}")
elseif(FIXTURE STREQUAL "directory")
  file(MAKE_DIRECTORY "${layout}")
elseif(NOT FIXTURE STREQUAL "missing")
  message(FATAL_ERROR "unknown fixture kind '${FIXTURE}'")
endif()

execute_process(COMMAND "${EXECUTABLE}" --color never
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)

set(problems "")
macro(expect_contains text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND problems "missing from the output:\n${text}\n")
  endif()
endmacro()

if(NOT output MATCHES "running ([0-9]+) tests?\n")
  message(FATAL_ERROR "no 'running N tests' line (exit status ${status})\n--- output ---\n${output}${errors}")
endif()
set(total ${CMAKE_MATCH_1})

if("${MESSAGE}" STREQUAL "")
  set(expected_status 0)
  set(expected_failed 0)
  expect_contains("test ${layout_test} ... ok\n")
else()
  set(expected_status 1)
  set(expected_failed 1)
  expect_contains("test ${layout_test} ... FAILED\n")

  if(NOT FAILING_LINE MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "FAILING_LINE must be a line number, not '${FAILING_LINE}'")
  endif()
  expect_contains("\n---- ${layout_test} ----\n${reported_source}:${FAILING_LINE}: ${MESSAGE}\n")
endif()

string(REGEX MATCHALL " \\.\\.\\. FAILED\n" failed_lines "${output}")
list(LENGTH failed_lines failed)
if(NOT failed EQUAL expected_failed)
  string(APPEND problems "${failed} tests failed, expected ${expected_failed}\n")
endif()
math(EXPR passed "${total} - ${expected_failed}")
expect_contains("test result: ")
expect_contains(". ${passed} passed; ${expected_failed} failed;")
if(NOT status STREQUAL expected_status)
  string(APPEND problems "exit status ${status}, expected ${expected_status}\n")
endif()

if(NOT problems STREQUAL "")
  # Plain message() keeps the text as it is; FATAL_ERROR would rewrap it.
  message("${problems}--- output ---\n${output}${errors}")
  message(FATAL_ERROR "fixture ${FIXTURE}: unexpected outcome, see above")
endif()
