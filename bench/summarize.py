#!/usr/bin/env python3
"""Turns the raw results of bench/run-all.sh into the Markdown tables of
docs/PERFORMANCE.md: medians, and the ratios each goal is stated in. A section
whose results are missing is left out.
    summarize.py RESULTS_DIR"""
import json
import os
import sys


def load(results, name):
    path = os.path.join(results, name)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def hyperfine_medians(data):
    """Median seconds of each command, keyed by the command's last path component and arguments."""
    medians = {}
    for result in data["results"]:
        words = result["command"].split()
        words[0] = os.path.basename(words[0])
        medians[" ".join(words)] = result["median"]
    return medians


def startup(results):
    data = load(results, "startup.json")
    if data is None:
        return
    m = hyperfine_medians(data)
    empty = m["empty_main"]
    print("### Start-up (median of 300 runs, output to a pipe)\n")
    print("| program | median | vs empty program |")
    print("| --- | ---: | ---: |")
    for command, seconds in m.items():
        print(f"| `{command}` | {seconds * 1e3:.3f} ms | {seconds / empty:.2f}x |")
    print()


def per_test(results):
    data = load(results, "per_test.json")
    if data is None:
        return
    m = hyperfine_medians(data)
    irs = {}
    path = os.path.join(results, "instructions.txt")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                name, value = line.split()
                irs[name] = int(value)

    def row(label, run, empty, n, ir_run, ir_empty):
        us = (m[run] - m[empty]) / n * 1e6
        ir = (irs[ir_run] - irs[ir_empty]) / n if ir_run in irs and ir_empty in irs else None
        return label, us, ir

    rows = [
        row("harness, 10,000, 1 thread", "harness_suite_10000 --test-threads 1",
            "harness_suite_0 --test-threads 1", 10_000, "harness_suite_10000", "harness_suite_0"),
        row("harness, 10,000, all threads", "harness_suite_10000", "harness_suite_0", 10_000,
            "harness_suite_10000", "harness_suite_0"),
        row("harness, 100,000, 1 thread", "harness_suite_100000 --test-threads 1",
            "harness_suite_0 --test-threads 1", 100_000, "harness_suite_100000", "harness_suite_0"),
        row("harness, 100,000, all threads", "harness_suite_100000", "harness_suite_0", 100_000,
            "harness_suite_100000", "harness_suite_0"),
        row("GoogleTest, 10,000", "gtest_suite_10000", "gtest_suite_0", 10_000,
            "gtest_suite_10000", "gtest_suite_0"),
    ]
    _, gtest_us, gtest_ir = rows[-1]
    print("### Cost per test (pretty report to a pipe; time: median of 15 runs)\n")
    print("| suite | µs per test | vs GoogleTest | instructions per test | vs GoogleTest |")
    print("| --- | ---: | ---: | ---: | ---: |")
    for label, us, ir in rows:
        ir_text = f"{ir:,.0f}" if ir is not None else "-"
        ir_ratio = f"{ir / gtest_ir:.3f}" if ir is not None and gtest_ir else "-"
        print(f"| {label} | {us:.3f} | {us / gtest_us:.3f} | {ir_text} | {ir_ratio} |")
    print()
    print("Instructions count the threads together: under valgrind they run one at a time.\n")


def parallel(results):
    data = load(results, "parallel.json")
    if data is None:
        return
    m = hyperfine_medians(data)
    one = m["parallel_tests --test-threads 1"]
    print("### 15 tests of ~40 ms CPU each (median of 10 runs)\n")
    print("| run | median | speed-up over 1 thread |")
    print("| --- | ---: | ---: |")
    for command, seconds in m.items():
        print(f"| `{command}` | {seconds * 1e3:.1f} ms | {one / seconds:.1f}x |")
    print()


def compile_time(results):
    harness = load(results, "compile_harness.json")
    gtest = load(results, "compile_gtest.json")
    if harness is None or gtest is None:
        return
    rows = [("harness", harness["results"][0]), ("GoogleTest", gtest["results"][0])]
    print("### Compile time of one file of 10,000 tests (the build's own compiler command)\n")
    print("| suite | median | runs |")
    print("| --- | ---: | ---: |")
    for name, result in rows:
        print(f"| {name} | {result['median']:.1f} s | {len(result['times'])} |")
    ratio = rows[0][1]["median"] / rows[1][1]["median"]
    print(f"\nharness / GoogleTest = {ratio:.3f}\n")


def note_preview(results):
    data = load(results, "note_preview.json")
    if data is None:
        return
    medians = {}
    allocs = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        medians[name] = b["real_time"]  # ns
        allocs[name] = b.get("allocs_per_call")
    kinds = sorted({n.split("/")[1] for n in medians})
    print("### note_preview (ns per call, median of 5 repetitions)\n")
    print("| body | 16 B | 200 B | 1 MiB | 10 MB | 16 MiB | 10 MB / 200 B | literal 200 B | literal / ours | allocations |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    for kind in kinds:
        def t(size, impl="note_preview"):
            return medians.get(f"{impl}/{kind}/{size}")
        most_allocs = max(a for n, a in allocs.items() if n.startswith(f"note_preview/{kind}/"))
        print(f"| {kind} | {t(16):.0f} | {t(200):.0f} | {t(1 << 20):.0f} | {t(10_000_000):.0f} | "
              f"{t(16 << 20):.0f} | {t(10_000_000) / t(200):.2f} | {t(200, 'literal'):.0f} | "
              f"{t(200, 'literal') / t(200):.1f}x | {most_allocs:.0f} |")
    print("\nallocations: the most heap allocations per call of note_preview at any size.\n")


def main() -> int:
    results = sys.argv[1]
    cpus = os.path.join(results, "cpus.txt")
    if os.path.exists(cpus):
        with open(cpus, encoding="utf-8") as f:
            print(f"CPUs available: {f.read().strip()}\n")
    startup(results)
    per_test(results)
    parallel(results)
    compile_time(results)
    note_preview(results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
