"""meson's TAP protocol: `meson test` reads each test point of a harness
executable's --format tap and writes it to its JUnit log as a test case named
"N - NAME", N being the point's number. The check runs two executables under
--isolate a few times, one of them with tests that finish in the opposite of
their order, and expects every run's JUnit cases to be named by each test's
place in the listing, the same in every run, each with its outcome.

usage: meson_client.py MESON ORDER_EXE FAILING_EXE
"""

import os
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from client import Checks, missing, run

RUNS = 3

# threads_fixture's slow_first and slow_second sleep, then_quick does not: on
# three processes then_quick finishes first.
PROJECT = """
project('clients')
order = find_program('{order}')
failing = find_program('{failing}')
test('order', order, args: ['--format', 'tap', '--isolate', '--test-threads', '3', 'slow_', 'then_quick'],
     protocol: 'tap')
test('failing', failing, args: ['--format', 'tap', '--isolate', '--test-threads', '4'], protocol: 'tap')
"""


def junit_cases(path):
    """{suite: [(case name, outcome)]} of meson's JUnit log."""
    cases = {}
    for suite in ElementTree.parse(path).getroot().iter("testsuite"):
        outcomes = []
        for case in suite.iter("testcase"):
            outcome = next((child.tag for child in case if child.tag in ("failure", "skipped", "error")), "passed")
            outcomes.append((case.get("name"), outcome))
        cases[suite.get("name").rsplit(".", 1)[-1]] = outcomes
    return cases


def listed(executable, *args):
    """The names `--list` gives, in its order: the plan's."""
    _, output = run([executable, "--list", *args])
    return [line[: -len(": test")] for line in output.splitlines() if line.endswith(": test")]


def main():
    meson, order, failing = sys.argv[1:4]
    if not meson or not shutil.which(meson):
        missing("meson (Debian: meson)")
    checks = Checks()
    expected_names = {"order": listed(order, "slow_", "then_quick"), "failing": listed(failing)}
    with tempfile.TemporaryDirectory() as directory:
        source, build = os.path.join(directory, "source"), os.path.join(directory, "build")
        os.mkdir(source)
        with open(os.path.join(source, "meson.build"), "w", encoding="utf-8") as project:
            project.write(PROJECT.format(order=order, failing=failing))
        status, output = run([meson, "setup", build, source])
        if status != 0:
            checks.expect(False, f"meson setup exited {status}", output)
            checks.finish()
        runs = []
        for _ in range(RUNS):
            status, output = run([meson, "test", "-C", build, "--num-processes", "2"])
            checks.expect(status == 1, f"meson test exited {status}, not 1 for the failing executable", output)
            runs.append(junit_cases(os.path.join(build, "meson-logs", "testlog.junit.xml")))
        for suite, names in expected_names.items():
            want = [f"{place} - {name}" for place, name in enumerate(names, 1)]
            for number, cases in enumerate(runs, 1):
                got = [name for name, _ in cases.get(suite, [])]
                checks.expect(got == want, f"run {number}: meson named {suite}'s tests {got}, not {want}")
            checks.expect(all(cases.get(suite) == runs[0].get(suite) for cases in runs),
                          f"{suite}'s cases differ between runs: {[cases.get(suite) for cases in runs]}")
        outcomes = dict(runs[0].get("failing", []))
        checks.expect(outcomes.get(f"{expected_names['failing'].index('prints_and_fails') + 1} - prints_and_fails")
                      == "failure", f"meson's outcomes of the failing executable: {outcomes}")
        checks.expect(outcomes.get(f"{expected_names['failing'].index('ignored_silently') + 1} - ignored_silently")
                      == "skipped", f"meson's outcomes of the failing executable: {outcomes}")
    checks.finish()


if __name__ == "__main__":
    main()
