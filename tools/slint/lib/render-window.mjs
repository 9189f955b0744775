// Child process of render.mjs: shows one Slint window on $DISPLAY and captures
// it after each step of the job read from stdin.
//
// Job: { layout, component, properties, steps, outDir }. The first step's
// cards are set before the window is shown; every later step changes the
// cards and/or the window size. After each step the window is captured (xwd
// of the root window, cropped to the window by ImageMagick) until two
// captures in a row agree, the picture is complete and, after the first
// step, differs from the previous step's. Prints a JSON list of
// { file, settled, width, height } on stdout.
//
// Complete means the bottom right pixel is not the black of the empty
// screen: the first frame after show() can be drawn at the size the window
// was created with rather than its laid out size, and a window that has
// just grown is black where it has not been drawn yet. Each capture is
// preceded by a redraw request, which brings such a frame up to date. So
// the layouts rendered here must not be black in that corner.

import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { loadSlint } from "./prerequisites.mjs";
import { parsePpm } from "./render.mjs";

const MAX_CAPTURES_PER_STEP = 100;

function run(command, args, input) {
    return new Promise((resolve, reject) => {
        const child = spawn(command, args, { stdio: ["pipe", "pipe", "pipe"] });
        const out = [];
        let err = "";
        child.stdout.on("data", (chunk) => out.push(chunk));
        child.stderr.on("data", (chunk) => { err += chunk; });
        child.on("error", reject);
        child.on("exit", (code) => {
            if (code === 0) resolve(Buffer.concat(out));
            else reject(new Error(`${command} exited with ${code}: ${err.trim()}`));
        });
        child.stdin.end(input);
    });
}

// The screen as xwd dumps it, or null while the window has no size yet.
async function dumpScreen(window) {
    const { width, height } = window.physicalSize;
    if (width === 0 || height === 0) return null;
    return run("xwd", ["-silent", "-root"]);
}

// The window's part of a screen dump, as a binary PPM.
function cropToWindow(window, dump) {
    const { x, y } = window.physicalPosition;
    const { width, height } = window.physicalSize;
    return run("convert", ["xwd:-", "-crop", `${width}x${height}+${x}+${y}`, "+repage", "ppm:-"], dump);
}

function isComplete(picture) {
    const { data } = parsePpm(picture);
    return data.length > 0 && data.subarray(data.length - 3).some((byte) => byte !== 0);
}

async function captureSettled(window, isNew) {
    let lastDump = null;
    let picture = null;
    for (let attempt = 0; attempt < MAX_CAPTURES_PER_STEP; attempt++) {
        window.requestRedraw();
        await sleep(30);
        const dump = await dumpScreen(window);
        if (!dump) continue;
        if (lastDump && dump.equals(lastDump)) {
            picture = await cropToWindow(window, dump);
            if (isComplete(picture) && isNew(picture)) return { picture, settled: true };
        }
        lastDump = dump;
    }
    if (!lastDump) throw new Error("the window never got a size");
    return { picture: picture ?? await cropToWindow(window, lastDump), settled: false };
}

function applyStep(instance, step) {
    if (step.cards) instance.cards = step.cards;
    if (step.size) instance.window.physicalSize = step.size;
}

async function main() {
    const job = JSON.parse(await new Promise((resolve) => {
        let text = "";
        process.stdin.on("data", (chunk) => { text += chunk; });
        process.stdin.on("end", () => resolve(text));
    }));
    const { slint } = await loadSlint();
    const ui = slint.loadFile(job.layout, { quiet: true });
    const instance = new ui[job.component]();
    Object.assign(instance, job.properties ?? {});

    const results = [];
    if (job.steps[0].size) throw new Error("the window size can only change in later steps");
    applyStep(instance, job.steps[0]);
    instance.show();
    await slint.runEventLoop(async () => {
        try {
            let previous = null;
            for (const [index, step] of job.steps.entries()) {
                if (index > 0) applyStep(instance, step);
                const isNew = previous ? (picture) => !picture.equals(previous) : () => true;
                const { picture, settled } = await captureSettled(instance.window, isNew);
                const file = join(job.outDir, `step-${index}.ppm`);
                writeFileSync(file, picture);
                results.push({ file, settled, width: instance.window.physicalSize.width, height: instance.window.physicalSize.height });
                previous = picture;
            }
            process.stdout.write(JSON.stringify(results));
        } catch (error) {
            console.error(error?.stack ?? String(error));
            process.exitCode = 1;
        } finally {
            slint.quitEventLoop();
        }
    });
    instance.hide();
}

await main();
