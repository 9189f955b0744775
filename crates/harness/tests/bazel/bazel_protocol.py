#!/usr/bin/env python3
"""Bazel's test protocol, end to end: `bazel test` through the offline wrapper.

    bazel_protocol.py WORKSPACE OUTPUT_ROOT

- sharded_fixture (shard_count = 3): each shard's log shows its third of the
  tests, each shard's test.xml is the harness's report of those tests under a
  suite name of its own, and the shards together run every test once;
- --test_filter=NAME runs exactly that test, in one shard;
- crashing_fixture: a crash fails the test under Bazel. Without --isolate the
  process dies, Bazel writes its own test.xml and the premature-exit file is
  left behind; so it is when a test ends the process with status 0. With
  --isolate the harness survives and test.xml is its report of the crash;
- dashboard_layout_tests passes, with the harness's test.xml.

All runs share one server and output root (OUTPUT_ROOT, kept between runs for
its cache) and leave no bazel-* links in the workspace; the server is shut
down at the end. Exits 77 (skipped) when bazel is missing, unless CI=true.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
from pathlib import Path

SKIPPED = 77
SHARDS = 3
# Each target's label, and its folder under bazel-testlogs and bazel-bin.
SHARDED = ("//crates/harness/tests:sharded_fixture", "crates/harness/tests/sharded_fixture")
CRASHING = ("//crates/harness/tests:crashing_fixture", "crates/harness/tests/crashing_fixture")
LAYOUT = ("//crates/app:dashboard_layout_tests", "crates/app/dashboard_layout_tests")
PASSED_LINE = re.compile(r"^test (\S+) \.\.\. ok$", re.MULTILINE)


class Bazel:
    def __init__(self, workspace: Path, output_root: Path):
        self.workspace = workspace
        self.command = [
            str(workspace / "tools/bazel-offline/bazel"),
            f"--output_user_root={output_root}",
            "--max_idle_secs=120",  # a server left behind by a killed run goes away
        ]

    def run(self, command: str, *args: str) -> subprocess.CompletedProcess:
        return subprocess.run(self.command + [command, *args], cwd=self.workspace,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def info(self, key: str) -> Path:
        result = self.run("info", key)
        if result.returncode != 0:
            raise SystemExit(f"bazel info {key} failed:\n{result.stdout}")
        return Path(result.stdout.strip().splitlines()[-1])

    def test(self, *args: str, expect: tuple[int, ...]) -> int:
        """Runs bazel test, which must end with one of the `expect` statuses; returns it."""
        started = time.monotonic()
        result = self.run("test", "--symlink_prefix=/", "--nocache_test_results", "--jobs=4",
                          "--color=no", "--curses=no", *args)
        print(f"bazel test {' '.join(args)}: exit {result.returncode}, {time.monotonic() - started:.1f} s")
        if result.returncode not in expect:
            raise SystemExit(f"FAILED: expected exit status {' or '.join(map(str, expect))}:\n{result.stdout}")
        return result.returncode


def check(condition: bool, message: str) -> None:
    if not condition:
        raise SystemExit("FAILED: " + message)


def suite(xml_path: Path) -> ET.Element:
    root = ET.parse(xml_path).getroot()
    suites = root.findall("testsuite")
    check(len(suites) == 1, f"{xml_path}: one testsuite, not {len(suites)}")
    return suites[0]


def case_names(element: ET.Element) -> list[str]:
    return sorted(case.get("name") for case in element.iter("testcase"))


def shard_dir(testlogs: Path, k: int) -> Path:
    return testlogs / SHARDED[1] / f"shard_{k}_of_{SHARDS}"


def shard_runs(testlogs: Path) -> list[list[str]]:
    """The tests each shard passed, by its log, checked against its test.xml."""
    runs = []
    for k in range(1, SHARDS + 1):
        log = (shard_dir(testlogs, k) / "test.log").read_text()
        passed = sorted(PASSED_LINE.findall(log))
        element = suite(shard_dir(testlogs, k) / "test.xml")
        name = f"sharded_fixture_shard_{k}/{SHARDS}"
        check(element.get("name") == name, f"shard {k}'s suite is {element.get('name')!r}, not {name!r}")
        check(case_names(element) == passed, f"shard {k}: test.xml has {case_names(element)}, the log {passed}")
        check(element.get("failures") == "0" and element.get("errors") == "0", f"shard {k} failed")
        runs.append(passed)
    return runs


def check_shards(testlogs: Path, everything: list[str]) -> None:
    runs = shard_runs(testlogs)
    for k, passed in enumerate(runs, start=1):
        share = (len(everything) + SHARDS - k) // SHARDS  # --partition K/N's fair share
        print(f"  shard {k} of {SHARDS}: {len(passed)} tests: {' '.join(passed)}")
        check(len(passed) == share, f"shard {k} ran {len(passed)} tests, not {share}")
    union = sorted(name for passed in runs for name in passed)
    check(union == everything, f"the shards ran {union}, not each of {everything} once")


def check_filter(testlogs: Path, name: str) -> None:
    union = sorted(test for passed in shard_runs(testlogs) for test in passed)
    check(union == [name], f"--test_filter={name} ran {union}")


def premature_exit_seen(directory: Path) -> bool:
    """Bazel 4 keeps the file the harness left; Bazel 8 and later fail the test on it."""
    log = (directory / "test.log").read_text()
    return (directory / "test.exited_prematurely").exists() or "exited prematurely" in log


def check_crash_in_process(testlogs: Path) -> None:
    directory = testlogs / CRASHING[1]
    element = suite(directory / "test.xml")
    check("crash_segfault" not in case_names(element), "the dead harness cannot have written test.xml")
    check(element.find("testcase/error") is not None, "Bazel's test.xml records no error")
    check(premature_exit_seen(directory), "the premature-exit file was not left behind")


def check_exit_zero(testlogs: Path, bazel_status: int) -> None:
    directory = testlogs / CRASHING[1]
    check(bazel_status == 3 or premature_exit_seen(directory),
          "a run ended by exit(0) passed and left no premature-exit file")


def check_crash_isolated(testlogs: Path) -> None:
    directory = testlogs / CRASHING[1]
    element = suite(directory / "test.xml")
    check(case_names(element) == ["crash_segfault"], f"test.xml holds {case_names(element)}")
    error = element.find("testcase/error")
    check(error is not None and error.get("type") == "crash", "test.xml does not report the crash")
    check(not premature_exit_seen(directory), "an orderly end left the premature-exit file")


def check_layout(testlogs: Path) -> None:
    element = suite(testlogs / LAYOUT[1] / "test.xml")
    check(element.get("name") == "dashboard_layout_tests", f"its suite is {element.get('name')!r}")
    check(len(case_names(element)) == 5 and element.get("failures") == "0", "not five passing tests")


def main() -> int:
    workspace, output_root = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    if shutil.which(os.environ.get("BAZEL", "bazel")) is None:
        reason = "bazel not found (Debian: apt-get install bazel-bootstrap; or set BAZEL)"
        if os.environ.get("CI") == "true":
            print("FAILED: " + reason)
            return 1
        print("skipped: " + reason)
        return SKIPPED

    bazel = Bazel(workspace, output_root)
    started = time.monotonic()
    try:
        bazel.test(SHARDED[0], LAYOUT[0], expect=(0,))
        testlogs = bazel.info("bazel-testlogs")
        listed = subprocess.run([bazel.info("bazel-bin") / SHARDED[1], "--list"], check=True,
                                stdout=subprocess.PIPE, text=True).stdout
        everything = sorted(line.removesuffix(": test") for line in listed.splitlines())
        check(len(everything) >= 2 * SHARDS, f"too few tests to shard: {everything}")
        check_shards(testlogs, everything)
        check_layout(testlogs)

        name = everything[len(everything) // 2]
        bazel.test(SHARDED[0], f"--test_filter={name}", expect=(0,))
        check_filter(testlogs, name)

        bazel.test(CRASHING[0], expect=(3,))
        check_crash_in_process(testlogs)
        # crash_exit_zero comes first by name: on one thread it ends the process
        # with status 0, which Bazel 4 takes for a pass.
        status = bazel.test(CRASHING[0], "--test_arg=crash_exit_zero", "--test_arg=--test-threads=1",
                            expect=(0, 3))
        check_exit_zero(testlogs, status)
        bazel.test(CRASHING[0], "--test_arg=--isolate", expect=(3,))
        check_crash_isolated(testlogs)
    finally:
        bazel.run("shutdown")
    print(f"all checks passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
