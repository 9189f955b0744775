// Checks for what the layout checks need at run time: the npm packages, the
// native Slint module (which links against libinput), and for rendering an X
// server with software OpenGL plus the capture tools.
//
// A missing prerequisite skips the check (exit code SKIP_CODE, which CTest
// reports as skipped) unless CI is set: there it is an error, so CI cannot
// turn green by skipping.

import { execFileSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const SKIP_CODE = 77;

export const toolsDir = dirname(dirname(fileURLToPath(import.meta.url)));

export function unavailable(reason, install) {
    const lines = [reason, `  install with: ${install}`, `  (or everything the checks need: sh ${join(toolsDir, "install-deps.sh")})`];
    if (process.env.CI) {
        console.error(`FAIL: ${lines.join("\n")}\n  (CI is set: a missing prerequisite fails instead of skipping)`);
        process.exit(1);
    }
    console.log(`SKIP: ${lines.join("\n")}`);
    process.exit(SKIP_CODE);
}

const npmInstall = `npm ci --ignore-scripts --prefix ${toolsDir}`;

function causes(error) {
    const messages = [];
    for (let e = error; e; e = e.cause) messages.push(String(e.message ?? e).split("\n")[0]);
    return messages;
}

// Imports slint-ui, turning the usual ways that fails into a skip.
export async function loadSlint() {
    const packages = join(toolsDir, "node_modules");
    if (!existsSync(join(packages, "slint-ui", "package.json"))) {
        unavailable(`the npm packages are not installed (no ${join(packages, "slint-ui")})`, npmInstall);
    }
    try {
        const slint = await import("slint-ui");
        const napi = createRequire(join(toolsDir, "package.json"))("slint-ui/rust-module.cjs");
        return { slint, napi };
    } catch (error) {
        const messages = causes(error);
        const libinput = messages.find((m) => /libinput/.test(m));
        if (libinput) {
            unavailable(`the native Slint module cannot load libinput: ${libinput}`, "apt-get install -y libinput10");
        }
        const library = messages.find((m) => /\.so[.\d]*: cannot open shared object file/.test(m));
        if (library) {
            unavailable(`the native Slint module cannot load a library: ${library}`, `sh ${join(toolsDir, "install-deps.sh")}`);
        }
        if (!existsSync(join(packages, "@slint-ui", `slint-ui-binary-${process.platform}-${process.arch}-gnu`))) {
            unavailable(`there is no prebuilt Slint module for ${process.platform}-${process.arch} in ${packages}`, npmInstall);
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
