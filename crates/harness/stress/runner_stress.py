#!/usr/bin/env python3
"""Runs the generated stress fixture and checks its JSON report.

Every selected test must be reported exactly once with the outcome its name
announces (see generate_fixture.py), a test that runs must start before it
finishes, and the closing counts must add up. Each mode is one ctest test:
    runner_stress.py FIXTURE COUNT threads N
    runner_stress.py FIXTURE COUNT shuffle
    runner_stress.py FIXTURE COUNT ignored
    runner_stress.py FIXTURE COUNT isolated
"""
import json
import resource
import subprocess
import sys

KIND_OUTCOMES = {
    "passes": "ok", "passes_too": "ok", "passes_again": "ok", "passes_once_more": "ok",
    "passes_last": "ok", "fails": "failed", "throws_exception": "failed", "throws_int": "failed",
    "ignored": "ignored", "must_fail": "ok",
}
MESSAGES = {
    "fails": "assertion `left == right` failed: 1 + 1 == 3\n  left: 2\n right: 3",
    "throws_exception": "test threw std::runtime_error: stress boom",
    "throws_int": "test threw int",
    "ignored": "stress ignored",
}


class Mismatch(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise Mismatch(what)


def kind_of(name):
    return name.split("_", 2)[2]


def run(fixture, *args, preexec_fn=None):
    result = subprocess.run([fixture, "--format", "json", "--color", "never", *args],
                            capture_output=True, timeout=120, preexec_fn=preexec_fn)  # ends a hang
    expect(result.stderr == b"", f"{args}: unexpected standard error: {result.stderr[:500]!r}")
    events = [json.loads(line) for line in result.stdout.decode("utf-8").splitlines()]
    return result.returncode, events


def check_report(code, events, expected, label):
    """`expected` maps each selected name to its outcome. Returns the order tests started in."""
    expect(len(events) >= 2, f"{label}: report too short")
    first, last = events[0], events[-1]
    expect(first.get("type") == "suite" and first.get("event") == "started", f"{label}: no suite start")
    expect(first["test_count"] == len(expected), f"{label}: test_count {first['test_count']}")
    expect(last.get("type") == "suite" and last["event"] in ("ok", "failed"), f"{label}: no suite end")

    started, finished, start_order = set(), {}, []
    for event in events[1:-1]:
        expect(event.get("type") == "test", f"{label}: stray event {event}")
        name = event["name"]
        expect(name in expected, f"{label}: {name} reported but not selected")
        if event["event"] == "started":
            expect(name not in started, f"{label}: {name} started twice")
            expect(name not in finished, f"{label}: {name} started after it finished")
            started.add(name)
            start_order.append(name)
            continue
        expect(name not in finished, f"{label}: {name} finished twice")
        finished[name] = event["event"]
        expect(event["event"] == expected[name], f"{label}: {name} was {event['event']}, not {expected[name]}")
        # Every test starts before its result, an ignored one too, as libtest has it.
        expect(name in started, f"{label}: {name} start event wrong")
        want_message = MESSAGES.get(kind_of(name)) if event["event"] != "ok" else None
        expect(event.get("message") == want_message, f"{label}: {name} message {event.get('message')!r}")
        if event["event"] == "failed":
            expect(event["file"].endswith(".cpp") and event["line"] > 0, f"{label}: {name} has no location")

    missing = expected.keys() - finished.keys()
    expect(not missing, f"{label}: {len(missing)} tests never reported, e.g. {sorted(missing)[:3]}")
    tally = {outcome: sum(1 for o in finished.values() if o == outcome) for outcome in ("ok", "failed", "ignored")}
    expect((last["passed"], last["failed"], last["ignored"]) == (tally["ok"], tally["failed"], tally["ignored"]),
           f"{label}: closing counts {last} differ from the events {tally}")
    expect(last["event"] == ("failed" if tally["failed"] else "ok"), f"{label}: suite verdict {last['event']}")
    expect(code == (1 if tally["failed"] else 0), f"{label}: exit status {code}")
    # The order the tests that ran started in.
    return [name for name in start_order if finished.get(name) != "ignored"], last


def main():
    fixture, count, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    names = [f"stress_{i:05d}_{kind}" for i, kind in
             ((i, list(KIND_OUTCOMES)[i % len(KIND_OUTCOMES)]) for i in range(count))]
    everything = {name: KIND_OUTCOMES[kind_of(name)] for name in names}

    if mode == "threads":
        threads = sys.argv[4]
        order, last = check_report(*run(fixture, "--test-threads", threads), everything, f"{threads} threads")
        expect(last["filtered_out"] == 0, "filtered_out is not 0")
        if threads == "1":
            expect(order == [n for n in names if everything[n] != "ignored"], "one thread ran out of name order")
    elif mode == "shuffle":
        code, events = run(fixture, "--shuffle", "--test-threads", "8")
        check_report(code, events, everything, "shuffled")
        seed = events[0].get("shuffle_seed")
        expect(isinstance(seed, int), "a shuffled run does not report its seed")
        # The seed repeats the order: one thread starts tests in plan order.
        replays = [check_report(*run(fixture, "--shuffle-seed", str(seed), "--test-threads", "1"), everything,
                                f"seed {seed}, run {i}")[0] for i in (1, 2)]
        expect(replays[0] == replays[1], f"seed {seed} gave two different orders")
        in_name_order = [n for n in names if everything[n] != "ignored"]
        expect(sorted(replays[0]) == in_name_order, "the shuffled run lost or added tests")
        expect(replays[0] != in_name_order, f"seed {seed} left {count} tests in name order")
    elif mode == "ignored":
        only_ignored = {n: "ok" for n in names if kind_of(n) == "ignored"}
        _, last = check_report(*run(fixture, "--ignored", "--test-threads", "4"), only_ignored, "--ignored")
        expect(last["filtered_out"] == count - len(only_ignored), f"filtered_out {last['filtered_out']}")
    elif mode == "isolated":
        # Far more children asked for than descriptors allow: a test waits for
        # a free slot instead of failing for want of a pipe.
        def few_descriptors():
            hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
            resource.setrlimit(resource.RLIMIT_NOFILE, (48, hard))
        first_hundred = {n: o for n, o in everything.items() if n < "stress_00100"}
        check_report(*run(fixture, "--isolate", "--test-threads", "4294967295", "stress_000",
                          preexec_fn=few_descriptors), first_hundred, "isolated, 48 descriptors")
    else:
        raise SystemExit(f"unknown mode {mode}")


if __name__ == "__main__":
    try:
        main()
    except Mismatch as mismatch:
        print(f"FAIL: {mismatch}", file=sys.stderr)
        sys.exit(1)
