#!/usr/bin/env python3
"""Draws note_preview's time per call against body size, one line per kind of
body, from Google Benchmark's JSON output, as an SVG with logarithmic axes.
The literal implementation's lines are dashed.
    plot_note_preview.py RESULTS.json OUT.svg"""
import json
import math
import sys

WIDTH, HEIGHT = 760, 480
LEFT, RIGHT, TOP, BOTTOM = 70, 170, 40, 50
COLOURS = {
    "prose": "#1f77b4",
    "cjk": "#d62728",
    "emoji": "#2ca02c",
    "white_space": "#9467bd",
    "ill_formed": "#ff7f0e",
}


def series(data):
    """{(implementation, kind): [(bytes, ns), ...]} from the median aggregates."""
    lines = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        implementation, kind, size = b["run_name"].split("/")
        lines.setdefault((implementation, kind), []).append((int(size), b["real_time"]))
    for points in lines.values():
        points.sort()
    return lines


def size_label(n):
    for unit, scale in (("MiB", 1 << 20), ("KiB", 1 << 10)):
        if n >= scale and n % scale == 0:
            return f"{n // scale} {unit}"
    return f"{n} B"


def main() -> int:
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = series(json.load(f))
    sizes = [s for points in lines.values() for s, _ in points]
    times = [t for points in lines.values() for _, t in points]
    x_low, x_high = math.log10(min(sizes)), math.log10(max(sizes))
    y_low, y_high = math.floor(math.log10(min(times))), math.ceil(math.log10(max(times)))

    def x(size):
        return LEFT + (math.log10(size) - x_low) / (x_high - x_low) * (WIDTH - LEFT - RIGHT)

    def y(ns):
        return HEIGHT - BOTTOM - (math.log10(ns) - y_low) / (y_high - y_low) * (HEIGHT - TOP - BOTTOM)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
           f'font-family="sans-serif" font-size="12">',
           f'<rect width="{WIDTH}" height="{HEIGHT}" fill="white"/>',
           f'<text x="{WIDTH / 2 - 60}" y="22" font-size="15">note_preview: time per call vs body size</text>']
    # Axes, with a grid line per power of ten of time and per fourfold size.
    for p in range(y_low, y_high + 1):
        out.append(f'<line x1="{LEFT}" y1="{y(10 ** p):.1f}" x2="{WIDTH - RIGHT}" y2="{y(10 ** p):.1f}" stroke="#ddd"/>')
        label = f"{10 ** p:g} ns" if p < 3 else (f"{10 ** (p - 3):g} µs" if p < 6 else f"{10 ** (p - 6):g} ms")
        out.append(f'<text x="{LEFT - 6}" y="{y(10 ** p) + 4:.1f}" text-anchor="end">{label}</text>')
    size = 16
    while size <= max(sizes):
        out.append(f'<line x1="{x(size):.1f}" y1="{TOP}" x2="{x(size):.1f}" y2="{HEIGHT - BOTTOM}" stroke="#eee"/>')
        out.append(f'<text x="{x(size):.1f}" y="{HEIGHT - BOTTOM + 16}" text-anchor="middle">{size_label(size)}</text>')
        size *= 16
    out.append(f'<text x="{(LEFT + WIDTH - RIGHT) / 2}" y="{HEIGHT - 12}" text-anchor="middle">body size (log)</text>')
    out.append(f'<rect x="{LEFT}" y="{TOP}" width="{WIDTH - LEFT - RIGHT}" height="{HEIGHT - TOP - BOTTOM}" '
               f'fill="none" stroke="black"/>')
    # The lines and the legend.
    legend_y = TOP + 10
    for (implementation, kind), points in sorted(lines.items()):
        colour = COLOURS.get(kind, "black")
        dash = ' stroke-dasharray="5,4"' if implementation != "note_preview" else ""
        path = " ".join(f"{x(s):.1f},{y(t):.1f}" for s, t in points)
        out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"{dash}/>')
        for s, t in points:
            out.append(f'<circle cx="{x(s):.1f}" cy="{y(t):.1f}" r="2.5" fill="{colour}"/>')
        lx = WIDTH - RIGHT + 12
        out.append(f'<line x1="{lx}" y1="{legend_y}" x2="{lx + 24}" y2="{legend_y}" stroke="{colour}" '
                   f'stroke-width="2"{dash}/>')
        out.append(f'<text x="{lx + 30}" y="{legend_y + 4}">{"ours" if not dash else "literal"} {kind}</text>')
        legend_y += 18
    out.append("</svg>")
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
