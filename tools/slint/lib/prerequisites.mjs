// Checks for what the layout checks need at run time: the npm packages, the
// native Slint module (which links against libinput), and for rendering an X
// server with software OpenGL plus the capture tools.
//
// A missing prerequisite skips the check (exit code SKIP_CODE, which CTest
// reports as skipped) unless CI is set: there it is an error, so CI cannot
// turn green by skipping.

import { execFileSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const SKIP_CODE = 77;

export const toolsDir = dirname(dirname(fileURLToPath(import.meta.url)));

export function unavailable(reason, install) {
    const lines = [reason, `  install with: ${install}`];
    if (process.env.CI) {
        console.error(`FAIL: ${lines.join("\n")}\n  (CI is set: a missing prerequisite fails instead of skipping)`);
        process.exit(1);
    }
    console.log(`SKIP: ${lines.join("\n")}`);
    process.exit(SKIP_CODE);
}

const npmInstall = `npm ci --ignore-scripts --prefix ${toolsDir}`;

// Imports slint-ui, turning the usual ways that fails into a skip.
export async function loadSlint() {
    if (!existsSync(join(toolsDir, "node_modules", "slint-ui", "package.json"))) {
        unavailable(`the npm packages are not installed (no ${join(toolsDir, "node_modules", "slint-ui")})`, npmInstall);
    }
    try {
        const slint = await import("slint-ui");
        const { createRequire } = await import("node:module");
        const napi = createRequire(join(toolsDir, "package.json"))("slint-ui/rust-module.cjs");
        return { slint, napi };
    } catch (error) {
        const message = String(error?.message ?? error);
        if (/libinput/.test(message)) {
            unavailable(`the native Slint module cannot load libinput: ${message.split("\n")[0]}`, "apt-get install -y libinput10");
        }
        if (/Cannot find (module|native binding)|slint-ui-binary/i.test(message)) {
            unavailable(`the prebuilt Slint module for this platform is missing: ${message.split("\n")[0]}`, npmInstall);
        }
        throw error;
    }
}

function onPath(program) {
    return (process.env.PATH ?? "").split(":").some((dir) => dir && existsSync(join(dir, program)));
}

function isImageMagick() {
    try {
        return /ImageMagick/.test(execFileSync("convert", ["-version"], { encoding: "utf8" }));
    } catch {
        return false;
    }
}

function hasSoftwareGl() {
    return ["/usr/lib", "/usr/lib64"].some((lib) => {
        if (!existsSync(lib)) return false;
        const candidates = [join(lib, "dri"), ...readdirSync(lib).map((entry) => join(lib, entry, "dri"))];
        return candidates.some((dir) => existsSync(join(dir, "swrast_dri.so")));
    });
}

// Everything rendering needs besides slint-ui itself.
export function requireRenderingTools() {
    const install = "apt-get install -y xvfb libgl1-mesa-dri x11-apps imagemagick";
    if (!onPath("Xvfb")) unavailable("Xvfb is not installed", install);
    if (!hasSoftwareGl()) unavailable("Mesa's software OpenGL driver (swrast_dri.so) is not installed", install);
    if (!onPath("xwd")) unavailable("xwd is not installed", install);
    if (!isImageMagick()) unavailable("ImageMagick's convert is not installed", install);
}
