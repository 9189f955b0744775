#!/usr/bin/env python3
"""Prints the compiler command that the build uses for one source file, taken
from compile_commands.json, with the object written to /dev/null so that timing
it leaves the build tree alone.
    compile_command.py BUILD_DIR FILE_NAME"""
import json
import os
import shlex
import sys


def main() -> int:
    build, name = sys.argv[1], sys.argv[2]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        if os.path.basename(entry["file"]) == name:
            args = shlex.split(entry["command"])
            args[args.index("-o") + 1] = os.devnull
            print(shlex.join(args))
            return 0
    print(f"{name}: not in {build}/compile_commands.json", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
