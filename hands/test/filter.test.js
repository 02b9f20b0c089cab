import test from 'node:test';
import assert from 'node:assert/strict';
import { OneEuroFilter } from '../page/filter.js';

// A repeatable noise source.
function noise (seed)
{
    let s = seed;
    return () => {
        s = (s * 1664525 + 1013904223) % 4294967296;
        return s / 4294967296 - 0.5;
    };
}

const deviation = (xs) => {
    const mean = xs.reduce ((a, b) => a + b, 0) / xs.length;
    return Math.sqrt (xs.reduce ((a, b) => a + (b - mean) ** 2, 0) / xs.length);
};

test ('jitter on a still hand is mostly removed', () => {
    const f = new OneEuroFilter ({ minCutoff: 1, beta: 0.5 });
    const n = noise (1);
    const raw = [], out = [];
    for (let i = 0; i < 300; ++i)
    {
        const v = 0.5 + 0.02 * n();
        raw.push (v);
        out.push (f.filter (v, i * 33.3));
    }
    assert.ok (deviation (out.slice (60)) < 0.5 * deviation (raw.slice (60)), `${deviation (out.slice (60))} vs ${deviation (raw.slice (60))}`);
});

test ('a fast move is followed closely, unlike a plain low-pass at the same resting smoothing', () => {
    const lag = (beta) => {
        const f = new OneEuroFilter ({ minCutoff: 1, beta });
        let worst = 0;
        for (let i = 0; i <= 30; ++i)
        {
            const v = i / 30;   // from 0 to 1 in one second
            worst = Math.max (worst, Math.abs (f.filter (v, i * 33.3) - v));
        }
        return worst;
    };
    assert.ok (lag (5) < 0.5 * lag (0), `${lag (5)} vs ${lag (0)}`);
    assert.ok (lag (5) < 0.05);
});

test ('the first value passes unchanged, a repeated time stamp changes nothing, reset forgets', () => {
    const f = new OneEuroFilter();
    assert.equal (f.filter (0.8, 100), 0.8);
    assert.equal (f.filter (0.1, 100), 0.8);
    assert.ok (f.filter (0.1, 133) < 0.8);
    f.reset();
    assert.equal (f.filter (0.3, 200), 0.3);
});

test ('settings can be changed while running and are kept in range', () => {
    const f = new OneEuroFilter();
    f.setParameters ({ minCutoff: -1, beta: -2 });
    assert.ok (f.minCutoff > 0);
    assert.equal (f.beta, 0);
    f.setParameters ({ beta: 3 });
    assert.equal (f.beta, 3);
});
