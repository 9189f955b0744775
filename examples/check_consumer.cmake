# Builds the project in consumer/ one way another project takes the harness in,
# from a copy of it in a scratch directory (so it can reach nothing of this
# repository but what it is given), and checks what its user would see:
#   - package, pkg-config: the repository's build tree is installed, and the
#     prefix moved elsewhere before use (the package finds itself from where
#     it lies); no installed CMake or pkg-config file names the repository,
#     the build tree or the first prefix.
#   - package, subdirectory, fetchcontent: the consumer configures, builds and
#     passes ctest with one entry per HARNESS_TEST of tests/my_tests.cpp (the
#     ignored one skipped), its test file compiled at -std=c++20, and nothing
#     of the repository compiled but the harness.
#   - pkg-config: the test file and the consumer's sources, compiled with the
#     compiler alone and `pkg-config --cflags --libs harness-main`, list those
#     tests and pass with the ignored one left out.
#   - every way: the one ignored test, which fails on purpose, run alone exits
#     with status 1 and names its failed assertion as tests/my_tests.cpp:LINE:,
#     relative to the consumer's top directory, with no absolute path.
#
#   cmake -DWAY=package|subdirectory|fetchcontent|pkg-config
#         -DREPOSITORY=<repository> -DBUILD_TREE=<the repository's build directory>
#         -DSCRATCH=<scratch directory> -DCXX_COMPILER=<compiler>
#         [-DGENERATOR=<generator> [-DMAKE_PROGRAM=<path>]] [-DCONFIG=<BUILD_TREE's configuration>]
#         [-DPKG_CONFIG=<pkg-config>] [-DJOBS=N] -P check_consumer.cmake
foreach(required WAY REPOSITORY BUILD_TREE SCRATCH CXX_COMPILER)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "check_consumer.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT WAY MATCHES "^(package|subdirectory|fetchcontent|pkg-config)$")
  message(FATAL_ERROR "WAY is package, subdirectory, fetchcontent or pkg-config, not '${WAY}'")
endif()
if(NOT DEFINED JOBS)
  set(JOBS 2)
endif()
if(WAY STREQUAL "pkg-config" AND NOT PKG_CONFIG)
  message(FATAL_ERROR "the pkg-config way needs -DPKG_CONFIG=<pkg-config>")
endif()
string(TIMESTAMP started "%s")

# The consumer is built in the Debug configuration: it compiles fastest with
# debug information, and names a configuration for multi-configuration generators.
set(consumer_config Debug)
set(source "${SCRATCH}/source")
set(binary "${SCRATCH}/build")

# Runs the command; stops with its output unless it exits with status 0.
function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "`${command}` failed (${result}):\n${output}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

# Stops unless the lists `actual` and `expected` hold the same names.
function(expect_same_names what actual expected)
  list(SORT actual)
  list(SORT expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}: ${actual}, where tests/my_tests.cpp defines: ${expected}")
  endif()
endfunction()

# Sets `out` to the names in `text`: the first group of each match of `pattern`.
function(names_matching out pattern text)
  string(REGEX MATCHALL "${pattern}" matches "${text}")
  set(names "")
  foreach(match IN LISTS matches)
    string(REGEX REPLACE "${pattern}" "\\1" name "${match}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/consumer/" DESTINATION "${source}")

# The tests the file defines, each HARNESS_TEST at the start of its line; the
# one ignored, and the line of its one assertion, which fails.
file(READ "${source}/tests/my_tests.cpp" test_file)
set(test_file "\n${test_file}")
names_matching(defined "\nHARNESS_TEST\\(([A-Za-z0-9_]+)" "${test_file}")
list(LENGTH defined defined_count)
string(REGEX MATCHALL "\nHARNESS_TEST\\([A-Za-z0-9_]+, *{[^\n]*\\.ignored = true" ignored_definitions "${test_file}")
list(LENGTH ignored_definitions ignored_count)
if(defined_count LESS 2 OR NOT ignored_count EQUAL 1)
  message(FATAL_ERROR "tests/my_tests.cpp should define passing tests and one ignored test, "
                      "not ${defined_count} tests of which ${ignored_count} ignored")
