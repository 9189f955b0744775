"""LLVM lit's GoogleTest format runs harness executables as it runs GoogleTest
programs: it counts their tests with --gtest_list_tests, runs each shard with
GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX and GTEST_OUTPUT=json:FILE in the
environment, and takes every test's result from that JSON file; a failed
test's output it takes from between GoogleTest's "[ RUN      ]" and
"[  FAILED  ]" console lines, which GTEST_OUTPUT selects. The check asserts
on lit's own summary of a passing and a failing executable, and on its
report of a failed test.

usage: lit_client.py LIT_PY PASSING_EXE FAILING_EXE
"""

import os
import re
import sys
import tempfile

from client import Checks, missing, run

LIT_CONFIG = """
import os
import lit.formats

config.name = "harness"
config.test_format = lit.formats.GoogleTest("bin", "_tests")
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = config.test_source_root
"""


def summary(output):
    """lit's closing counts: {"Passed": 7, "Failed": 4, ...}."""
    return {name: int(count) for name, count in re.findall(r"^  (\w[\w ]*?): (\d+)", output, re.MULTILINE)}


def failed_tests(output):
    """The names under lit's "Failed Tests (N):" list."""
    block = re.search(r"^Failed Tests \(\d+\):\n((?:  .*\n)*)", output, re.MULTILINE)
    return sorted(line.strip() for line in block.group(1).splitlines()) if block else []


def lit_run(lit, executables):
    """Runs lit on a suite holding `executables` (name -> path); returns (status, output)."""
    with tempfile.TemporaryDirectory() as suite:
        os.mkdir(os.path.join(suite, "bin"))
        for name, path in executables.items():
            os.symlink(path, os.path.join(suite, "bin", name))
        with open(os.path.join(suite, "lit.cfg.py"), "w", encoding="utf-8") as config:
            config.write(LIT_CONFIG)
        return run([sys.executable, lit, "-v", suite])


def main():
    lit, passing, failing = sys.argv[1:4]
    if not lit or not os.path.exists(lit):
        missing("LLVM lit (Debian: llvm-19-tools)")
    checks = Checks()

    status, output = lit_run(lit, {"passing_tests": passing})
    counts = summary(output)
    checks.expect(status == 0, f"lit exited {status} on the passing executable", output)
    checks.expect(counts == {"Passed": 3}, f"lit counted {counts} for the passing executable, not 3 passed", output)

    # golden_fixture: four tests pass, four fail, and two ignored ones are
    # GoogleTest's disabled tests, which lit leaves out.
    status, output = lit_run(lit, {"passing_tests": passing, "failing_tests": failing})
    counts = summary(output)
    checks.expect(status == 1, f"lit exited {status} on a failing executable, not 1", output)
    checks.expect(counts.get("Passed") == 7 and counts.get("Failed") == 4 and len(counts) == 2,
                  f"lit counted {counts}, not 7 passed and 4 failed", output)
    expected = sorted(f"harness :: bin/failing_tests/failing_tests/{name}" for name in
                      ["compares_markup", "fails_unexpectedly_well", "prints_and_fails", "throws_runtime_error"])
    checks.expect(failed_tests(output) == expected, f"lit's failed tests are {failed_tests(output)}", output)
    # The failure, as lit found it between the console's lines, and no error of lit's own.
    checks.expect("golden_fixture.cpp:36: Failure\nassertion failed: 1 > 2\n" in output,
                  "lit's report of prints_and_fails lacks its failure", output)
    # What the test printed before it failed, captured and shown between the same lines.
    checks.expect("\u00e9tat: <ok> & \"fine\"\n" in output, "lit's report of prints_and_fails lacks its output",
                  output)
    checks.expect("Traceback" not in output, "lit failed on the console report", output)
    checks.finish()


if __name__ == "__main__":
    main()
