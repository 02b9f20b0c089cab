// From 21 hand landmarks to one hand's raw measures and then, through the calibrated ranges, to
// its four values. Pinch and openness are ratios of distances within the hand, so they stay the
// same as the hand moves towards or away from the camera.

// Landmark numbers: 0 wrist; thumb 1-4; index 5-8; middle 9-12; ring 13-16; pinky 17-20.
export const WRIST = 0, THUMB_TIP = 4, INDEX_MCP = 5, INDEX_TIP = 8, MIDDLE_MCP = 9, RING_MCP = 13, PINKY_MCP = 17;
const PALM = [WRIST, INDEX_MCP, MIDDLE_MCP, RING_MCP, PINKY_MCP];
const FINGERTIPS = [8, 12, 16, 20];

/**
 * Landmarks come normalised to the image's width (x) and height (y), with depth (z) on the
 * width's scale. Distances are taken in width units, so x and z as they are and y times
 * height / width.
 */
function point (lm, i, aspect)
{
    const p = lm[i];
    return [p.x, p.y / aspect, p.z ?? 0];
}

const distance = (a, b) => Math.hypot (a[0] - b[0], a[1] - b[1], a[2] - b[2]);

export function palmCentre (lm)
{
    let x = 0, y = 0;
    for (const i of PALM)
    {
        x += lm[i].x;
        y += lm[i].y;
    }
    return { x: x / PALM.length, y: y / PALM.length };
}

/**
 * The palm's size: the mean of its length (wrist to middle knuckle) and width (index to little
 * finger knuckle), so a palm tilted along either axis still measures.
 */
export function palmSize (lm, aspect = 1)
{
    const length = distance (point (lm, WRIST, aspect), point (lm, MIDDLE_MCP, aspect));
    const width = distance (point (lm, INDEX_MCP, aspect), point (lm, PINKY_MCP, aspect));
    return 0.5 * (length + width);
}

/**
 * Raw measures of one hand: position in the image (0 … 1, x to the image's right, y down),
 * thumb-to-index distance and fingertip spread, each in palm sizes. `aspect` is the image's
 * width / height.
 */
export function measureHand (lm, aspect = 1)
{
    const size = Math.max (palmSize (lm, aspect), 1e-6);
    const centre = palmCentre (lm);
    const pinch = distance (point (lm, THUMB_TIP, aspect), point (lm, INDEX_TIP, aspect)) / size;
    const c = [centre.x, centre.y / aspect, 0];
    // Fingertips against the palm's centre in the image plane plus depth: the centre's depth
    // is the palm landmarks' mean.
    c[2] = PALM.reduce ((s, i) => s + (lm[i].z ?? 0), 0) / PALM.length;
    const spread = FINGERTIPS.reduce ((s, i) => s + distance (point (lm, i, aspect), c), 0) / FINGERTIPS.length / size;
    return { x: centre.x, y: centre.y, pinch, spread, size };
}

/** 0 … 1 between lo and hi (either order), clamped. */
export function unit (value, lo, hi)
{
    if (! Number.isFinite (value) || hi === lo)
        return 0;
    const t = (value - lo) / (hi - lo);
    return t < 0 ? 0 : t > 1 ? 1 : t;
}

/**
 * The player's view of a raw position: x from the player's left (0) to right (1), lift from low
 * (0) to high (1). A camera facing the player sees their left on the image's right, unless its
 * image arrives already mirrored.
 */
export function playerPosition (measure, mirrored)
{
    return { x: mirrored ? measure.x : 1 - measure.x, lift: 1 - measure.y };
}

/** One hand's four values from its raw measures and its calibrated ranges. */
export function handValues (measure, ranges, mirrored)
{
    const p = playerPosition (measure, mirrored);
    return {
        palmX: unit (p.x, ranges.x[0], ranges.x[1]),
        lift: unit (p.lift, ranges.lift[0], ranges.lift[1]),
        // Touching thumb and index give 1; the open hand's gap gives 0.
        pinch: unit (measure.pinch, ranges.pinch[1], ranges.pinch[0]),
        open: unit (measure.spread, ranges.open[0], ranges.open[1]),
    };
}
