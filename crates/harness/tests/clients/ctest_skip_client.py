"""ctest's view of tests that skip themselves and of ignored tests, registered
by harness_discover_tests: ctest shows both as skipped (in its console and its
JUnit file), the passing test and the death check as passed, and none failed.

usage: ctest_skip_client.py CTEST BUILD_DIR PREFIX
"""

import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from client import Checks, run

EXPECTED = {"passes": "Passed", "exits_as_expected": "Passed", "skips_itself": "Skipped",
            "ignored_by_definition": "Skipped"}


def main():
    ctest, build_dir, prefix = sys.argv[1:4]
    checks = Checks()
    with tempfile.TemporaryDirectory() as scratch:
        junit = os.path.join(scratch, "ctest.xml")
        status, output = run([ctest, "-R", "^" + re.escape(prefix), "--output-junit", junit], cwd=build_dir)
        checks.expect(status == 0, f"ctest exited {status}", output)
        for name, verdict in EXPECTED.items():
            line = re.search(r"Test +#\d+: " + re.escape(prefix + name) + r" \.*(\*\*\*| +)(\w+)", output)
            checks.expect(line is not None and line.group(2) == verdict, f"ctest did not show {name} as {verdict}",
                          output)
        cases = {case.get("name"): case for case in ElementTree.parse(junit).getroot().iter("testcase")}
        for name, verdict in EXPECTED.items():
            case = cases.get(prefix + name)
            checks.expect(case is not None, f"ctest's JUnit file has no case {name}")
            if case is None:
                continue
            status_attribute = case.get("status")
            wanted = "notrun" if verdict == "Skipped" else "run"  # ctest's word for a skipped test
            checks.expect(status_attribute == wanted, f"ctest's JUnit file gives {name} status {status_attribute}")
            checks.expect(case.find("failure") is None, f"ctest's JUnit file fails {name}")
    checks.finish()


if __name__ == "__main__":
    main()
