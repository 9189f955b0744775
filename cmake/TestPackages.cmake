# The packages the test suite needs beyond the compiler, CMake and Ninja,
# looked up once for every directory, each with the Debian package that
# installs it. A missing one stops the configuration with the command that
# installs them all, unless DASHBOARD_REQUIRE_TEST_PACKAGES is off (the
# dashboard preset): then the tests that need it are left out, and
# dashboard_layout_tests, which needs none of them, still builds on a fresh
# machine. Directories test for what they use: TARGET GTest::gtest_main,
# TARGET nlohmann_json::nlohmann_json, TARGET EXPAT::EXPAT, XMLLINT_EXECUTABLE, PKG_CONFIG_EXECUTABLE,
# TARGET Python3::Interpreter.
option(DASHBOARD_REQUIRE_TEST_PACKAGES
       "Stop at configure when a package of the test suite is missing, instead of leaving out the tests that need it"
       ON)

set(missing_test_packages "")

find_package(GTest QUIET)
if(NOT TARGET GTest::gtest_main)
  list(APPEND missing_test_packages libgtest-dev)
endif()

find_package(nlohmann_json QUIET)
if(NOT TARGET nlohmann_json::nlohmann_json)
  list(APPEND missing_test_packages nlohmann-json3-dev)
endif()

# Reads the XML reports in the report-format tests.
find_package(EXPAT QUIET)
if(NOT TARGET EXPAT::EXPAT)
  list(APPEND missing_test_packages libexpat1-dev)
endif()

# Validates the JUnit reports against their schema.
find_program(XMLLINT_EXECUTABLE xmllint DOC "xmllint, to validate JUnit reports")
if(NOT XMLLINT_EXECUTABLE)
  list(APPEND missing_test_packages libxml2-utils)
endif()

# Reads the harness's pkg-config files in the consumer tests (examples/).
find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_EXECUTABLE)
  list(APPEND missing_test_packages pkg-config)
endif()

# Drives the stress and hostile-input tests.
find_package(Python3 QUIET COMPONENTS Interpreter)
if(NOT TARGET Python3::Interpreter)
  list(APPEND missing_test_packages python3)
endif()

if(missing_test_packages)
  list(JOIN missing_test_packages " " packages)
  if(DASHBOARD_REQUIRE_TEST_PACKAGES)
    # Leading space: CMake prints the line as it is instead of wrapping it.
    message(FATAL_ERROR " missing ${packages}: run `tools/install-deps.sh` as root, or `sudo apt-get install ${packages}`"
                        " (or configure with -DDASHBOARD_REQUIRE_TEST_PACKAGES=OFF to leave out the tests that need them)")
  endif()
  message(STATUS "Leaving out the tests that need ${packages}")
endif()
unset(missing_test_packages)
unset(packages)
