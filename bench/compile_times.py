#!/usr/bin/env python3
"""Times the compiles of generated suites, each file with the build's own
compiler command from compile_commands.json (object to /dev/null, no
dependency file, so the build tree is left alone): CPU seconds, the user and
system time of every compiler process summed, and wall seconds for the whole
suite with JOBS compiles at once. Linking is not counted. Each run compiles
every suite in turn, so that a change in the machine's load spreads over all.
    compile_times.py BUILD_DIR OUTPUT_JSON JOBS RUNS SUITE...
SUITE is a generated suite of bench/: the files SUITE.cpp (main, or
everything) and SUITE_1.cpp ... SUITE_F.cpp."""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import time


def suite_commands(entries, suite):
    """(file name, directory, argv) of each of the suite's files, main first."""
    pattern = re.compile(re.escape(suite) + r"(_\d+)?\.cpp")
    found = []
    for entry in entries:
        name = os.path.basename(entry["file"])
        if not pattern.fullmatch(name):
            continue
        args = shlex.split(entry["command"])
        args[args.index("-o") + 1] = os.devnull
        for option in ("-MT", "-MF"):
            while option in args:
                at = args.index(option)
                del args[at:at + 2]
        args = [a for a in args if a not in ("-MD", "-MMD")]
        found.append((name, entry["directory"], args))
    found.sort(key=lambda f: (f[0] != f"{suite}.cpp", f[0]))
    return found


def cpu_seconds(directory, args):
    """Runs one compile; its user + system seconds."""
    process = subprocess.Popen(args, cwd=directory, stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"compile failed: {shlex.join(args)}")
    return usage.ru_utime + usage.ru_stime


def time_suite(commands, jobs):
    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        cpus = list(pool.map(lambda c: cpu_seconds(c[1], c[2]), commands))
    wall = time.perf_counter() - start
    return {"wall": wall, "cpu": sum(cpus), "main_cpu": cpus[0], "files": len(commands) - 1}


def main() -> int:
    build, output, jobs, runs, suites = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5:]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    commands = {}
    for suite in suites:
        commands[suite] = suite_commands(entries, suite)
        if not commands[suite]:
            print(f"{suite}: no files in {build}/compile_commands.json", file=sys.stderr)
            return 1
    results = {"jobs": jobs, "suites": {suite: [] for suite in suites}}
    for run in range(1, runs + 1):
        for suite in suites:
            result = time_suite(commands[suite], jobs)
            results["suites"][suite].append(result)
            print(f"run {run}/{runs} {suite}: {result['cpu']:.1f} CPU s, {result['wall']:.1f} s wall "
                  f"({result['files']} files + main, {jobs} at once)", file=sys.stderr)
            with open(output, "w", encoding="utf-8") as f:
                json.dump(results, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
