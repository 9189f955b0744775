"""The listing an IDE's test explorer reads (VS Code's C++ TestMate runs
--gtest_list_tests --gtest_output=xml:FILE, or json:FILE, and takes each
test's file and line from the file): a harness executable writes the file
GoogleTest writes for the same tests at the same file and lines, and lists
on the console what GoogleTest lists, for each filter. GoogleTest escapes '/'
in its JSON strings, which a JSON reader reads as '/': only that may differ.

usage: gtest_listing_client.py HARNESS_EXE GOOGLETEST_EXE
"""

import json
import os
import sys
import tempfile

from client import Checks, run

FILTERS = [None, "*s*", "-*DISABLED_*", "*.DISABLED_*", "nothing.matches"]


def listing(executable, form, directory, test_filter):
    """(console listing, file text) of EXECUTABLE --gtest_list_tests --gtest_output=FORM:FILE."""
    path = os.path.join(directory, os.path.basename(executable) + "." + form)
    command = [executable, "--gtest_list_tests", f"--gtest_output={form}:{path}"]
    if test_filter is not None:
        command.append(f"--gtest_filter={test_filter}")
    status, output = run(command)
    # gtest_main's greeting is no part of the listing.
    console = "".join(line + "\n" for line in output.splitlines() if not line.startswith("Running main() from "))
    text = open(path, encoding="utf-8").read() if os.path.exists(path) else None
    return status, console, text


def main():
    ours, theirs = sys.argv[1:3]
    checks = Checks()
    with tempfile.TemporaryDirectory() as directory:
        for form in ("xml", "json"):
            for test_filter in FILTERS:
                case = f"{form}, filter {test_filter}"
                status, console, text = listing(ours, form, directory, test_filter)
                want_status, want_console, want_text = listing(theirs, form, directory, test_filter)
                checks.expect(want_text is not None and want_status == 0, f"{case}: GoogleTest wrote no listing file")
                checks.expect(status == 0, f"{case}: exited {status}", console)
                checks.expect(console == want_console, f"{case}: console listing differs",
                              f"ours:\n{console}GoogleTest's:\n{want_console}")
                if text is None:
                    checks.expect(False, f"{case}: no listing file written", console)
                    continue
                if form == "json":
                    want_text = want_text.replace("\\/", "/")
                    checks.expect(json.loads(text, object_pairs_hook=list) ==
                                  json.loads(want_text, object_pairs_hook=list), f"{case}: JSON differs")
                checks.expect(text == want_text, f"{case}: listing file differs",
                              f"ours:\n{text}GoogleTest's:\n{want_text}")
                if form == "xml" and test_filter is None:
                    checks.expect('name="DISABLED_needs_the_rig" file="crates/harness/tests/gtest_clients_fixture.cpp"'
                                  in text, "the ignored test lacks its DISABLED_ name or its file", text)
    checks.finish()


if __name__ == "__main__":
    main()
