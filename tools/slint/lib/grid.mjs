// Finds cards in a rendered picture by their background colour and checks
// how they are laid out. Everything here works on plain pixel data
// ({ width, height, data } with 3 bytes per pixel), so it can be checked
// without a display.

export function parseHexColor(hex) {
    const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
    if (!match) throw new Error(`not a #rrggbb colour: ${hex}`);
    return match.slice(1).map((part) => parseInt(part, 16));
}

// Bounding boxes of the 4-connected regions whose pixels have the given
// colour (each channel within `tolerance`). Regions of fewer than `minArea`
// pixels are dropped: stray anti-aliased pixels are not cards. Sorted top to
// bottom, then left to right. x1 and y1 are exclusive.
export function findBlobs(image, color, { tolerance = 3, minArea = 200 } = {}) {
    const { width, height, data } = image;
    const [r, g, b] = color;
    const matches = new Uint8Array(width * height);
    for (let i = 0; i < width * height; i++) {
        matches[i] = Math.abs(data[3 * i] - r) <= tolerance
            && Math.abs(data[3 * i + 1] - g) <= tolerance
            && Math.abs(data[3 * i + 2] - b) <= tolerance ? 1 : 0;
    }
    const blobs = [];
    const stack = new Int32Array(width * height);
    for (let start = 0; start < width * height; start++) {
        if (matches[start] !== 1) continue;
        let top = 0;
        stack[top++] = start;
        matches[start] = 2;
        let area = 0;
        let x0 = width, y0 = height, x1 = 0, y1 = 0;
        while (top > 0) {
            const i = stack[--top];
            const x = i % width;
            const y = (i - x) / width;
            area++;
            if (x < x0) x0 = x;
            if (x >= x1) x1 = x + 1;
            if (y < y0) y0 = y;
            if (y >= y1) y1 = y + 1;
            if (x > 0 && matches[i - 1] === 1) { matches[i - 1] = 2; stack[top++] = i - 1; }
            if (x < width - 1 && matches[i + 1] === 1) { matches[i + 1] = 2; stack[top++] = i + 1; }
            if (y > 0 && matches[i - width] === 1) { matches[i - width] = 2; stack[top++] = i - width; }
            if (y < height - 1 && matches[i + width] === 1) { matches[i + width] = 2; stack[top++] = i + width; }
        }
        if (area >= minArea) blobs.push({ x0, y0, x1, y1, width: x1 - x0, height: y1 - y0, area });
    }
    return blobs.sort((a, b) => a.y0 - b.y0 || a.x0 - b.x0);
}

// Groups values that lie within `tolerance` of their neighbour; returns the
// smallest value of each group, in increasing order.
function clusters(values, tolerance) {
    const sorted = [...values].sort((a, b) => a - b);
    const groups = [];
    for (const value of sorted) {
        const last = groups[groups.length - 1];
        if (last && value - last.max <= tolerance) last.max = value;
        else groups.push({ min: value, max: value });
    }
    return groups.map((group) => group.min);
}

function indexIn(starts, value, tolerance) {
    return starts.findIndex((start) => Math.abs(value - start) <= tolerance);
}

const spread = (values) => Math.max(...values) - Math.min(...values);

