#!/usr/bin/env python3
"""Turns the raw results of bench/run-all.sh into the Markdown tables of
docs/PERFORMANCE.md: medians, the ratios each goal is stated in, and the
goal table with a column for the figures before the performance work and one
for after. A section whose results are missing is left out, and so is a
goal's figure.
    summarize.py RESULTS_DIR [--before GOALS_JSON] [--record-before GOALS_JSON]
This run's goal figures go to RESULTS_DIR/goals.json. --before shows the
figures of GOALS_JSON (an earlier run's goals.json) as "before" and this
run's as "after"; --record-before writes this run's to GOALS_JSON and shows
them as "before", with "after" left open."""
import argparse
import json
import os
import statistics
import sys

PEERS = [("gtest", "GoogleTest"), ("doctest", "doctest"), ("catch2", "Catch2")]
FRAMEWORKS = [("harness", "harness")] + PEERS
# The assertion of each framework's `equal` suite (generate_suite.cmake).
EQUAL_ASSERTIONS = {"harness": "HARNESS_ASSERT_EQ(+one, 1)", "gtest": "ASSERT_EQ(+one, 1)",
                    "doctest": "REQUIRE_EQ(+one, 1)", "catch2": "REQUIRE(+one == 1)"}


def load(results, name):
    path = os.path.join(results, name)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def hyperfine_medians(*datas):
    """Median seconds of each command, keyed by the command with every path cut to its last component."""
    medians = {}
    for data in datas:
        if data is None:
            continue
        for result in data["results"]:
            words = [os.path.basename(w) if "/" in w else w for w in result["command"].split()]
            medians[" ".join(words)] = result["median"]
    return medians


def runs_of(data):
    return len(data["results"][0]["times"]) if data and data["results"] else 0


def per_test_cost(m, run, empty, n):
    """Seconds per test: the run's median less that of the same framework's empty suite, over N."""
    if run not in m or empty not in m:
        return None
    return (m[run] - m[empty]) / n


def fmt(value, form):
    return "-" if value is None else f"{value:{form}}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def load_average(results, section):
    path = os.path.join(results, f"load_{section}.txt")
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8") as f:
        values = [line.split()[1] for line in f if line.strip()]
    return f"load average (1 min) {' and '.join(values)} at its start and end"


def heading(results, section, title):
    load_text = load_average(results, section)
    print(f"### {title}\n")
    if load_text:
        print(f"Taken at {load_text}.\n")


class Goals:
    """The goal figures of this run: a number each and the text that shows it."""

    def __init__(self):
        self.values = {}

    def set(self, key, value, text):
        if value is not None:
            self.values[key] = {"value": value, "text": text}


# key, goal, test of the number.
GOAL_ROWS = [
    ("startup", "start-up <= 1.2x an empty program", lambda v: v <= 1.2),
    ("startup_one_test", "start-up of one selected test (a CTest entry's run) <= 1.1x an empty program",
     lambda v: v <= 1.1),
    ("one_thread_time", "cost per test, 1 thread, <= 1/5 of GoogleTest's (time)", lambda v: v <= 0.2),
    ("one_thread_instructions", "cost per test, 1 thread, <= 1/5 of GoogleTest's (instructions)", lambda v: v <= 0.2),
    ("threads_vs_one", "10,000 tests: default threads <= 1.0x `--test-threads 1`", lambda v: v <= 1.0),
    ("threads_vs_gtest", "10,000 tests: default threads <= 1/8 of GoogleTest's run", lambda v: v <= 0.125),
    ("isolate_flat", "`--isolate` per test: 10,000 tests within 1.2x of 10", lambda v: v <= 1.2),
    ("isolate_vs_spawn", "`--isolate` per test <= 1.5x starting an empty static program", lambda v: v <= 1.5),
    ("parallel_vs_threads", "15 tests of ~40 ms: wall <= 15 plain threads doing the same work (median of 10)",
     lambda v: v <= 1.0),
    ("compile_vs_fastest_peer", "compile 10,000 tests in 40 files: CPU <= 1/3 of the fastest peer's",
     lambda v: v <= 1 / 3),
    ("compile_equal_vs_fastest_peer",
     "compile 10,000 tests of `HARNESS_ASSERT_EQ(+one, 1)` in 40 files: CPU <= 1/3 of the fastest peer's",
     lambda v: v <= 1 / 3),
    ("header_vs_doctest", "compile the header alone: CPU <= 2x doctest's", lambda v: v <= 2.0),
    ("note_preview_flat_1k", "note_preview: 10 MB within 1.5x of 1 KiB (worst kind of body)", lambda v: v <= 1.5),
    ("allocations", "note_preview: at most one allocation per call", lambda v: v <= 1),
    ("ascii_space_vs_byte_loop", "note_preview: 10 MB of ASCII white space <= a byte loop's time",
     lambda v: v <= 1.0),
    ("ascii_space_vs_memchr", "note_preview: 10 MB of ASCII white space within 3x of memchr", lambda v: v <= 3.0),
    ("unicode_space_vs_ascii", "note_preview: 10 MB of Unicode white space <= 2x the ASCII one", lambda v: v <= 2.0),
]

