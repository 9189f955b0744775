#!/usr/bin/env node
// Renders a dashboard layout under Xvfb and checks from the captured pixels
// that its cards, found by their background colour, stand in three columns
// of equal width that span the window, filled row by row in card order:
// seven cards make rows of 3, 3 and 1. The cards are added one at a time so
// each new card can be located, then the window is widened and the grid
// checked again.
//
// Each fixture in fixtures/ is a layout that must be rejected for the reason
// listed below, which shows that the check catches those layouts.
//
// usage: node check-three-columns.mjs <dashboard.slint>
// Exit codes: 0 ok, 1 failed, 77 prerequisites missing (an error when CI is set).

import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { checkFillOrder, checkGrid, findBlobs, parseHexColor } from "./lib/grid.mjs";
import { loadSlint, requireRenderingTools, toolsDir } from "./lib/prerequisites.mjs";
import { renderJob, startXvfb } from "./lib/render.mjs";

const CARD_COLOR = "#ff00ff";
const WIDER = { width: 1200, height: 720 };
const CARDS = [
    ["Inbox", "Three new notes since yesterday, one of them flagged for follow-up", "Ready"],
    ["Groceries", "", "MissingNote"],
    ["Trip to Lisbon", "Flights booked; hotel still to confirm before the end of the month", "Ready"],
    ["Reading list", "", "MissingNote"],
    ["Garden", "Plant the tulip bulbs before the first frost", "Ready"],
    ["Budget 2027", "Draft numbers from the spreadsheet, to be checked", "MissingPartialData"],
    ["Ideas", "A short one", "Ready"],
].map(([title, preview, state]) => ({ title, preview, state }));

const FIXTURES = [
    { file: "two_columns.slint", because: "found 2 column(s)" },
    { file: "one_column.slint", because: "found 1 column(s)" },
    { file: "fixed_width.slint", because: "the grid does not span the window" },
    { file: "right_to_left.slint", because: "not the leftmost" },
    { file: "newest_first.slint", because: "changed when card" },
];

// Renders `layout` and returns the problems found, [] when it is a proper grid.
async function problemsOf(display, layout) {
    const steps = [{ cards: [] }, ...CARDS.map((_, i) => ({ cards: CARDS.slice(0, i + 1) })), { size: WIDER }];
    const rendered = await renderJob(display, {
        layout,
        component: "Dashboard",
        properties: { card_background: CARD_COLOR },
        steps,
    });
    const color = parseHexColor(CARD_COLOR);
    const blobsOf = (step) => findBlobs(step.image, color);

    const problems = [];
    const full = rendered[CARDS.length];
    const atFirstSize = checkGrid(blobsOf(full), { pictureWidth: full.image.width, count: CARDS.length });
    problems.push(...atFirstSize.problems.map((p) => `${full.image.width}px wide: ${p}`));
    describe(`${full.image.width}x${full.image.height}`, atFirstSize.cells);

    if (atFirstSize.problems.length === 0) {
        const partial = rendered.slice(1, CARDS.length + 1).map((step) => ({ image: step.image, blobs: blobsOf(step) }));
        problems.push(...checkFillOrder(partial, atFirstSize.cells));
    }

    const wider = rendered[CARDS.length + 1];
    if (wider.image.width !== WIDER.width) {
        problems.push(`the window did not resize to ${WIDER.width}px (it is ${wider.image.width}px wide)`);
    } else {
        const atWider = checkGrid(blobsOf(wider), { pictureWidth: wider.image.width, count: CARDS.length });
        problems.push(...atWider.problems.map((p) => `${wider.image.width}px wide: ${p}`));
        describe(`${wider.image.width}x${wider.image.height}`, atWider.cells);
    }
    return problems;
}

function describe(size, cells) {
    const rows = [...new Set(cells.map((cell) => cell.row))].map((row) => cells.filter((cell) => cell.row === row));
    const text = rows.map((row) => row.map((c) => `${c.width}x${c.height}@${c.x0},${c.y0}`).join(" ")).join(" | ");
    console.log(`  ${size}: ${text || "no cards"}`);
}

const [layoutArg] = process.argv.slice(2);
if (!layoutArg) {
    console.error("usage: node check-three-columns.mjs <dashboard.slint>");
    process.exit(2);
}
const layout = resolve(layoutArg);
if (!existsSync(layout)) {
    console.error(`FAIL: ${layout} does not exist`);
    process.exit(1);
}

await loadSlint();
requireRenderingTools();

const server = await startXvfb({ width: 1280, height: 800 });
const failures = [];
try {
    console.log(`${layout}:`);
    const problems = await problemsOf(server.display, layout);
    for (const problem of problems) console.log(`  problem: ${problem}`);
    if (problems.length > 0) failures.push(`${layout} is not a three-column grid`);
    else console.log("  ok: three equal columns, rows of 3, 3, 1 in card order");

    for (const fixture of FIXTURES) {
        const path = join(toolsDir, "fixtures", fixture.file);
        console.log(`fixtures/${fixture.file} (must be rejected: ${fixture.because}):`);
        const found = await problemsOf(server.display, path);
        for (const problem of found) console.log(`  problem: ${problem}`);
        if (found.length === 0) failures.push(`fixtures/${fixture.file} was accepted`);
        else if (!found.some((p) => p.includes(fixture.because))) failures.push(`fixtures/${fixture.file} was rejected, but not because ${fixture.because}`);
        else console.log("  ok: rejected");
    }
} finally {
    await server.stop();
}

if (failures.length > 0) {
    for (const failure of failures) console.log(`FAIL: ${failure}`);
    process.exit(1);
}
console.log("ok: the dashboard is a three-column grid and every fixture was rejected");
