"""CMake's gtest_discover_tests, as a project registers a GoogleTest program:
it lists the executable with --gtest_list_tests, registers each test with
--gtest_filter=SUITE.NAME, and a test named DISABLED_ it registers disabled,
which ctest shows as "Not Run (Disabled)" without running it. The check
registers a harness executable and a GoogleTest executable of the same tests
in a project of its own, runs ctest on both, and expects each test of ours to
end as GoogleTest's does: the ignored test, whose body fails, not run.

usage: gtest_discover_client.py CMAKE CTEST HARNESS_EXE GOOGLETEST_EXE
"""

import os
import re
import sys
import tempfile

from client import Checks, run

PROJECT = """
cmake_minimum_required(VERSION 3.20)
project(discovery NONE)
enable_testing()
include(GoogleTest)
foreach(kind ours theirs)
  add_executable(${kind} IMPORTED)
  set_target_properties(${kind} PROPERTIES IMPORTED_LOCATION "${${kind}_executable}")
  gtest_discover_tests(${kind} TEST_PREFIX "${kind}:" DISCOVERY_MODE PRE_TEST)
endforeach()
"""

# "  2/8 Test #2: ours:suite.DISABLED_x .....***Not Run (Disabled)   0.00 sec"
RESULT = re.compile(r"Test +#\d+: (\S+) \.+ *(?:\*\*\*)?(.+?) +[\d.]+ sec$", re.MULTILINE)


def main():
    cmake, ctest, ours, theirs = sys.argv[1:5]
    checks = Checks()
    with tempfile.TemporaryDirectory() as directory:
        source, build = os.path.join(directory, "source"), os.path.join(directory, "build")
        os.mkdir(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as project:
            project.write(PROJECT)
        status, output = run([cmake, "-S", source, "-B", build, f"-Dours_executable={ours}",
                              f"-Dtheirs_executable={theirs}"])
        if status != 0:
            checks.expect(False, f"cmake exited {status}", output)
            checks.finish()
        status, output = run([ctest, "--test-dir", build])
        results = {}
        for name, result in RESULT.findall(output):
            kind, test = name.split(":", 1)
            results.setdefault(kind, {})[test] = result
        checks.expect(status == 0, f"ctest exited {status}", output)
        suite = os.path.basename(ours)
        ignored = f"{suite}.needs_the_rig"  # the name ctest gives it, less the prefix
        checks.expect(results.get("ours", {}).get(ignored) == "Not Run (Disabled)",
                      f"ctest ran the ignored test: {results.get('ours')}", output)
        checks.expect(len(results.get("theirs", {})) > 1 and results.get("ours") == results.get("theirs"),
                      f"ctest's results differ: ours {results.get('ours')}, GoogleTest's {results.get('theirs')}",
                      output)
    checks.finish()


if __name__ == "__main__":
    main()