# Bodies of white space alone, read to their end: their cost grows with their
# size by necessity, so they are judged against the yardsticks, not the 1 KiB body.
WHITE_SPACE_ONLY = ("ascii_space", "unicode_space", "mixed_space")


def startup(results, goals):
    data = load(results, "startup.json")
    if data is None:
        return
    m = hyperfine_medians(data)
    empty = m["empty_main"]
    heading(results, "startup", f"Start-up (median of {runs_of(data)} runs in six rounds of turns, output to a pipe)")
    print("| program | median | vs empty program |")
    print("| --- | ---: | ---: |")
    for command, seconds in m.items():
        print(f"| `{command}` | {seconds * 1e3:.3f} ms | {seconds / empty:.2f}x |")
    print()
    value = m["dashboard_layout_tests"] / empty
    goals.set("startup", value, f"{value:.2f}x ({m['dashboard_layout_tests'] * 1e3:.2f} ms vs {empty * 1e3:.2f} ms)")
    one = next((seconds for command, seconds in m.items() if " --exact " in command), None)
    if one is not None:
        goals.set("startup_one_test", one / empty, f"{one / empty:.2f}x ({one * 1e3:.2f} ms vs {empty * 1e3:.2f} ms)")


def instructions(results):
    irs = {}
    path = os.path.join(results, "instructions.txt")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                name, value = line.split()
                irs[name] = int(value)
    return irs


def per_test(results, goals):
    data = load(results, "per_test.json")
    if data is None:
        return
    m = hyperfine_medians(data)
    irs = instructions(results)

    def row(label, framework, count, threads_arg):
        run = f"{framework}_suite_{count}{threads_arg}"
        empty = f"{framework}_suite_0{threads_arg}"
        seconds = per_test_cost(m, run, empty, count)
        ir_run, ir_empty = f"{framework}_suite_{count}", f"{framework}_suite_0"
        ir = (irs[ir_run] - irs[ir_empty]) / count if ir_run in irs and ir_empty in irs else None
        return label, seconds, ir

    rows = []
    for count in (10_000, 100_000):
        rows.append(row(f"harness, {count:,}, 1 thread", "harness", count, " --test-threads 1"))
        rows.append(row(f"harness, {count:,}, all threads", "harness", count, ""))
    for framework, name in PEERS:
        for count in (10_000, 100_000):
            if f"{framework}_suite_{count}" in m:
                rows.append(row(f"{name}, {count:,}", framework, count, ""))
    _, gtest_s, gtest_ir = next(r for r in rows if r[0] == "GoogleTest, 10,000")
    heading(results, "per_test", f"Cost per test (console report to a pipe; time: median of {runs_of(data)} runs)")
    print("| suite | µs per test | vs GoogleTest | instructions per test | vs GoogleTest |")
    print("| --- | ---: | ---: | ---: | ---: |")
    for label, seconds, ir in rows:
        us = None if seconds is None else seconds * 1e6
        print(f"| {label} | {fmt(us, '.3f')} | {fmt(ratio(seconds, gtest_s), '.3f')} | "
              f"{fmt(ir, ',.0f')} | {fmt(ratio(ir, gtest_ir), '.3f')} |")
    print()
    print("Instructions count the threads together: under valgrind they run one at a time; ours are of "
          "`--test-threads 1`. The 100,000-test rows are compared with GoogleTest's 10,000.\n")

    one_s, one_ir = rows[0][1], rows[0][2]
    value = ratio(one_s, gtest_s)
    if value is not None:
        goals.set("one_thread_time", value, f"{value:.3f} ({one_s * 1e6:.3f} vs {gtest_s * 1e6:.3f} µs)")
    value = ratio(one_ir, gtest_ir)
    if value is not None:
        goals.set("one_thread_instructions", value, f"{value:.3f} ({one_ir:,.0f} vs {gtest_ir:,.0f})")

    # Whole runs of 10,000 tests, as a user waits for them.
    runs = [("harness, default threads", "harness_suite_10000"),
            ("harness, `--test-threads 1`", "harness_suite_10000 --test-threads 1")]
    runs += [(name, f"{framework}_suite_10000") for framework, name in PEERS if f"{framework}_suite_10000" in m]
    default, one, gtest = m["harness_suite_10000"], m["harness_suite_10000 --test-threads 1"], m["gtest_suite_10000"]
    print(f"Whole runs of 10,000 trivial tests (median of {runs_of(data)} runs, start-up included):\n")
    print("| run | median | default threads / this |")
    print("| --- | ---: | ---: |")
    for label, command in runs:
        print(f"| {label} | {m[command] * 1e3:.2f} ms | {default / m[command]:.3f} |")
    print()
    goals.set("threads_vs_one", default / one, f"{default / one:.2f}x ({default * 1e3:.2f} vs {one * 1e3:.2f} ms)")
    goals.set("threads_vs_gtest", default / gtest,
              f"{default / gtest:.3f} ({default * 1e3:.2f} vs {gtest * 1e3:.2f} ms)")


