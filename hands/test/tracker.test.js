import test from 'node:test';
import assert from 'node:assert/strict';
import { Tracker } from '../page/tracker.js';
import { REST_VALUES } from '../page/motion.js';
import { handLandmarks } from './handFixtures.js';

const ASPECT = 4 / 3;
const FRAME = 1000 / 30;

/** Runs frames of the given hands for `ms`; returns the last values. */
function play (tracker, hands, from, ms)
{
    let out = null;
    for (let t = from; t < from + ms; t += FRAME)
        out = tracker.process (hands, ASPECT, t).values;
    return out;
}

test ('a right hand on the image\'s left plays the right-hand values; the left hand stays at rest', () => {
    const tracker = new Tracker();
    const right = { landmarks: handLandmarks ('open', { cx: 0.25, cy: 0.6 }), label: 'Right', score: 0.9 };
    const v = play (tracker, [right], 0, 1000);
    assert.deepEqual (v.slice (0, 5), REST_VALUES.slice (0, 5));
    assert.equal (v[9], 1);
    assert.ok (v[5] > 0.7, `palm X ${v[5]}: the image's left is the player's right`);
    assert.ok (v[8] > 0.9, `openness ${v[8]}`);
});

test ('mirror flips both the side and palm X; swap exchanges the hands', () => {
    const hand = { landmarks: handLandmarks ('fist', { cx: 0.25, cy: 0.6 }), label: 'Right', score: 0.9 };
    const cases = [
        [{ mirrored: false, swap: false }, 'right', (x) => x > 0.7],
        [{ mirrored: true, swap: false }, 'left', (x) => x < 0.3],
        [{ mirrored: false, swap: true }, 'left', (x) => x > 0.7],
    ];
    for (const [options, side, xOk] of cases)
    {
        const tracker = new Tracker();
        tracker.options = options;
        const v = play (tracker, [hand], 0, 1000);
        const [x, , , open, gate] = side === 'left' ? v.slice (0, 5) : v.slice (5);
        assert.equal (gate, 1, JSON.stringify (options));
        assert.ok (xOk (x), `${JSON.stringify (options)}: palm X ${x}`);
        assert.ok (open < 0.1, 'a fist');
    }
});

test ('when the hands go, every value returns exactly to rest', () => {
    const tracker = new Tracker();
    const hands = [
        { landmarks: handLandmarks ('pinch', { cx: 0.3, cy: 0.5 }), label: 'Right', score: 0.9 },
        { landmarks: handLandmarks ('open', { cx: 0.7, cy: 0.4, mirror: true }), label: 'Left', score: 0.9 },
    ];
    const v = play (tracker, hands, 0, 1000);
    assert.equal (v[4], 1);
    assert.equal (v[9], 1);
    assert.ok (v[7] > 0.8, `right pinch ${v[7]}`);
    assert.deepEqual (play (tracker, [], 1000, 1000), [...REST_VALUES]);
});
