#!/usr/bin/env python3
"""Renders a terminal screen captured with `tmux capture-pane -e -p` (text
with SGR colour sequences) as a PNG of monospace text on a dark background,
drawn by ImageMagick: render.py SCREEN.ansi OUT.png (capture.sh runs it)."""
import re
import subprocess
import sys

COLOURS = {30: "#2e3436", 31: "#ef2929", 32: "#8ae234", 33: "#fce94f", 34: "#729fcf", 35: "#ad7fa8",
           36: "#34e2e2", 37: "#d3d7cf", 90: "#555753", 91: "#ef2929", 92: "#8ae234", 93: "#fce94f"}
DEFAULT = "#d3d7cf"
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def spans(line):
    """(colour, text) pieces of one captured line."""
    colour = DEFAULT
    at = 0
    for match in SGR.finditer(line):
        if match.start() > at:
            yield colour, line[at:match.start()]
        codes = [int(code) for code in match.group(1).split(";") if code] or [0]
        for code in codes:
            if code in (0, 39):
                colour = DEFAULT
            elif code in COLOURS:
                colour = COLOURS[code]
        at = match.end()
    if at < len(line):
        yield colour, line[at:]


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as captured:
        lines = captured.read().rstrip("\n").split("\n")
    width = max(80, *(len(SGR.sub("", line)) for line in lines))
    cell_w, cell_h, pad = 8.43, 17, 12
    command = ["convert", "-size", f"{int(width * cell_w + 2 * pad)}x{int(len(lines) * cell_h + 2 * pad)}",
               "xc:#1e1e1e", "-font", "DejaVu-Sans-Mono", "-pointsize", "14"]
    for row, line in enumerate(lines):
        column = 0
        y = pad + (row + 1) * cell_h - 4
        for colour, text in spans(line):
            # ImageMagick draws no leading spaces: the text starts where they end.
            shown = text.lstrip(" ")
            if shown.strip():
                x = pad + (column + len(text) - len(shown)) * cell_w
                command += ["-fill", colour, "-annotate", f"+{x:.0f}+{y}", shown]
            column += len(text)
    command.append(target)
    subprocess.run(command, check=True)


if __name__ == "__main__":
    main()
