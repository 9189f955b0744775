"""Merges hyperfine JSON exports of the same commands, taken in rounds, into one.

  python3 bench/merge_rounds.py OUT.json ROUND.json...

Each command's times are those of every round, and its median, mean, min and
max are of them all: programs that took turns measure the same machine, where
one run after another would measure the machine as it drifted.
"""
import json
import statistics
import sys


def main(out, paths):
    rounds = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            rounds.append(json.load(f))
    merged = rounds[0]
    for k, result in enumerate(merged["results"]):
        same = [r["results"][k] for r in rounds]
        for path, other in zip(paths, same):
            if other["command"] != result["command"]:
                sys.exit(f"{path}: '{other['command']}' where '{result['command']}' was expected")
        times = [t for other in same for t in other["times"]]
        result.update(times=times, median=statistics.median(times), mean=statistics.fmean(times), min=min(times),
                      max=max(times), user=statistics.fmean(o["user"] for o in same),
                      system=statistics.fmean(o["system"] for o in same))
    with open(out, "w", encoding="utf-8") as f:
        json.dump(merged, f, indent=2)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
