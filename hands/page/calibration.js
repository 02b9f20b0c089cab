// Calibration: each hand's ranges, so that every value spans 0 … 1 for this player and camera.
// A short guided run (open hand, fist, pinch, then the comfortable reach) collects raw measures;
// the ranges come from their medians and percentiles. A step that got too few samples, or whose
// range came out too narrow to play, keeps the previous range and says so.

// Ranges: x and lift in the player's view of the image (0 … 1); pinch as [touching, apart] and
// open as [fist, flat], both in palm sizes.
export const DEFAULT_RANGES = Object.freeze ({
    x: Object.freeze ([0.15, 0.85]),
    lift: Object.freeze ([0.25, 0.85]),
    pinch: Object.freeze ([0.3, 1.1]),
    open: Object.freeze ([0.6, 1.3]),
});

export const STEPS = Object.freeze ([
    { id: 'open', ms: 2500, prompt: 'Hold up both hands, open and flat, fingers apart' },
    { id: 'fist', ms: 2500, prompt: 'Close both hands into fists' },
    { id: 'pinch', ms: 2500, prompt: 'Touch thumb and index finger together on both hands' },
    { id: 'reach', ms: 6000, prompt: 'Move both hands slowly as far left, right, up and down as you comfortably play' },
]);

// The first part of each step lets the player get there; the minimum samples make a step count.
export const SETTLE_MS = 700;
export const MIN_SAMPLES = 8;
const MIN_SPAN = { x: 0.1, lift: 0.1, pinch: 0.15, open: 0.15 };

export const copyRanges = (r) => ({ x: [...r.x], lift: [...r.lift], pinch: [...r.pinch], open: [...r.open] });
export const defaultCalibration = () => ({ left: copyRanges (DEFAULT_RANGES), right: copyRanges (DEFAULT_RANGES) });

export function percentile (values, p)
{
    const s = [...values].sort ((a, b) => a - b);
    if (s.length === 0)
        return NaN;
    const at = (s.length - 1) * p;
    const lo = Math.floor (at), hi = Math.ceil (at);
    return s[lo] + (s[hi] - s[lo]) * (at - lo);
}

/**
 * New ranges for one hand from the samples of each step ({ open: [...], fist: [...], ... }, each
 * sample { x, lift, pinch, spread }); returns { ranges, notes }.
 */
export function rangesFromSamples (samples, previous = DEFAULT_RANGES)
{
    const ranges = copyRanges (previous);
    const notes = [];
    const enough = (step) => (samples[step]?.length ?? 0) >= MIN_SAMPLES;
    const median = (step, key) => percentile (samples[step].map ((s) => s[key]), 0.5);

    const accept = (key, lo, hi, what) => {
        if (Number.isFinite (lo) && Number.isFinite (hi) && hi - lo >= MIN_SPAN[key])
            ranges[key] = [lo, hi];
        else
            notes.push (`${what}: the range was too small, kept the previous one`);
    };

    if (enough ('open') && enough ('fist'))
    {
        const flat = median ('open', 'spread'), fist = median ('fist', 'spread');
        // A little inside the two poses, so a relaxed open hand still reaches 1 and a fist 0.
        const inset = 0.08 * (flat - fist);
        accept ('open', fist + inset, flat - inset, 'openness');
    }
    else
        notes.push ('openness: the hand was not seen long enough');

    if (enough ('open') && enough ('pinch'))
    {
        const apart = median ('open', 'pinch'), touching = median ('pinch', 'pinch');
        const inset = 0.08 * (apart - touching);
        accept ('pinch', touching + inset, apart - inset, 'pinch');
    }
    else
        notes.push ('pinch: the hand was not seen long enough');

    if (enough ('reach'))
    {
        const xs = samples.reach.map ((s) => s.x), lifts = samples.reach.map ((s) => s.lift);
        accept ('x', percentile (xs, 0.05), percentile (xs, 0.95), 'palm X');
        accept ('lift', percentile (lifts, 0.05), percentile (lifts, 0.95), 'lift');
    }
    else
        notes.push ('reach: the hand was not seen long enough');

    return { ranges, notes };
}

/** The guided run as a clock-driven state: feed it each frame's measures, read its prompt. */
export class CalibrationSession
{
    constructor (previous = defaultCalibration(), steps = STEPS)
    {
        this.previous = previous;
        this.steps = steps;
        this.samples = { left: {}, right: {} };
        this.start = null;
        this.result = null;
    }

    /** The step at timeMs: { index, step, progress 0 … 1 }, or null once finished. */
    stepAt (timeMs)
    {
        if (this.start === null)
            this.start = timeMs;
        let t = timeMs - this.start;
        for (let index = 0; index < this.steps.length; ++index)
        {
            const step = this.steps[index];
            if (t < step.ms)
                return { index, step, progress: t / step.ms, settling: t < SETTLE_MS };
            t -= step.ms;
        }
        return null;
    }

    /** Feeds one frame: hands { left, right }, each { x, lift, pinch, spread } or null. Returns stepAt(timeMs). */
    feed (timeMs, hands)
    {
        const at = this.stepAt (timeMs);
        if (at === null)
        {
            this.finish();
            return null;
        }
        if (! at.settling)
        {
            for (const side of ['left', 'right'])
            {
                if (hands[side])
                    (this.samples[side][at.step.id] ??= []).push (hands[side]);
            }
        }
        return at;
    }

    finish ()
    {
        if (this.result === null)
        {
            const left = rangesFromSamples (this.samples.left, this.previous.left);
            const right = rangesFromSamples (this.samples.right, this.previous.right);
            this.result = {
                calibration: { left: left.ranges, right: right.ranges },
                notes: [...left.notes.map ((n) => `left ${n}`), ...right.notes.map ((n) => `right ${n}`)],
            };
        }
        return this.result;
    }
}

/** A stored calibration made safe: anything missing or malformed falls back to the defaults. */
export function sanitiseCalibration (stored)
{
    const out = defaultCalibration();
    for (const side of ['left', 'right'])
    {
        for (const key of ['x', 'lift', 'pinch', 'open'])
        {
            const r = stored?.[side]?.[key];
            if (Array.isArray (r) && r.length === 2 && r.every (Number.isFinite) && r[1] - r[0] > 1e-3 && Math.abs (r[0]) < 100 && Math.abs (r[1]) < 100)
                out[side][key] = [r[0], r[1]];
        }
    }
    return out;
}
