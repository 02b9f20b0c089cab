import test from 'node:test';
import assert from 'node:assert/strict';
import { handValues, measureHand, playerPosition, unit } from '../page/mapping.js';
import { handLandmarks } from './handFixtures.js';

const ASPECT = 4 / 3;
const RANGES = { x: [0, 1], lift: [0, 1], pinch: [0.2, 0.8], open: [0.5, 1.2] };

test ('pinch and openness do not change as the hand comes closer or moves across the image', () => {
    for (const pose of ['open', 'fist', 'pinch'])
    {
        const far = measureHand (handLandmarks (pose, { size: 0.12, cx: 0.3, cy: 0.6 }), ASPECT);
        for (const place of [{ size: 0.3, cx: 0.6, cy: 0.8 }, { size: 0.2, cx: 0.8, cy: 0.5 }])
        {
            const near = measureHand (handLandmarks (pose, place), ASPECT);
            assert.ok (Math.abs (near.pinch - far.pinch) < 1e-9, `${pose} pinch ${near.pinch} vs ${far.pinch}`);
            assert.ok (Math.abs (near.spread - far.spread) < 1e-9, `${pose} spread ${near.spread} vs ${far.spread}`);
            assert.ok (near.size > far.size);
        }
    }
});

test ('distances are measured in one unit across the image whatever its shape', () => {
    // The same hand in a wide and in a square image measures the same.
    const wide = measureHand (handLandmarks ('open', { aspect: 16 / 9 }), 16 / 9);
    const square = measureHand (handLandmarks ('open', { aspect: 1 }), 1);
    assert.ok (Math.abs (wide.spread - square.spread) < 1e-9);
    assert.ok (Math.abs (wide.pinch - square.pinch) < 1e-9);
});

test ('poses order as they should: open spreads most, fist least; pinch closes thumb and index', () => {
    const open = measureHand (handLandmarks ('open'), ASPECT);
    const fist = measureHand (handLandmarks ('fist'), ASPECT);
    const pinch = measureHand (handLandmarks ('pinch'), ASPECT);
    assert.ok (open.spread > 2 * fist.spread);
    assert.ok (pinch.pinch < 0.2 * open.pinch);
    const v = (m) => handValues (m, RANGES, false);
    assert.equal (v (open).open, 1);
    assert.equal (v (fist).open, 0);
    assert.equal (v (pinch).pinch, 1);
    assert.equal (v (open).pinch, 0);
});

test ('palm X runs from the player\'s left to right; lift from low to high', () => {
    // A plain camera faces the player: their left is the image's right.
    const cases = [
        { imageX: 0.9, mirrored: false, x: 0.1 },
        { imageX: 0.1, mirrored: false, x: 0.9 },
        { imageX: 0.9, mirrored: true, x: 0.9 },
        { imageX: 0.1, mirrored: true, x: 0.1 },
    ];
    for (const c of cases)
        assert.ok (Math.abs (playerPosition ({ x: c.imageX, y: 0.5 }, c.mirrored).x - c.x) < 1e-12, JSON.stringify (c));
    assert.ok (playerPosition ({ x: 0.5, y: 0.1 }, false).lift > 0.85);
    assert.ok (playerPosition ({ x: 0.5, y: 0.9 }, false).lift < 0.15);
});

test ('values are clamped into 0 … 1 by the calibrated ranges', () => {
    const table = [
        [0.5, 0, 1, 0.5], [-3, 0, 1, 0], [7, 0, 1, 1], [0.3, 0.2, 0.4, 0.5], [0.3, 0.4, 0.2, 0.5],
        [NaN, 0, 1, 0], [Infinity, 0, 1, 0], [0.5, 0.5, 0.5, 0],
    ];
    for (const [v, lo, hi, want] of table)
        assert.ok (Math.abs (unit (v, lo, hi) - want) < 1e-12, `${v} in ${lo}..${hi}`);
    const m = measureHand (handLandmarks ('open', { cx: 0.5, cy: 0.7 }), ASPECT);
    const out = handValues (m, { x: [0.6, 0.9], lift: [0.8, 0.9], pinch: [0, 0.1], open: [5, 6] }, false);
    for (const k of ['palmX', 'lift', 'pinch', 'open'])
        assert.ok (out[k] >= 0 && out[k] <= 1, k);
});
