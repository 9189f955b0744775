#!/usr/bin/env python3
"""Hostile command lines against a harness test executable (the stress fixture).

Each argument list either is refused the one way a usage error is (exit 2,
nothing on standard output, one "error: ..." line on standard error, with the
--help hint when the command line did not parse) or has its defined meaning;
none may crash or hang.
    command_line_hostile.py FIXTURE COUNT
"""
import json
import os
import subprocess
import sys

TIMEOUT = 120  # only to end a hang; every case finishes in well under a second
failures = []


def run(fixture, args):
    return subprocess.run([os.fsencode(fixture), *args], capture_output=True, timeout=TIMEOUT)


def b(*texts):
    return [t if isinstance(t, bytes) else t.encode() for t in texts]


# (arguments, text the error line must contain); the everyday usage errors are
# the harness tests' cases, these are the hostile ones.
USAGE_ERRORS = [
    (b("--test-threads", "99999999999999999999"), b"'99999999999999999999' for --test-threads"),
    (b("--test-threads=-1"), b"'-1' for --test-threads"),
    (b("--test-threads", "+4"), b"'+4' for --test-threads"),
    (b("--test-threads", " 4"), b"' 4' for --test-threads"),
    (b("--test-threads", "0x10"), b"'0x10' for --test-threads"),
    (b("--test-threads", ""), b"'' for --test-threads"),
    (b("--shuffle-seed", "-1"), b"'-1' for --shuffle-seed"),
    (b("--format", ""), b"'' for --format"),
    (b("--format="), b"'' for --format"),
    (b("--format", "JSON"), b"'JSON' for --format"),
    (b("--color", ""), b"'' for --color"),
    (b("--format", "a\nb"), b"'a\\nb' for --format"),
    (b("--format", "\x1b[2J"), b"'\\u{1b}[2J' for --format"),
    (b("--format", b"\xff\xfe"), b"'\\xff\\xfe' for --format"),
    (b(b"--\x01\xc3"), b"unrecognized option '--\\u{1}\\xc3'"),
    (b("--logfile", "/nonexistent\n/x"), b"cannot open log file '/nonexistent\\n/x'"),
    (b("--timeout", "inf"), b"'inf' for --timeout"),
    (b("--timeout", "1e999"), b"'1e999' for --timeout"),
    (b("--timeout", "1e10"), b"'1e10' for --timeout"),
    (b("--partition", "4294967296/4294967296"), b"'4294967296/4294967296' for --partition"),
    (b("--partition", "-1/2"), b"'-1/2' for --partition"),
    (b("--partition", "/"), b"'/' for --partition"),
    (b("--result-fd", "99999999999"), b"'99999999999' for --result-fd"),
]


def check_usage_errors(fixture):
    for args, wanted in USAGE_ERRORS:
        result = run(fixture, args)
        lines = result.stderr.split(b"\n")
        hint = lines[1:-1]  # a command line that does not parse adds "Try '... --help' ..."
        ok = (result.returncode == 2 and result.stdout == b"" and lines[-1] == b""
              and lines[0].startswith(b"error: ") and wanted in lines[0]
              and (hint == [] or (len(hint) == 1 and hint[0].startswith(b"Try '")))
              and all(c >= 0x20 for c in lines[0]) and valid_utf8(lines[0]))
        if not ok:
            failures.append(f"{args!r}: exit {result.returncode}, stdout {result.stdout[:80]!r}, "
                            f"stderr {result.stderr[:300]!r}; wanted one error line containing {wanted!r}")


def valid_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def listed(fixture, args):
    result = run(fixture, [b"--list", *args])
    if result.returncode != 0:
        failures.append(f"{args!r} --list: exit {result.returncode}, stderr {result.stderr[:300]!r}")
        return []
    return [line.removesuffix(b": test").decode() for line in result.stdout.splitlines()]


def report(fixture, args):
    result = run(fixture, [*args, b"--format", b"json"])  # a later --format must win
    events = [json.loads(line) for line in result.stdout.decode().splitlines()]
    return result.returncode, events


def check_meanings(fixture, count):
    names = [f"stress_{i:05d}" for i in range(count)]
    every = listed(fixture, [])
    binary_filter = bytes(range(1, 256))

    # (arguments, the names --list must print, as a predicate on the name)
    selections = [
        (b(""), lambda n: True),                               # the empty filter is in every name
        (b("--skip", ""), lambda n: False),                    # ... so the empty skip leaves out all
        (b("--exact", ""), lambda n: False),                   # no name equals ""
        ([binary_filter], lambda n: False),                    # every byte but NUL, matched as bytes
        ([b"stress_0000", binary_filter], lambda n: n.startswith("stress_0000")),
        (b("-"), lambda n: False),
        (b("--skip", "--list"), lambda n: True),               # a value is taken as written
        (b("--ignored", "--ignored"), lambda n: n.endswith("_ignored")),
        (b("--exact", "--exact", "stress_00003_passes_once_more"), lambda n: n == "stress_00003_passes_once_more"),
        (b("--partition", "1/4294967295"), lambda n: n == every[0]),
        (b("--partition", "4294967295/4294967295"), lambda n: False),
    ]
    if len(every) != count or not all(e.startswith(n) for e, n in zip(every, names)):
        failures.append(f"--list printed {len(every)} names, not the {count} tests")
        return
    for args, selected in selections:
        got = listed(fixture, args)
        want = [n for n in every if selected(n)]
        if got != want:
            failures.append(f"{args!r} --list: {len(got)} names {got[:3]}, wanted {len(want)} {want[:3]}")

    # Numbers at their limits, and options whose last value counts.
    runs = [
        (b("stress_0000", "--test-threads", "4294967295"), None),
        (b("stress_0000", "--isolate", "--test-threads", "4294967295"), None),
        (b("stress_0000", "--timeout", "1e9", "--isolate"), None),
        (b("stress_0000", "--shuffle-seed", "18446744073709551615"), 18446744073709551615),
        (b("stress_0000", "--shuffle-seed", "0"), 0),
        (b("stress_0000", "--shuffle-seed", "5", "--shuffle-seed", "7"), 7),
        (b("stress_0000", "--format", "terse", "--test-threads", "64", "--test-threads", "1"), None),
    ]
    for args, seed in runs:
        code, events = report(fixture, args)
        finished = [e["name"] for e in events if e.get("type") == "test" and e["event"] != "started"]
        if (code != 1 or len(events) < 2 or events[0].get("shuffle_seed") != seed
                or sorted(finished) != every[:10] or events[-1].get("passed") != 6):
            failures.append(f"{args!r}: exit {code}, first event {events[:1]}, {len(finished)} tests reported")

    code, events = report(fixture, [binary_filter])
    if code != 0 or events[0]["test_count"] != 0 or events[-1]["filtered_out"] != count:
        failures.append(f"binary filter run: exit {code}, events {events}")


def check_help(fixture):
    result = run(fixture, [b"--help"])
    text = " ".join(result.stdout.decode().split())
    promise = ("Given more than once, FILTER and --skip add up; any other option's last value counts, "
               "and a flag given twice is the same as given once.")
    if result.returncode != 0 or promise not in text:
        failures.append(f"--help (exit {result.returncode}) no longer says: {promise}")


def main():
    fixture, count = sys.argv[1], int(sys.argv[2])
    check_usage_errors(fixture)
    check_meanings(fixture, count)
    check_help(fixture)
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
