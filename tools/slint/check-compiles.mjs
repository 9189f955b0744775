#!/usr/bin/env node
// Compiles a dashboard layout with the Slint compiler that slint-ui's
// loadFile uses, prints every diagnostic as file:line:column: level: message,
// and checks the exported interface the app relies on: the CardData struct
// and the Dashboard window with its `cards` and `card-background` properties.
//
// usage: node check-compiles.mjs <dashboard.slint>
// Exit codes: 0 ok, 1 compile error or missing export, 77 prerequisites
// missing (an error when CI is set).

import { existsSync } from "node:fs";
import { relative, resolve } from "node:path";
import { loadSlint } from "./lib/prerequisites.mjs";

const LEVELS = ["error", "warning", "note"];
const VALUE_TYPES = { Model: 4, Brush: 6 };

const [layoutArg] = process.argv.slice(2);
if (!layoutArg) {
    console.error("usage: node check-compiles.mjs <dashboard.slint>");
    process.exit(2);
}
const layout = resolve(layoutArg);
if (!existsSync(layout)) {
    console.error(`FAIL: ${layout} does not exist`);
    process.exit(1);
}

const { napi } = await loadSlint();
const compiler = new napi.ComponentCompiler();
const definitions = compiler.buildFromPath(layout);

const problems = [];
let errors = 0;
for (const diagnostic of compiler.diagnostics) {
    const level = LEVELS[diagnostic.level] ?? `level ${diagnostic.level}`;
    if (diagnostic.level === 0) errors++;
    const file = diagnostic.fileName ? relative(process.cwd(), diagnostic.fileName) || diagnostic.fileName : layout;
    console.log(`${file}:${diagnostic.lineNumber}:${diagnostic.columnNumber}: ${level}: ${diagnostic.message}`);
}
if (errors > 0) problems.push(`${errors} compile error(s)`);

if (errors === 0) {
    const dashboard = definitions.Dashboard;
    if (!dashboard) {
        problems.push(`no exported window component Dashboard (exports: ${Object.keys(definitions).join(", ") || "none"})`);
    } else {
        const properties = new Map(dashboard.properties.map((p) => [p.name, p.valueType]));
        for (const [name, type] of [["cards", "Model"], ["card-background", "Brush"]]) {
            if (!properties.has(name)) problems.push(`Dashboard has no property ${name}`);
            else if (properties.get(name) !== VALUE_TYPES[type]) problems.push(`Dashboard.${name} is not a ${type === "Model" ? "model" : "colour"} property`);
        }
    }
    const cardData = compiler.structs.CardData;
    if (!cardData) {
        problems.push("no exported struct CardData");
    } else {
        for (const field of ["title", "preview", "state"]) {
            if (typeof cardData[field] !== "string") problems.push(`CardData has no string field ${field}`);
        }
    }
}

if (problems.length > 0) {
    console.log(`FAIL: ${layout}: ${problems.join("; ")}`);
    process.exit(1);
}
console.log(`ok: ${layout} compiles (${compiler.diagnostics.length} diagnostic(s))`);
