"""Perl's prove reads a harness executable's TAP stream (--format tap): its
verdict and counts for a passing and a failing executable, and its report of
a bail-out. prove's TAP::Parser sets TAP_VERSION=13 for the tests it runs, as
the latest version it reads; the stream says "TAP version 13" then.

A third executable skips a test at run time, ignores one and passes a
death check: prove passes it, and TAP::Parser, prove's reader, counts the two
skipped test points as skipped.

usage: prove_client.py PROVE PASSING_EXE FAILING_EXE [SKIPPING_EXE]
"""

import os
import shutil
import sys
import tempfile

from client import Checks, missing, run


def prove(prove_command, executable, *args):
    """prove running `executable` itself as the test, with `args` after '::'."""
    return run([prove_command, "--exec", "", executable, "::", "--format", "tap", *args])


def main():
    prove_command = sys.argv[1] if os.path.exists(sys.argv[1]) else shutil.which("prove")
    passing, failing = sys.argv[2:4]
    skipping = sys.argv[4] if len(sys.argv) > 4 else None
    if not prove_command or not os.path.exists(prove_command):
        missing("prove (Debian: perl)")
    checks = Checks()

    status, output = prove(prove_command, passing)
    checks.expect(status == 0, f"prove exited {status} on the passing executable", output)
    checks.expect("Result: PASS" in output and "All tests successful." in output, "prove's verdict is not PASS",
                  output)
    checks.expect("Files=1, Tests=3," in output, "prove did not count 3 tests", output)

    # One thread: the test points come in name order, so their numbers are known.
    status, output = prove(prove_command, failing, "--isolate", "--test-threads", "1")
    checks.expect(status != 0, "prove passed a failing executable", output)
    checks.expect("Result: FAIL" in output, "prove's verdict is not FAIL", output)
    checks.expect("Failed 4/10 subtests" in output, "prove did not count 4 of 10 failed", output)
    checks.expect("(less 2 skipped subtests: 4 okay)" in output, "prove did not count 2 skipped and 4 okay", output)
    checks.expect("Failed tests:  2, 4, 6, 8" in output, "prove did not name the failed test points 2, 4, 6, 8",
                  output)
    checks.expect("Parse errors" not in output, "prove could not parse the stream", output)

    with tempfile.TemporaryDirectory() as scratch:
        blocker = os.path.join(scratch, "a_file")
        open(blocker, "w", encoding="utf-8").close()
        status, output = prove(prove_command, failing, f"--gtest_output=xml:{blocker}/report.xml")
    checks.expect(status != 0, "prove passed a run that bailed out", output)
    checks.expect("Bailout called.  Further testing stopped:  cannot open the --gtest_output file" in output,
                  "prove did not report the bail-out and its reason", output)
    if skipping:
        status, output = prove(prove_command, skipping, "--test-threads", "1")
        checks.expect(status == 0 and "Result: PASS" in output, "prove did not pass the skipping executable", output)
        checks.expect("Files=1, Tests=4," in output, "prove did not count 4 tests", output)
        # TAP::Parser's own count of the points it read as skipped, and of those that passed.
        reader = ("use TAP::Parser; my $p = TAP::Parser->new({exec => [@ARGV]}); while (my $r = $p->next) {} "
                  "print 'skipped=', join(',', $p->skipped), ' passed=', scalar($p->passed), ' failed=', "
                  "scalar($p->failed), \"\\n\";")
        status, output = run(["perl", "-e", reader, skipping, "--format", "tap", "--test-threads", "1"])
        checks.expect(status == 0 and "skipped=2,4 passed=4 failed=0" in output,
                      "TAP::Parser did not read points 2 and 4 (in name order) as skipped", output)
    checks.finish()


if __name__ == "__main__":
    main()