// Checks that `blobs` form a grid of `columns` equal-width columns that
// spans the picture (equal margins left and right), filled row by row from
// the left: every row but the last full, the last one holding the rest in
// its leftmost columns. Returns { problems, cells } where cells are the
// blobs in reading order with their row and column.
export function checkGrid(blobs, { pictureWidth, columns = 3, count, tolerance = 2 }) {
    const problems = [];
    if (blobs.length !== count) {
        problems.push(`found ${blobs.length} cards, expected ${count}`);
        if (blobs.length === 0) return { problems, cells: [] };
    }
    const widths = blobs.map((blob) => blob.width);
    const heights = blobs.map((blob) => blob.height);
    if (spread(widths) > tolerance) problems.push(`card widths differ: ${widths.join(", ")}`);
    if (spread(heights) > tolerance) problems.push(`card heights differ: ${heights.join(", ")}`);

    const columnStarts = clusters(blobs.map((blob) => blob.x0), tolerance);
    const rowStarts = clusters(blobs.map((blob) => blob.y0), tolerance);
    if (columnStarts.length !== columns) {
        problems.push(`found ${columnStarts.length} column(s) at x = ${columnStarts.join(", ")}, expected ${columns}`);
    }

    const cells = blobs
        .map((blob) => ({ ...blob, row: indexIn(rowStarts, blob.y0, tolerance), column: indexIn(columnStarts, blob.x0, tolerance) }))
        .sort((a, b) => a.row - b.row || a.column - b.column);

    const expectedRows = [];
    for (let left = count; left > 0; left -= columns) expectedRows.push(Math.min(columns, left));
    const rows = rowStarts.map((_, row) => cells.filter((cell) => cell.row === row));
    const rowSizes = rows.map((row) => row.length);
    if (rowSizes.join(",") !== expectedRows.join(",")) {
        problems.push(`cards per row, top to bottom: ${rowSizes.join(", ")}; expected ${expectedRows.join(", ")}`);
    }
    rows.forEach((row, rowIndex) => {
        const used = row.map((cell) => cell.column);
        const leftmost = used.every((column, i) => column === i);
        if (!leftmost) problems.push(`row ${rowIndex + 1} uses columns ${used.map((c) => c + 1).join(", ")}, not the leftmost ${row.length}`);
    });

    if (columnStarts.length === columns && problems.length === 0) {
        const cardWidth = Math.min(...widths);
        const pitches = columnStarts.slice(1).map((x, i) => x - columnStarts[i]);
        if (pitches.length > 0 && spread(pitches) > tolerance) problems.push(`columns are not evenly spaced: x = ${columnStarts.join(", ")}`);
        if (pitches.some((pitch) => pitch < cardWidth)) problems.push(`columns overlap: x = ${columnStarts.join(", ")}, card width ${cardWidth}`);
        const rightEdge = Math.max(...blobs.map((blob) => blob.x1));
        const left = columnStarts[0];
        const right = pictureWidth - rightEdge;
        if (Math.abs(left - right) > tolerance) {
            problems.push(`the grid does not span the window: margins ${left}px left, ${right}px right of ${pictureWidth}px`);
        }
    }
    return { problems, cells };
}

// Share of the pixels in `box` that differ between two pictures of the same size.
export function changedShare(before, after, box) {
    let changed = 0;
    for (let y = box.y0; y < box.y1; y++) {
        for (let x = box.x0; x < box.x1; x++) {
            const i = 3 * (y * before.width + x);
            if (before.data[i] !== after.data[i] || before.data[i + 1] !== after.data[i + 1] || before.data[i + 2] !== after.data[i + 2]) changed++;
        }
    }
    return changed / ((box.x1 - box.x0) * (box.y1 - box.y0));
}

// Checks that adding cards one at a time fills the grid in reading order:
// after k cards the picture shows cards in exactly the first k cells of the
// full grid, and the cards already shown stay as they were (so card k is the
// one in cell k). `steps` holds { image, blobs } after 1, 2, ... cards.
export function checkFillOrder(steps, fullCells, tolerance = 2) {
    const problems = [];
    const same = (a, b) => ["x0", "y0", "x1", "y1"].every((key) => Math.abs(a[key] - b[key]) <= tolerance);
    const where = (list) => list.map((b) => `(${b.x0},${b.y0})`).join(" ") || "none";
    steps.forEach(({ image, blobs }, index) => {
        const expected = fullCells.slice(0, index + 1);
        if (blobs.length !== expected.length || !expected.every((cell) => blobs.some((blob) => same(blob, cell)))) {
            problems.push(`with ${index + 1} card(s) the cards are at ${where(blobs)}; expected ${where(expected)}`);
            return;
        }
        if (index === 0) return;
        const before = steps[index - 1].image;
        if (before.width !== image.width || before.height !== image.height) return;
        const moved = expected.slice(0, index).filter((cell) => changedShare(before, image, cell) > 0.01);
        if (moved.length > 0) {
            problems.push(`cards at ${where(moved)} changed when card ${index + 1} was added`);
        }
    });
    return problems;
}
