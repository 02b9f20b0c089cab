import test from 'node:test';
import assert from 'node:assert/strict';
import { assignHands, playerSide } from '../page/handedness.js';

test ('the engine\'s label becomes the player\'s side by the mirror and swap switches', () => {
    // The label names hands as in a mirrored image (checked in the browser test with a known left hand).
    const table = [
        ['Left', false, false, 'right'],
        ['Right', false, false, 'left'],
        ['Left', true, false, 'left'],
        ['Right', true, false, 'right'],
        ['Left', false, true, 'left'],
        ['Left', true, true, 'right'],
    ];
    for (const [label, mirrored, swap, want] of table)
        assert.equal (playerSide (label, { mirrored, swap }), want, `${label} mirrored=${mirrored} swap=${swap}`);
});

const hand = (label, imageX, score = 0.9) => ({ label, score, measure: { x: imageX, y: 0.5 } });

test ('two hands go to their own sides; two with the same label are told apart by position', () => {
    let a = assignHands ([hand ('Left', 0.2), hand ('Right', 0.8)]);
    assert.equal (a.left.measure.x, 0.8);   // the player's left is on the image's right
    assert.equal (a.right.measure.x, 0.2);

    a = assignHands ([hand ('Left', 0.2), hand ('Left', 0.8)]);
    assert.equal (a.left.measure.x, 0.8);
    assert.equal (a.right.measure.x, 0.2);

    a = assignHands ([hand ('Left', 0.2), hand ('Left', 0.8)], { mirrored: true });
    assert.equal (a.left.measure.x, 0.2);

    a = assignHands ([hand ('Left', 0.2), hand ('Left', 0.8)], { swap: true });
    assert.equal (a.left.measure.x, 0.2);
});

test ('one hand takes its side; the two surest of three are kept; none gives none', () => {
    let a = assignHands ([hand ('Right', 0.5)]);
    assert.equal (a.right, null);
    assert.equal (a.left.label, 'Right');
    a = assignHands ([hand ('Right', 0.5, 0.2), hand ('Left', 0.3, 0.9), hand ('Right', 0.7, 0.8)]);
    assert.equal (a.left.measure.x, 0.7);
    assert.equal (a.right.measure.x, 0.3);
    assert.deepEqual (assignHands ([]), { left: null, right: null });
});
