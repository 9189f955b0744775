#!/usr/bin/env python3
"""Compile CPU seconds of generated suites, one file at a time on one core:
the quick figure for a change to the public headers, without the bench
build. Writes each suite with generate_suite.cmake into OUT_DIR, compiles
each of its files with `taskset -c CORE COMPILER -std=c++23 -O2 -g -DNDEBUG`
(object to /dev/null) and prints the user + system seconds summed over the
suite's files, RUNS times, the suites taking turns.
    pinned_compile_times.py [--core 10] [--runs 3] [--compiler g++] [--include DIR]
                            OUT_DIR FRAMEWORK:BODY...
BODY is a generate_suite.cmake body: header (the header alone), trivial or
equal (10,000 tests in files of 250). --include is the harness's include
directory (default: this checkout's)."""
import argparse
import glob
import json
import os
import statistics
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def generate(out_dir, framework, body):
    name = f"{framework}_{body}"
    output = os.path.join(out_dir, f"{name}.cpp")
    subprocess.run(["cmake", f"-DFRAMEWORK={framework}", "-DCOUNT=10000", "-DTESTS_PER_FILE=250",
                    f"-DBODY={body}", f"-DOUTPUT={output}", "-P", os.path.join(ROOT, "bench/generate_suite.cmake")],
                   check=True)
    return sorted(glob.glob(os.path.join(out_dir, f"{name}.cpp")) +
                  glob.glob(os.path.join(out_dir, f"{name}_[0-9]*.cpp")))


def cpu_seconds(args):
    process = subprocess.Popen(args)
    _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"compile failed: {' '.join(args)}")
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", default="10")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--compiler", default="g++")
    parser.add_argument("--include", default=os.path.join(ROOT, "crates/harness/include"))
    parser.add_argument("out_dir")
    parser.add_argument("suites", nargs="+")
    options = parser.parse_args()
    os.makedirs(options.out_dir, exist_ok=True)
    files = {suite: generate(options.out_dir, *suite.split(":")) for suite in options.suites}
    times = {suite: [] for suite in options.suites}
    for _ in range(options.runs):
        for suite, sources in files.items():
            times[suite].append(sum(
                cpu_seconds(["taskset", "-c", options.core, options.compiler, "-std=c++23", "-O2", "-g", "-DNDEBUG",
                             "-I" + options.include, "-c", source, "-o", os.devnull]) for source in sources))
    for suite, runs in times.items():
        print(json.dumps({"suite": suite, "files": len(files[suite]), "median": round(statistics.median(runs), 3),
                          "runs": [round(r, 3) for r in runs]}))


if __name__ == "__main__":
    main()
