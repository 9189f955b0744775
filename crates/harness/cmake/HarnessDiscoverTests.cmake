# harness_discover_tests(TARGET [TEST_PREFIX prefix] [WORKING_DIRECTORY dir]
#                        [EXTRA_ARGS arg...] [PROPERTIES name value...])
#
# Gives each test of the harness executable TARGET a ctest test of its own,
# named PREFIX + the test's name and running
# `TARGET EXTRA_ARGS --no-tests fail --exact -- NAME`, so that ctest -R, -j,
# --output-junit and TIMEOUT apply per test, and an entry whose test was
# renamed away fails (exit status 4) instead of passing with nothing run.
# A test that skips itself (HARNESS_SKIP) or is ignored shows in ctest as
# skipped, not passed: each entry's SKIP_REGULAR_EXPRESSION matches the
# summary of a run whose one test was ignored or skipped, as the console
# report (the default, and --format terse) writes it. PROPERTIES are set on
# every one of them, after that one, so that they may replace it.
#
# The tests are listed (TARGET --list) when ctest runs, not when the target is
# built: a build never runs what it just linked (which may be cross-compiled or
# crash), and a failing listing shows up as a failing ctest test named
# TARGET_discovery instead of a broken build. The listing is cached next to the
# build's test files and repeated only when the executable is newer.
#
# Test names reach CMake as bracket arguments and are never split as lists, so
# any character a harness test name may hold (; [ ] $ { } \ " # spaces) survives.

# ctest reads this file with old policies; the functions keep the ones set here.
cmake_policy(VERSION 3.25)

# Global, since harness_discover_tests is called from other directories' scopes.
set_property(GLOBAL PROPERTY _harness_discover_tests_script "${CMAKE_CURRENT_LIST_FILE}")

# Sets `out` to `value` as a CMake bracket argument whose delimiter does not occur in it.
function(_harness_bracket out value)
  set(equals "")
  while(TRUE)
    set(close "]${equals}]")
    string(FIND "${value}${close}" "${close}" at)
    string(LENGTH "${value}" length)
    if(at EQUAL length)
      break()
    endif()
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${value}${close}" PARENT_SCOPE)
endfunction()

# The arguments as bracket arguments separated by spaces, for a generated file.
function(_harness_bracket_list out)
  set(text "")
  foreach(index RANGE 1 ${ARGC})
    if(index EQUAL ARGC)
      break()
    endif()
    _harness_bracket(quoted "${ARGV${index}}")
    string(APPEND text " ${quoted}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(harness_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;WORKING_DIRECTORY" "EXTRA_ARGS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "harness_discover_tests: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  # PARSE_ARGV keeps list elements whole; the generated file keeps them whole too.
  _harness_bracket_list(extra_args ${arg_EXTRA_ARGS})
  _harness_bracket_list(properties ${arg_PROPERTIES})
  _harness_bracket(prefix "${arg_TEST_PREFIX}")
  _harness_bracket(directory "${arg_WORKING_DIRECTORY}")
  get_property(script_file GLOBAL PROPERTY _harness_discover_tests_script)
  _harness_bracket(script "${script_file}")
  set(content
"include(${script})
_harness_add_discovered_tests(
  [==[${target}]==] [==[$<TARGET_FILE:${target}>]==] [==[${base}_tests-$<CONFIG>.cmake]==]
  ${prefix} ${directory}
  EXTRA_ARGS${extra_args}
  PROPERTIES${properties})
")
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    # One file per configuration; ctest -C picks the one of its configuration.
    foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
      file(GENERATE OUTPUT "${base}_include-${config}.cmake" CONTENT "${content}" CONDITION $<CONFIG:${config}>)
    endforeach()
    _harness_bracket(quoted_base "${base}")
    file(WRITE "${base}_include.cmake"
"set(_harness_include ${quoted_base})
string(APPEND _harness_include \"_include-\${CTEST_CONFIGURATION_TYPE}.cmake\")
if(EXISTS \"\${_harness_include}\")
  include(\"\${_harness_include}\")
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  else()
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# Runs at ctest time: lists the executable's tests (unless the cached list is
# current), writes an add_test per test to `tests_file` and includes it.
function(_harness_add_discovered_tests target executable tests_file prefix directory)
  cmake_parse_arguments(PARSE_ARGV 5 arg "" "" "EXTRA_ARGS;PROPERTIES")
  # CMAKE_CURRENT_LIST_FILE is the generated include file, rewritten when the arguments change.
  if(EXISTS "${tests_file}" AND NOT "${executable}" IS_NEWER_THAN "${tests_file}"
     AND NOT "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${tests_file}")
    include("${tests_file}")
    return()
  endif()

  set(result 1)
  if(EXISTS "${executable}")
    execute_process(COMMAND "${executable}" --list
      WORKING_DIRECTORY "${directory}"
      OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  endif()
  if(NOT result EQUAL 0)
    # Shows the failure in the test run; the cache stays stale so ctest lists again.
    add_test("${target}_discovery" "${executable}" --list)
    set_tests_properties("${target}_discovery" PROPERTIES WORKING_DIRECTORY "${directory}")
    return()
  endif()

  _harness_bracket_list(extra_args ${arg_EXTRA_ARGS})
  _harness_bracket_list(properties ${arg_PROPERTIES})
  _harness_bracket(quoted_executable "${executable}")
  _harness_bracket(quoted_directory "${directory}")
  # Nothing passed or failed, and the one test was ignored or skipped itself.
  # Each ';' of the summary is matched by '.': the property is a list, split at ';'.
  _harness_bracket(skipped_summary "test result: ok\\. 0 passed. 0 failed. (1 ignored. |0 ignored. 1 skipped. )")
  set(script "")
  # Line by line with FIND and SUBSTRING: a list of lines would split names at ; and [ ].
  set(suffix ": test")
  while(TRUE)
    string(FIND "${listing}" "\n" newline)
    if(newline EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${listing}" 0 ${newline} line)
    math(EXPR rest "${newline} + 1")
    string(SUBSTRING "${listing}" ${rest} -1 listing)
    string(LENGTH "${line}" length)
    if(length LESS 7)
      continue()
    endif()
    math(EXPR name_length "${length} - 6")
    string(SUBSTRING "${line}" ${name_length} -1 tail)
    if(NOT tail STREQUAL suffix)
      continue()
    endif()
    string(SUBSTRING "${line}" 0 ${name_length} name)
    _harness_bracket(quoted_name "${name}")
    _harness_bracket(quoted_test "${prefix}${name}")
    string(APPEND script
      "add_test(${quoted_test} ${quoted_executable}${extra_args} --no-tests fail --exact -- ${quoted_name})\n"
      "set_tests_properties(${quoted_test} PROPERTIES WORKING_DIRECTORY ${quoted_directory}\n"
      "  SKIP_REGULAR_EXPRESSION ${skipped_summary}${properties})\n")
  endwhile()
  file(WRITE "${tests_file}" "${script}")
  include("${tests_file}")
endfunction()