def isolate(results, goals):
    small, large = load(results, "isolate_small.json"), load(results, "isolate_large.json")
    if small is None or large is None:
        return
    m = hyperfine_medians(small, large)
    rows = []
    for count in (10, 10_000):
        plain = f"harness_suite_{count} --test-threads 1"
        rows.append((count, m[plain], m[f"{plain} --isolate"], per_test_cost(m, f"{plain} --isolate", plain, count)))
    spawn = per_test_cost(m, "spawn_runs 10000 empty_main_static", "spawn_runs 0 empty_main_static", 10_000)
    heading(results, "isolate", f"Cost of `--isolate` (median of {runs_of(small)} runs at 10 tests, "
                                f"{runs_of(large)} at 10,000; `--test-threads 1`, console report to a pipe)")
    print("| tests | without | with `--isolate` | per test | vs 10 tests | vs empty program |")
    print("| ---: | ---: | ---: | ---: | ---: | ---: |")
    for count, plain, isolated, cost in rows:
        print(f"| {count:,} | {plain * 1e3:,.2f} ms | {isolated * 1e3:,.1f} ms | {cost * 1e6:,.1f} µs | "
              f"{cost / rows[0][3]:.2f}x | {cost / spawn:.2f}x |")
    print(f"\nStarting and reaping `empty_main_static` (posix_spawn, output through a pipe, waitpid; "
          f"`spawn_runs 10000` less `spawn_runs 0`): {spawn * 1e6:.1f} µs a program.\n")
    flat = rows[1][3] / rows[0][3]
    goals.set("isolate_flat", flat, f"{flat:.2f}x ({rows[1][3] * 1e6:.0f} vs {rows[0][3] * 1e6:.0f} µs)")
    worst = max(rows[0][3], rows[1][3])
    goals.set("isolate_vs_spawn", worst / spawn, f"{worst / spawn:.2f}x ({worst * 1e6:.0f} vs {spawn * 1e6:.0f} µs)")