endif()
string(REGEX REPLACE "^\nHARNESS_TEST\\(([A-Za-z0-9_]+).*" "\\1" failing "${ignored_definitions}")
string(FIND "${test_file}" "\nHARNESS_TEST(${failing}," failing_at)
string(SUBSTRING "${test_file}" ${failing_at} -1 failing_body)
string(FIND "${failing_body}" "\n}" body_end)
string(SUBSTRING "${failing_body}" 0 ${body_end} failing_body)
string(REGEX MATCHALL "HARNESS_(ASSERT|CHECK)" assertions "${failing_body}")
list(LENGTH assertions assertion_count)
if(NOT assertion_count EQUAL 1)
  message(FATAL_ERROR "${failing} should hold one assertion, whose line its report names, not ${assertion_count}")
endif()
string(FIND "${failing_body}" "HARNESS_ASSERT" assertion_offset)
math(EXPR assertion_at "${failing_at} + ${assertion_offset}")
string(SUBSTRING "${test_file}" 0 ${assertion_at} before_assertion)
string(REGEX MATCHALL "\n" newlines "${before_assertion}")
list(LENGTH newlines failing_line)  # the leading newline added above stands for line 1's start
message(STATUS "tests/my_tests.cpp: ${defined_count} tests; ${failing} fails at line ${failing_line}")

