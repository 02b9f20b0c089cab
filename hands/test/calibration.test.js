import test from 'node:test';
import assert from 'node:assert/strict';
import { CalibrationSession, DEFAULT_RANGES, STEPS, SETTLE_MS, rangesFromSamples, sanitiseCalibration } from '../page/calibration.js';

const repeat = (n, f) => Array.from ({ length: n }, (_, i) => f (i));
const near = (a, b, eps = 1e-9) => Math.abs (a - b) < eps;

test ('ranges come from the poses: fist to open hand, pinch to open gap, the reach\'s 5th to 95th percentile', () => {
    const samples = {
        open: repeat (20, () => ({ x: 0.5, lift: 0.5, pinch: 1.0, spread: 1.8 })),
        fist: repeat (20, () => ({ x: 0.5, lift: 0.5, pinch: 0.5, spread: 0.6 })),
        pinch: repeat (20, () => ({ x: 0.5, lift: 0.5, pinch: 0.1, spread: 1.2 })),
        reach: repeat (101, (i) => ({ x: 0.2 + 0.006 * i, lift: 0.1 + 0.008 * i, pinch: 1, spread: 1.8 })),
    };
    const { ranges, notes } = rangesFromSamples (samples);
    assert.deepEqual (notes, []);
    assert.ok (ranges.open[0] > 0.6 && ranges.open[0] < 0.8 && ranges.open[1] < 1.8 && ranges.open[1] > 1.6, String (ranges.open));
    assert.ok (ranges.pinch[0] > 0.1 && ranges.pinch[1] < 1.0);
    assert.ok (near (ranges.x[0], 0.23) && near (ranges.x[1], 0.77), String (ranges.x));
    assert.ok (near (ranges.lift[0], 0.14) && near (ranges.lift[1], 0.86), String (ranges.lift));
});

test ('a step without enough samples, or too narrow a range, keeps the previous range and says so', () => {
    const previous = { x: [0.3, 0.7], lift: [0.3, 0.7], pinch: [0.3, 0.7], open: [0.3, 0.7] };
    const samples = {
        open: repeat (20, () => ({ x: 0.5, lift: 0.5, pinch: 1, spread: 1.0 })),
        fist: repeat (20, () => ({ x: 0.5, lift: 0.5, pinch: 1, spread: 0.95 })),   // no real fist
        pinch: repeat (3, () => ({ x: 0.5, lift: 0.5, pinch: 0.1, spread: 1 })),    // hardly seen
    };
    const { ranges, notes } = rangesFromSamples (samples, previous);
    assert.deepEqual (ranges, previous);
    assert.equal (notes.length, 3);
    assert.match (notes.join ('\n'), /openness: the range was too small/);
    assert.match (notes.join ('\n'), /pinch: the hand was not seen long enough/);
    assert.match (notes.join ('\n'), /reach: the hand was not seen long enough/);
});

test ('the guided run walks its steps by the clock, skips each step\'s settling time, then finishes', () => {
    const s = new CalibrationSession();
    const hand = (spread) => ({ x: 0.5, lift: 0.5, pinch: 0.5, spread });
    let t = 0;
    const seen = [];
    for (; t < STEPS.reduce ((n, st) => n + st.ms, 0); t += 33)
    {
        const at = s.feed (t, { left: hand (t), right: null });
        seen.push (at.step.id);
    }
    assert.deepEqual ([...new Set (seen)], STEPS.map ((st) => st.id));
    assert.equal (s.feed (t + 1, { left: null, right: null }), null);
    // No sample from the settling part of a step.
    const first = s.samples.left.open.map ((h) => h.spread);
    assert.ok (Math.min (...first) >= SETTLE_MS);
    const result = s.finish();
    assert.ok (result.notes.some ((n) => n.startsWith ('right ')));
    assert.deepEqual (result.calibration.right, { x: [...DEFAULT_RANGES.x], lift: [...DEFAULT_RANGES.lift], pinch: [...DEFAULT_RANGES.pinch], open: [...DEFAULT_RANGES.open] });
});

test ('a stored calibration is checked field by field; anything odd falls back to the defaults', () => {
    const good = { x: [0.2, 0.8], lift: [0.1, 0.9], pinch: [0.2, 0.9], open: [0.7, 1.7] };
    const out = sanitiseCalibration ({ left: good, right: { x: [0.8, 0.2], lift: ['a', 1], pinch: [0, Infinity], open: [0.5] } });
    assert.deepEqual (out.left, good);
    assert.deepEqual (out.right.x, [...DEFAULT_RANGES.x]);
    assert.deepEqual (out.right.lift, [...DEFAULT_RANGES.lift]);
    assert.deepEqual (out.right.pinch, [...DEFAULT_RANGES.pinch]);
    assert.deepEqual (out.right.open, [...DEFAULT_RANGES.open]);
    for (const junk of [null, 'x', 42, [], { left: 5 }])
        assert.deepEqual (sanitiseCalibration (junk).left.x, [...DEFAULT_RANGES.x]);
});