def parallel_overhead(results):
    """(wall, slowest test) seconds of each saved run of parallel_tests --format json."""
    directory = os.path.join(results, "parallel_runs")
    path = os.path.join(directory, "wall_seconds.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        walls = [float(line) for line in f if line.strip()]
    runs = []
    for k, wall in enumerate(walls, start=1):
        slowest = 0.0
        with open(os.path.join(directory, f"run_{k}.out"), encoding="utf-8") as f:
            for line in f:
                event = json.loads(line)
                if event.get("type") == "test" and "exec_time" in event:
                    slowest = max(slowest, event["exec_time"])
        runs.append((wall, slowest))
    return runs


def parallel(results, goals):
    data = load(results, "parallel.json")
    if data is None:
        return
    m = hyperfine_medians(data)
    one = m["parallel_tests --test-threads 1"]
    floor = m.get("parallel_floor")  # absent from older results
    heading(results, "parallel", f"15 tests of ~40 ms CPU each (median of {runs_of(data)} runs)")
    print("| run | median | speed-up over 1 thread | vs 15 plain threads |")
    print("| --- | ---: | ---: | ---: |")
    for command, seconds in m.items():
        versus = "-" if floor is None else f"{seconds / floor:.2f}x"
        print(f"| `{command}` | {seconds * 1e3:.1f} ms | {one / seconds:.1f}x | {versus} |")
    print()
    value = ratio(m["parallel_tests"], floor)
    if value is not None:
        goals.set("parallel_vs_threads", value,
                  f"{value:.2f}x ({m['parallel_tests'] * 1e3:.1f} vs {floor * 1e3:.1f} ms)")
    runs = parallel_overhead(results)
    if not runs:
        return
    over = sorted((wall - slowest) * 1e3 for wall, slowest in runs)
    slowest = sorted(s * 1e3 for _, s in runs)
    walls = sorted(w * 1e3 for w, _ in runs)
    print(f"Wall time of `parallel_tests --format json` against its slowest test's `exec_time`, "
          f"{len(runs)} runs:\n")
    print("| | min | median | max |")
    print("| --- | ---: | ---: | ---: |")
    for label, values in (("wall", walls), ("slowest test", slowest), ("wall − slowest", over)):
        print(f"| {label} | {values[0]:.1f} ms | {statistics.median(values):.1f} ms | {values[-1]:.1f} ms |")
    print()


def compile_rows(data):
    """Median CPU, main file's CPU and wall seconds of each suite."""
    rows = {}
    for suite, runs in data["suites"].items():
        rows[suite] = {
            "cpu": statistics.median(r["cpu"] for r in runs),
            "main_cpu": statistics.median(r["main_cpu"] for r in runs),
            "wall": statistics.median(r["wall"] for r in runs),
            "files": runs[0]["files"],
            "runs": len(runs),
        }
    return rows


def compile_time(results, goals):
    data = load(results, "compile.json")
    if data is None:
        return
    rows = compile_rows(data)
    ours = rows["harness_suite_10000"]
    runs = min(r["runs"] for r in rows.values())
    heading(results, "compile", f"Compile time of 10,000 trivial tests in {ours['files']} files "
                                f"(the build's own commands, `-O2 -g`; median of {runs} runs)")
    print(f"| framework | CPU seconds | of which main's file | wall, {data['jobs']} at once | CPU vs ours |")
    print("| --- | ---: | ---: | ---: | ---: |")
    for framework, name in FRAMEWORKS:
        r = rows.get(f"{framework}_suite_10000")
        if r is None:
            continue
        print(f"| {name} | {r['cpu']:.1f} s | {r['main_cpu']:.1f} s | {r['wall']:.1f} s | "
              f"{r['cpu'] / ours['cpu']:.2f}x |")
    print("\nCPU seconds: user + system time of every compile, summed; linking not counted. "
          "GoogleTest's main comes from gtest_main; doctest's and Catch2's file for main defines "
          "`DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN` or `CATCH_CONFIG_MAIN`, as their manuals have it.\n")
    set_vs_fastest_peer(goals, "compile_vs_fastest_peer", rows, "suite_10000", ours)
    equal = rows.get("harness_equal_10000")
    if equal is not None:
        heading(results, "compile", f"Compile time of 10,000 tests of one comparing assertion in "
                                          f"{equal['files']} files (median of {runs} runs)")
        print("| framework | assertion | CPU seconds | CPU vs ours |")
        print("| --- | --- | ---: | ---: |")
        for framework, name in FRAMEWORKS:
            r = rows.get(f"{framework}_equal_10000")
            if r is not None:
                print(f"| {name} | `{EQUAL_ASSERTIONS[framework]}` | {r['cpu']:.1f} s | {r['cpu'] / equal['cpu']:.2f}x |")
        print()
        set_vs_fastest_peer(goals, "compile_equal_vs_fastest_peer", rows, "equal_10000", equal)
    header = rows.get("harness_header")
    if header is not None:
        heading(results, "compile", f"Compile time of the header alone (median of {runs} runs)")
        print("| framework | CPU seconds | CPU vs doctest's |")
        print("| --- | ---: | ---: |")
        doctest = rows.get("doctest_header")
        for framework, name in FRAMEWORKS:
            r = rows.get(f"{framework}_header")
            if r is not None:
                versus = f"{r['cpu'] / doctest['cpu']:.1f}x" if doctest else "-"
                print(f"| {name} | {r['cpu']:.2f} s | {versus} |")
        print()
        if doctest is not None:
            value = header["cpu"] / doctest["cpu"]
            goals.set("header_vs_doctest", value,
                      f"{value:.1f}x ({header['cpu']:.2f} s vs doctest {doctest['cpu']:.2f} s)")


def set_vs_fastest_peer(goals, goal, rows, suite, ours):
    """Sets `goal` to our suite's compile CPU seconds against those of the
    fastest peer's suite of the same name (FRAMEWORK_`suite`)."""
    fastest, fastest_name = min((rows[f"{f}_{suite}"]["cpu"], name) for f, name in PEERS if f"{f}_{suite}" in rows)
    value = ours["cpu"] / fastest
    goals.set(goal, value, f"{value:.2f} ({ours['cpu']:.0f} s vs {fastest_name} {fastest:.0f} s)")


def assertions(results):
    data = load(results, "compile_assertions.json")
    runs_data = load(results, "assertions.json")
    if data is None or runs_data is None:
        return
    rows = compile_rows(data)
    m = hyperfine_medians(runs_data)
    heading(results, "assertions", "The cost of the assertions: 10,000 tests of four comparisons each "
                                   f"(EQ NE LT GE), in files of 1,000 (compile: median of "
                                   f"{min(r['runs'] for r in rows.values())} runs; run: median of "
                                   f"{runs_of(runs_data)})")
    print("| suite | compile, CPU seconds | vs GoogleTest | µs per test, 1 thread | all threads | vs GoogleTest |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    for kind, ours_label, theirs_label in (("compare", "`HARNESS_ASSERT_EQ`...", "`ASSERT_EQ`..."),
                                           ("check", "`HARNESS_CHECK_EQ`...", "`EXPECT_EQ`...")):
        ours, theirs = rows.get(f"harness_{kind}_10000"), rows.get(f"gtest_{kind}_10000")
        if ours is None or theirs is None:
            continue
        one = per_test_cost(m, f"harness_{kind}_10000 --test-threads 1", "harness_suite_0 --test-threads 1", 10_000)
        all_threads = per_test_cost(m, f"harness_{kind}_10000", "harness_suite_0", 10_000)
        gtest = per_test_cost(m, f"gtest_{kind}_10000", "gtest_suite_0", 10_000)
        print(f"| harness, {ours_label} | {ours['cpu']:.1f} s | {ours['cpu'] / theirs['cpu']:.2f} | "
              f"{one * 1e6:.3f} | {all_threads * 1e6:.3f} | {one / gtest:.3f} |")
        print(f"| GoogleTest, {theirs_label} | {theirs['cpu']:.1f} s | 1.00 | {gtest * 1e6:.3f} | - | 1.000 |")
    print("\nµs per test: the suite's median less that of the empty suite of the same framework, over 10,000.\n")


def note_preview(results, goals):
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
    kinds = sorted({n.split("/")[1] for n in medians if n.startswith("note_preview/")})
    heading(results, "note_preview", "note_preview (ns per call, median of 5 repetitions)")
    print("| body | 16 B | 200 B | 1 KiB | 1 MiB | 10 MB | 16 MiB | 10 MB / 200 B | 10 MB / 1 KiB | literal 200 B "
          "| literal / ours | allocations |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    flat = {}
    most = 0
    for kind in kinds:
        def t(size, impl="note_preview"):
            return medians.get(f"{impl}/{kind}/{size}")
        most_allocs = max(a for n, a in allocs.items() if n.startswith(f"note_preview/{kind}/"))
        most = max(most, most_allocs)
        # The bodies of white space alone get no flatness ratio: see WHITE_SPACE_ONLY.
        to_200 = to_1k = None
        if kind not in WHITE_SPACE_ONLY:
            to_200, to_1k = ratio(t(10_000_000), t(200)), ratio(t(10_000_000), t(1024))
            if to_1k is not None:
                flat[kind] = to_1k
        print(f"| {kind} | {t(16):.0f} | {t(200):.0f} | {fmt(t(1024), '.0f')} | {t(1 << 20):.0f} | "
              f"{t(10_000_000):.0f} | {t(16 << 20):.0f} | {fmt(to_200, '.2f')} | {fmt(to_1k, '.2f')} | "
              f"{t(200, 'literal'):.0f} | {t(200, 'literal') / t(200):.1f}x | {most_allocs:.0f} |")
    print("\nallocations: the most heap allocations per call of note_preview at any size.\n")
    if flat:
        worst = max(flat, key=flat.get)
        others = [v for k, v in flat.items() if k != worst]
        goals.set("note_preview_flat_1k", flat[worst], f"{flat[worst]:.2f} ({worst}" + (
            f"; the others {min(others):.2f} to {max(others):.2f})" if others else ")"))
    goals.set("allocations", most, f"{most:.0f}")

    size = 10_000_000
    ascii_space, unicode_space = medians.get(f"note_preview/ascii_space/{size}"), medians.get(
        f"note_preview/unicode_space/{size}")
    byte_loop, memchr = medians.get(f"byte_loop/ascii_space/{size}"), medians.get(f"memchr/ascii_space/{size}")
    if None in (ascii_space, unicode_space, byte_loop, memchr):
        return
    print("Bodies of white space alone, 10 MB, read to their end:\n")
    print("| reading | ms | vs note_preview, ASCII |")
    print("| --- | ---: | ---: |")
    mixed_space = medians.get(f"note_preview/mixed_space/{size}")  # absent from older results
    for label, ns in (("note_preview, ASCII white space", ascii_space),
                      ("note_preview, Unicode white space", unicode_space),
                      ("note_preview, Unicode and ASCII white space in turn", mixed_space),
                      ("a byte loop skipping ASCII white space", byte_loop), ("memchr over the ASCII body", memchr)):
        if ns is not None:
            print(f"| {label} | {ns / 1e6:.3f} | {ns / ascii_space:.2f}x |")
    print()
    goals.set("ascii_space_vs_byte_loop", ascii_space / byte_loop,
              f"{ascii_space / byte_loop:.2f} ({ascii_space / 1e6:.2f} vs {byte_loop / 1e6:.2f} ms)")
    goals.set("ascii_space_vs_memchr", ascii_space / memchr,
              f"{ascii_space / memchr:.2f}x ({ascii_space / 1e6:.2f} vs {memchr / 1e6:.2f} ms)")
    goals.set("unicode_space_vs_ascii", unicode_space / ascii_space,
              f"{unicode_space / ascii_space:.2f}x ({unicode_space / 1e6:.2f} vs {ascii_space / 1e6:.2f} ms)")


def goal_table(before, after):
    print("### Goals\n")
    print("| goal | before | after | met |")
    print("| --- | --- | --- | --- |")
    for key, goal, test in GOAL_ROWS:
        b, a = before.get(key), after.get(key)
        latest = a or b
        met = "-" if latest is None else ("yes" if test(latest["value"]) else "no")
        print(f"| {goal} | {b['text'] if b else '-'} | {a['text'] if a else '-'} | {met} |")
    print("\nmet: of the after figure, or of the before figure while there is none.\n")


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("--before")
    parser.add_argument("--record-before")
    args = parser.parse_args()
    results = args.results
    cpus = os.path.join(results, "cpus.txt")
    if os.path.exists(cpus):
        with open(cpus, encoding="utf-8") as f:
            print(f"CPUs available: {f.read().strip()}\n")
    goals = Goals()
    startup(results, goals)
    per_test(results, goals)
    isolate(results, goals)
    parallel(results, goals)
    compile_time(results, goals)
    assertions(results)
    note_preview(results, goals)
    with open(os.path.join(results, "goals.json"), "w", encoding="utf-8") as f:
        json.dump(goals.values, f, indent=1, ensure_ascii=False)
    if args.record_before:
        with open(args.record_before, "w", encoding="utf-8") as f:
            json.dump(goals.values, f, indent=1, ensure_ascii=False)
            f.write("\n")
        goal_table(goals.values, {})
    else:
        before = {}
        if args.before and os.path.exists(args.before):
            with open(args.before, encoding="utf-8") as f:
                before = json.load(f)
        goal_table(before, goals.values)
    return 0


if __name__ == "__main__":
    sys.exit(main())
