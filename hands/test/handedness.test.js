import test from 'node:test';
import assert from 'node:assert/strict';
import { HandAssigner, assignHands, playerSide } from '../page/handedness.js';

test ('the engine\'s label becomes the player\'s side by the mirror and swap switches', () => {
    // The label names the person's hand in a plain camera image (the browser test shows the
    // landmarker a known left hand); an engine that labels as in a mirrored image is covered too.
    const table = [
        ['Left', false, false, false, 'left'],
        ['Right', false, false, false, 'right'],
        ['Left', true, false, false, 'right'],
        ['Right', true, false, false, 'left'],
        ['Left', false, true, false, 'right'],
        ['Left', true, true, false, 'left'],
        ['Left', false, false, true, 'right'],
        ['Left', true, false, true, 'left'],
    ];
    for (const [label, mirrored, swap, labelAssumesMirroredImage, want] of table)
        assert.equal (playerSide (label, { mirrored, swap, labelAssumesMirroredImage }), want, `${label} mirrored=${mirrored} swap=${swap}`);
});

const hand = (label, imageX, score = 0.9) => ({ label, score, measure: { x: imageX, y: 0.5 } });

test ('two hands go to their own sides; two with the same label are told apart by position', () => {
    let a = assignHands ([hand ('Right', 0.2), hand ('Left', 0.8)]);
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
    assert.equal (a.left, null);
    assert.equal (a.right.label, 'Right');
    a = assignHands ([hand ('Left', 0.5, 0.2), hand ('Right', 0.3, 0.9), hand ('Left', 0.7, 0.8)]);
    assert.equal (a.left.measure.x, 0.7);
    assert.equal (a.right.measure.x, 0.3);
    assert.deepEqual (assignHands ([]), { left: null, right: null });
});

test ('a hand whose label flips for a few frames stays the same hand; a new hand goes by its label', () => {
    const assigner = new HandAssigner ({ reach: 0.15, memoryMs: 500 });
    const labels = ['Right', 'Right', 'Left', 'Left', 'Right'];
    labels.forEach ((label, i) => {
        const a = assigner.assign ([hand (label, 0.3 + 0.01 * i)], {}, i * 33);
        assert.ok (a.right && ! a.left, `frame ${i} (${label})`);
    });
    // Gone for longer than the memory, it comes back elsewhere labelled Left: now it is the left hand.
    const a = assigner.assign ([hand ('Left', 0.7)], {}, 2000);
    assert.ok (a.left && ! a.right);
    // Both hands, one near the remembered left hand: each keeps its side.
    const b = assigner.assign ([hand ('Left', 0.72), hand ('Left', 0.2)], {}, 2033);
    assert.equal (b.left.measure.x, 0.72);
    assert.equal (b.right.measure.x, 0.2);
    // Switching mirror forgets the memory: the label decides again.
    const c = assigner.assign ([hand ('Left', 0.72)], { mirrored: true }, 2066);
    assert.ok (c.right && ! c.left);
});
