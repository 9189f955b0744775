"""Merges hyperfine JSON exports of the same commands, taken in rounds, into one.

  python3 bench/merge_rounds.py OUT.json ROUND.json...

Each command's times are those of every round, and its median, mean, min and
max are of them all: programs that took turns measure the same machine, where
one run after another would measure the machine as it drifted.
"""
import json
import statistics
import sys


def main(out, rounds):
    merged = None
    for path in rounds:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        if merged is None:
            merged = data
            continue
        for into, result in zip(merged["results"], data["results"]):
            if into["command"] != result["command"]:
                sys.exit(f"{path}: '{result['command']}' where '{into['command']}' was expected")
            into["times"] += result["times"]
            into.setdefault("rounds_user", [into["user"]]).append(result["user"])
            into.setdefault("rounds_system", [into["system"]]).append(result["system"])
    for result in merged["results"]:
        times = result["times"]
        result["median"] = statistics.median(times)
        result["mean"] = statistics.fmean(times)
        result["min"] = min(times)
        result["max"] = max(times)
        result["user"] = statistics.fmean(result.pop("rounds_user", [result["user"]]))
        result["system"] = statistics.fmean(result.pop("rounds_system", [result["system"]]))
    with open(out, "w", encoding="utf-8") as f:
        json.dump(merged, f, indent=2)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
