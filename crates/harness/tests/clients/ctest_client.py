"""ctest's view of a harness executable registered by CMake's own
gtest_discover_tests (which lists it with --gtest_list_tests and runs each
test with --gtest_filter=SUITE.NAME) and by harness_discover_tests: one entry
per test of the executable's --list, each naming its test, and an entry whose
test was renamed away fails instead of passing with nothing run.

usage: ctest_client.py CTEST BUILD_DIR EXECUTABLE GTEST_PREFIX HARNESS_PREFIX
"""

import json
import sys

from client import Checks, run


def main():
    ctest, build_dir, executable, gtest_prefix, harness_prefix = sys.argv[1:6]
    checks = Checks()
    status, listing = run([executable, "--list"])
    names = sorted(line[: -len(": test")] for line in listing.splitlines() if line.endswith(": test"))
    checks.expect(status == 0 and len(names) == 5, f"{executable} --list gave {names}", listing)

    status, shown = run([ctest, "--show-only=json-v1"], cwd=build_dir)
    tests = {test["name"]: test for test in json.loads(shown)["tests"]} if status == 0 else {}
    checks.expect(status == 0, f"ctest --show-only exited {status}", shown)
    suite = executable.rsplit("/", 1)[-1]

    def entries(prefix):
        return {name[len(prefix):]: test for name, test in tests.items() if name.startswith(prefix)}

    gtest_entries = entries(gtest_prefix + suite + ".")
    checks.expect(sorted(gtest_entries) == names, f"gtest_discover_tests registered {sorted(gtest_entries)}")
    for name, test in gtest_entries.items():
        checks.expect(f"--gtest_filter={suite}.{name}" in test["command"], f"{name}: command {test['command']}")
    harness_entries = entries(harness_prefix)
    checks.expect(sorted(harness_entries) == names, f"harness_discover_tests registered {sorted(harness_entries)}")
    for name, test in harness_entries.items():
        command = test["command"]
        checks.expect(command[-3:] == ["--exact", "--", name] and "--no-tests" in command,
                      f"{name}: command {command}")

    # Each kind of entry's command, as if its test had been renamed since the listing.
    def renamed(test, old, new):
        directory = next((p["value"] for p in test.get("properties", []) if p["name"] == "WORKING_DIRECTORY"), None)
        return run([new if arg == old else arg for arg in test["command"]], cwd=directory)

    if gtest_entries and harness_entries:
        name, test = sorted(gtest_entries.items())[0]
        status, output = renamed(test, f"--gtest_filter={suite}.{name}", f"--gtest_filter={suite}.renamed_away")
        checks.expect(status == 4, f"a gtest_discover_tests entry of a renamed test exited {status}, not 4", output)
        name, test = sorted(harness_entries.items())[0]
        status, output = renamed(test, name, "renamed_away")
        checks.expect(status == 4, f"a harness_discover_tests entry of a renamed test exited {status}, not 4", output)
    checks.finish()


if __name__ == "__main__":
    main()
