// Renders a Slint layout in a private Xvfb server and returns what the window
// showed after each step of a render job (see render-window.mjs).

import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import os, { tmpdir } from "node:os";
import { join } from "node:path";
import { toolsDir } from "./prerequisites.mjs";

// Starts Xvfb on a free display; the server picks the display number itself
// and reports it on fd 3. The server is stopped when this process exits,
// however it exits.
export function startXvfb({ width = 1280, height = 800 } = {}) {
    return new Promise((resolve, reject) => {
        const server = spawn(
            "Xvfb",
            ["-displayfd", "3", "-br", "-nolisten", "tcp", "-noreset", "-screen", "0", `${width}x${height}x24`],
            { stdio: ["ignore", "ignore", "pipe", "pipe"] },
        );
        const stopOnExit = () => server.kill("SIGTERM");
        process.once("exit", stopOnExit);
        for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
            process.once(signal, () => process.exit(128 + os.constants.signals[signal]));
        }
        server.once("exit", () => process.off("exit", stopOnExit));
        let stderr = "";
        let reported = "";
        server.stderr.on("data", (chunk) => { stderr += chunk; });
        server.stdio[3].on("data", (chunk) => {
            reported += chunk;
            if (!reported.includes("\n")) return;
            const display = `:${reported.trim()}`;
            resolve({
                display,
                stop: () => new Promise((done) => {
                    if (server.exitCode !== null) return done();
                    server.once("exit", () => done());
                    server.kill("SIGTERM");
                }),
            });
        });
        server.on("error", reject);
        server.on("exit", (code) => {
            if (!reported.includes("\n")) reject(new Error(`Xvfb exited with ${code} before it was ready:\n${stderr}`));
        });
    });
}

// Parses a binary PPM (P6, maxval 255) into { width, height, data } with data
// holding 3 bytes per pixel.
export function parsePpm(buffer) {
    const header = [];
    let pos = 0;
    while (header.length < 4) {
        while (pos < buffer.length && /\s/.test(String.fromCharCode(buffer[pos]))) pos++;
        if (buffer[pos] === 0x23) { // comment up to the end of the line
            while (pos < buffer.length && buffer[pos] !== 0x0a) pos++;
            continue;
        }
        const start = pos;
        while (pos < buffer.length && !/\s/.test(String.fromCharCode(buffer[pos]))) pos++;
        header.push(buffer.toString("latin1", start, pos));
    }
    pos++; // the single whitespace byte that ends the header
    const [magic, width, height, maxval] = [header[0], Number(header[1]), Number(header[2]), Number(header[3])];
    if (magic !== "P6" || maxval !== 255) throw new Error(`unsupported PPM (${magic}, maxval ${maxval})`);
    const data = buffer.subarray(pos, pos + width * height * 3);
    if (data.length !== width * height * 3) throw new Error("truncated PPM");
    return { width, height, data };
}

// Runs one render job against the given display. Returns the job's steps with
// the captured image of each.
export async function renderJob(display, job) {
    const outDir = mkdtempSync(join(tmpdir(), "slint-render-"));
    try {
        const child = spawn(process.execPath, [join(toolsDir, "lib", "render-window.mjs")], {
            cwd: toolsDir,
            env: { ...process.env, DISPLAY: display, SLINT_SCALE_FACTOR: "1" },
            stdio: ["pipe", "pipe", "pipe"],
        });
        let stdout = "";
        let stderr = "";
        child.stdout.on("data", (chunk) => { stdout += chunk; });
        child.stderr.on("data", (chunk) => { stderr += chunk; });
        child.stdin.end(JSON.stringify({ ...job, outDir }));
        const code = await new Promise((resolve, reject) => {
            child.on("error", reject);
            child.on("exit", (exitCode, signal) => resolve(exitCode ?? signal));
        });
        if (code !== 0) {
            throw new Error(`rendering ${job.layout} failed (${code}):\n${stderr.trim()}`);
        }
        const steps = JSON.parse(stdout);
        return steps.map((step) => ({ ...step, image: parsePpm(readFileSync(step.file)) }));
    } finally {
        rmSync(outDir, { recursive: true, force: true });
    }
}
