#!/usr/bin/env python3
"""Runs the layout test of dashboard_layout_tests with hostile things in place
of ui/dashboard.slint: each run must pass, or fail with the message
"dashboard.slint: <the operating system's description>", promptly and in
bounded memory. Every case gets a fresh working directory. (Missing files,
directories and ill-formed text are the layout fixture tests' cases.)
    layout_file_hostile.py DASHBOARD_LAYOUT_TESTS
"""
import errno
import json
import os
import subprocess
import sys
import tempfile
import resource

LAYOUT_TEST = "dashboard_layout_grid_baseline_defines_three_column_shell"
GOOD_LAYOUT = b"export component Dashboard {\n  for card-data in cards: Card { width: parent.width / 3; }\n}\n"
LIMIT = 64 * 1024 * 1024   # harness::max_text_file_size
MEMORY_BOUND = 1 << 30     # bytes of peak resident memory a run may use, sanitizers included
TIMEOUT = 120              # only to end a hang


def sparse(size, head=GOOD_LAYOUT):
    def make(path):
        with open(path, "wb") as out:
            out.write(head)
            out.truncate(size)
    return make


def write(data):
    def make(path):
        with open(path, "wb") as out:
            out.write(data)
    return make


def symlink(target):
    return lambda path: os.symlink(target, path)


def unreadable(path):
    write(GOOD_LAYOUT)(path)
    os.chmod(path, 0)


def fifo(path):
    os.mkfifo(path)


def parent_is_file(path):
    os.rmdir(os.path.dirname(path))
    write(b"not a directory")(os.path.dirname(path))


def os_failure(code):
    return f"dashboard.slint: {os.strerror(code)}"


# (case, how to make ui/dashboard.slint, None to pass or the failure message)
CASES = [
    ("a good layout", write(GOOD_LAYOUT), None),
    ("a layout at the size limit", sparse(LIMIT), None),
    ("one byte over the limit", sparse(LIMIT + 1), os_failure(errno.EFBIG)),
    ("100 MB", sparse(100_000_000), os_failure(errno.EFBIG)),
    ("/dev/zero", symlink("/dev/zero"), os_failure(errno.EFBIG)),
    ("a symlink loop", symlink("dashboard.slint"), os_failure(errno.ELOOP)),
    ("a parent that is a file", parent_is_file, os_failure(errno.ENOTDIR)),
    ("no read permission", unreadable, os_failure(errno.EACCES)),
    # Opening does not wait for a writer; the FIFO reads as empty, so the layout's content check fails.
    ("a FIFO without a writer", fifo, 'assertion failed: slint.contains("for card-data")'),
]


def run_case(executable, make):
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, "ui"))
        make(os.path.join(work, "ui", "dashboard.slint"))
        try:
            result = subprocess.run([executable, "--exact", LAYOUT_TEST, "--format", "json"], cwd=work,
                                    capture_output=True, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            return None, b"", b"no result: killed after the timeout"
        return result.returncode, result.stdout, result.stderr


def main():
    executable = os.path.abspath(sys.argv[1])
    failures = []
    for name, make, want in CASES:
        if make is unreadable and os.geteuid() == 0:
            print(f"SKIP: {name}: running as root, who may read any file")
            continue
        before = resource_peak()
        code, stdout, stderr = run_case(executable, make)
        peak = resource_peak()
        events = [json.loads(line) for line in stdout.decode().splitlines()]
        finished = [e for e in events if e.get("type") == "test" and e["event"] != "started"]
        got = (finished[0]["event"], finished[0].get("message")) if len(finished) == 1 else None
        wanted = ("ok", None) if want is None else ("failed", want)
        if got != wanted or code != (0 if want is None else 1):
            failures.append(f"{name}: exit {code}, reported {got}, wanted {wanted}; stderr {stderr[:300]!r}")
        if before <= MEMORY_BOUND < peak:  # the peak of all runs so far, so this run's
            failures.append(f"{name}: peak memory {peak} bytes, over {MEMORY_BOUND}")
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    sys.exit(1 if failures else 0)


def resource_peak():
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024


if __name__ == "__main__":
    main()
