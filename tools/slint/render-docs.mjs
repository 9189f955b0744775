#!/usr/bin/env node
// Renders the dashboard with sample cards to docs/dashboard.png.
//
// usage: node render-docs.mjs [output.png]   (or: tools/slint/render-docs.sh)

import { spawnSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { loadSlint, requireRenderingTools, toolsDir } from "./lib/prerequisites.mjs";
import { renderJob, startXvfb } from "./lib/render.mjs";

const repoRoot = resolve(toolsDir, "..", "..");
const output = resolve(process.argv[2] ?? join(repoRoot, "docs", "dashboard.png"));

const SAMPLE_CARDS = [
    ["Weekly planning", "Review the open pull requests, then draft the release notes for 0.2", "Ready"],
    ["Groceries", "Missing", "MissingNote"],
    ["Trip to Lisbon", "Flights booked for the 14th; the hotel still has to confirm the late check-in", "Ready"],
    ["Reading list", "Missing", "MissingNote"],
    ["Garden", "Plant the tulip bulbs before the first frost and cover the roses", "Ready"],
    ["Budget 2027", "Draft numbers from the spreadsheet, to be checked against the bank statements", "MissingPartialData"],
    ["Photo album", "Scans of the 1998 summer holidays", "MissingImage"],
    ["Ideas", "A dark theme for the dashboard", "Ready"],
].map(([title, preview, state]) => ({ title, preview, state }));

await loadSlint();
requireRenderingTools();

const server = await startXvfb({ width: 1280, height: 800 });
try {
    const [{ image }] = await renderJob(server.display, {
        layout: join(repoRoot, "crates", "app", "ui", "dashboard.slint"),
        component: "Dashboard",
        steps: [{ cards: SAMPLE_CARDS }],
    });
    const ppm = Buffer.concat([Buffer.from(`P6\n${image.width} ${image.height}\n255\n`, "latin1"), image.data]);
    mkdirSync(dirname(output), { recursive: true });
    const converted = spawnSync("convert", ["ppm:-", "-strip", `png:${output}`], { input: ppm });
    if (converted.status !== 0) throw new Error(`convert failed: ${converted.stderr}`);
    console.log(`wrote ${output} (${image.width}x${image.height})`);
} finally {
    await server.stop();
}
