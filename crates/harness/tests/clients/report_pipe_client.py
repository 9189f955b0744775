"""The reports on standard output read through a pipe, as CI scripts read
them, while the tests print to standard output and error: the JUnit report
whole to xmllint, and the JSON report a line at a time to a JSON parser. The
tests' output is in the report, with the test that printed it.

usage: report_pipe_client.py XMLLINT STDIO_FIXTURE
"""

import json
import subprocess
import sys

from client import Checks, missing

TESTS = ["--exact", "writes_each_way_and_fails", "writes_each_way_and_passes", "--test-threads", "1"]


def report(fixture, report_format):
    """The fixture's report in `report_format` on standard output, through a pipe."""
    result = subprocess.run([fixture, *TESTS, "--format", report_format], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=120, check=False)
    return result.stdout


def main():
    xmllint, fixture = sys.argv[1:3]
    if not xmllint:
        missing("xmllint")
    checks = Checks()

    junit = report(fixture, "junit")
    lint = subprocess.run([xmllint, "--noout", "-"], input=junit, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=120, check=False)
    checks.expect(lint.returncode == 0, "xmllint refused the JUnit report", lint.stdout.decode(errors="replace"))
    checks.expect(b"<system-out>printf\ncout\nwrite\nchild\n</system-out>" in junit,
                  "the JUnit report lacks the test's output", junit.decode(errors="replace"))

    events = []
    for line in report(fixture, "json").decode().splitlines():
        try:
            events.append(json.loads(line))
        except json.JSONDecodeError as error:
            checks.expect(False, f"a line of the JSON report is not JSON ({error}): {line!r}")
    outputs = {e["name"]: (e.get("stdout"), e.get("stderr")) for e in events if e.get("event") in ("ok", "failed")
               and "name" in e}
    for name in ("writes_each_way_and_fails", "writes_each_way_and_passes"):
        checks.expect(outputs.get(name) == ("printf\ncout\nwrite\nchild\n", "fputs\ncerr\n"),
                      f"the JSON report gives {name} the output {outputs.get(name)}")
    checks.finish()


if __name__ == "__main__":
    main()
