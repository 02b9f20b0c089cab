import test from 'node:test';
import assert from 'node:assert/strict';
import { REST_VALUES, formatDatagram, sanitiseValues } from '../page/motion.js';

test ('every value is clamped into 0 … 1 and gates are 0 or 1', () => {
    assert.deepEqual (sanitiseValues ([1.7, -3, 0.25, 0.5, 0.7, 0.1, 0.2, 0.3, 0.4, 0.2]),
                      [1, 0, 0.25, 0.5, 1, 0.1, 0.2, 0.3, 0.4, 0]);
});

test ('anything but ten finite numbers is refused', () => {
    for (const bad of [null, 'x', [], new Array (9).fill (0), new Array (11).fill (0),
                       [NaN, 0, 0, 0, 0, 0, 0, 0, 0, 0], [0, 0, 0, Infinity, 0, 0, 0, 0, 0, 0], ['0.5', 0, 0, 0, 0, 0, 0, 0, 0, 0]])
        assert.equal (sanitiseValues (bad), null, JSON.stringify (bad));
});

test ('a datagram is ten plain decimals, left hand first, gates as integers, well under 512 bytes', () => {
    assert.equal (formatDatagram (REST_VALUES), '0.5000,0.5000,0.0000,0.0000,0,0.5000,0.5000,0.0000,0.0000,0');
    const text = formatDatagram ([0.42, 0.8, 0.1, 0.95, 1, 1, 1, 1, 1, 1]);
    assert.equal (text, '0.4200,0.8000,0.1000,0.9500,1,1.0000,1.0000,1.0000,1.0000,1');
    assert.ok (text.length < 100);
});