# The installed ways install the build tree, then move the prefix.
if(WAY STREQUAL "package" OR WAY STREQUAL "pkg-config")
  set(config_option "")
  if(CONFIG)
    set(config_option --config "${CONFIG}")
  endif()
  run(installed "${CMAKE_COMMAND}" --install "${BUILD_TREE}" --prefix "${SCRATCH}/installed" ${config_option})
  set(prefix "${SCRATCH}/prefix")
  file(RENAME "${SCRATCH}/installed" "${prefix}")
  file(GLOB_RECURSE package_files "${prefix}/*.cmake" "${prefix}/*.pc")
  if(NOT package_files)
    message(FATAL_ERROR "no CMake or pkg-config file installed under ${prefix}:\n${installed}")
  endif()
  foreach(file IN LISTS package_files)
    file(READ "${file}" text)
    foreach(path "${REPOSITORY}" "${BUILD_TREE}" "${SCRATCH}/installed")
      string(FIND "${text}" "${path}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "the installed ${file} names ${path}")
      endif()
    endforeach()
  endforeach()
endif()

# Runs the failing test alone from `executable` and checks its report.
function(check_failure executable)
  execute_process(COMMAND "${executable}" --ignored --color never --no-tests fail --exact -- "${failing}"
    WORKING_DIRECTORY "${SCRATCH}"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 1)
    message(FATAL_ERROR "${failing} run alone exited with ${result}, not 1:\n${output}")
  endif()
  set(location "tests/my_tests.cpp:${failing_line}: assertion")
  string(FIND "\n${output}" "\n${location}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${failing}'s report has no line starting \"${location}\":\n${output}")
  endif()
  foreach(absolute "/tests/my_tests.cpp" "${source}")
    string(FIND "${output}" "${absolute}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${failing}'s report names \"${absolute}\", an absolute path:\n${output}")
    endif()
  endforeach()
  message(STATUS "${output}")
endfunction()

if(WAY STREQUAL "pkg-config")
  file(GLOB_RECURSE pc_files "${prefix}/harness-main.pc")
  list(LENGTH pc_files pc_count)
  if(NOT pc_count EQUAL 1)
    message(FATAL_ERROR "not one harness-main.pc under ${prefix}: ${pc_files}")
  endif()
  get_filename_component(pc_dir "${pc_files}" DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  run(flags "${PKG_CONFIG}" --cflags --libs harness-main)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  file(MAKE_DIRECTORY "${binary}")
  # Absolute source paths, as a build system passes them: the map makes them relative.
  run(compiled "${CXX_COMPILER}" -std=c++20 "-fmacro-prefix-map=${source}/=" -I "${source}/include"
      "${source}/tests/my_tests.cpp" "${source}/src/app.cpp" "${source}/src/utf8.cpp"
      ${flags} -o "${binary}/my_tests")

  run(listing "${binary}/my_tests" --list)
  names_matching(listed "([^\n]+): test\n" "${listing}")
  expect_same_names("my_tests --list lists" "${listed}" "${defined}")

  run(report "${binary}/my_tests" --color never)
  math(EXPR passing "${defined_count} - 1")
  set(summary "test result: ok. ${passing} passed; 0 failed; 1 ignored;")
  string(FIND "${report}" "${summary}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "my_tests does not report \"${summary}\":\n${report}")
  endif()
  check_failure("${binary}/my_tests")
else()
  set(configure_options
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${consumer_config}
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCONSUMER_HARNESS=${WAY})
  if(GENERATOR)
    list(APPEND configure_options -G "${GENERATOR}")
    if(MAKE_PROGRAM)
      list(APPEND configure_options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
    endif()
  endif()
  if(WAY STREQUAL "package")
    # Only the moved prefix, not a package registry, may provide it.
    list(APPEND configure_options "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
  else()
    list(APPEND configure_options "-DCONSUMER_HARNESS_SOURCE_DIR=${REPOSITORY}")
  endif()
  run(configured "${CMAKE_COMMAND}" -S "${source}" -B "${binary}" ${configure_options})
  if(WAY STREQUAL "package")
    file(STRINGS "${binary}/CMakeCache.txt" harness_dir REGEX "^harness_DIR:")
    string(REGEX REPLACE "^harness_DIR:[A-Z]+=" "" harness_dir "${harness_dir}")
    string(FIND "${harness_dir}/" "${prefix}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "find_package took the harness from ${harness_dir}, not from under ${prefix}")
    endif()
  endif()
  run(built "${CMAKE_COMMAND}" --build "${binary}" --config ${consumer_config} -j ${JOBS})

  # What was compiled, and how (Ninja and Makefile generators write the commands).
  if(EXISTS "${binary}/compile_commands.json")
    file(READ "${binary}/compile_commands.json" commands)
    string(JSON command_count LENGTH "${commands}")
    math(EXPR last "${command_count} - 1")
    set(test_command "")
    foreach(index RANGE ${last})
      string(JSON file GET "${commands}" ${index} file)
      string(JSON command GET "${commands}" ${index} command)
      cmake_path(SET file NORMALIZE "${file}")
      if(file STREQUAL "${source}/tests/my_tests.cpp")
        set(test_command "${command}")
      endif()
      string(FIND "${file}" "${source}/" in_consumer)
      string(FIND "${file}" "${REPOSITORY}/crates/harness/" in_harness)
      if(NOT in_consumer EQUAL 0 AND NOT in_harness EQUAL 0)
        message(FATAL_ERROR "the consumer's build compiled ${file}, which is neither its own nor the harness's")
      endif()
    endforeach()
    if(NOT test_command MATCHES " -std=c\\+\\+20 ")
      message(FATAL_ERROR "tests/my_tests.cpp was not compiled at -std=c++20: ${test_command}")
    endif()
  elseif(GENERATOR MATCHES "Ninja|Makefiles")
    message(FATAL_ERROR "the ${GENERATOR} generator wrote no ${binary}/compile_commands.json")
  endif()

  # The ctest entries, from the listing harness_discover_tests makes.
  run(shown "${CMAKE_CTEST_COMMAND}" --test-dir "${binary}" -C ${consumer_config} --show-only=json-v1)
  string(JSON test_count LENGTH "${shown}" tests)
  set(entries "")
  set(executable "")
  if(test_count GREATER 0)
    math(EXPR last "${test_count} - 1")
    foreach(index RANGE ${last})
      string(JSON name GET "${shown}" tests ${index} name)
      list(APPEND entries "${name}")
      if(name STREQUAL failing)
        string(JSON executable GET "${shown}" tests ${index} command 0)
      endif()
    endforeach()
  endif()
  expect_same_names("ctest has the entries" "${entries}" "${defined}")

  run(tested "${CMAKE_CTEST_COMMAND}" --test-dir "${binary}" -C ${consumer_config}
      --output-on-failure --no-tests=error -j ${JOBS})
  set(summary "100% tests passed, 0 tests failed out of ${defined_count}")
  string(FIND "${tested}" "${summary}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "ctest does not report \"${summary}\":\n${tested}")
  endif()
  string(REGEX MATCHALL "[0-9]+ - [^\n]+ \\(Skipped\\)" skipped "${tested}")
  if(NOT skipped MATCHES "^[0-9]+ - ${failing} \\(Skipped\\)$")
    message(FATAL_ERROR "ctest skipped ${skipped}, where it should skip ${failing} alone:\n${tested}")
  endif()
  check_failure("${executable}")
endif()

string(TIMESTAMP finished "%s")
math(EXPR seconds "${finished} - ${started}")
message(STATUS "the ${WAY} way passed in ${seconds} s")
