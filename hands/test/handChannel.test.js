import test from 'node:test';
import assert from 'node:assert/strict';
import { HandChannel } from '../page/handChannel.js';
import { REST_HAND } from '../page/motion.js';

const HAND = { palmX: 0.9, lift: 0.1, pinch: 0.8, open: 1 };
const FRAME = 1000 / 30;

function run (channel, seenFrames, start = 0)
{
    const out = [];
    for (let i = 0; i < seenFrames.length; ++i)
        out.push (channel.update (seenFrames[i] ? HAND : null, start + i * FRAME));
    return out;
}

test ('a hand that appears glides from rest to its values in about 0.3 s, with the gate on', () => {
    const c = new HandChannel ({ gate: { onMs: 150, offMs: 300 }, glideMs: 300 });
    const out = run (c, new Array (30).fill (true));
    assert.deepEqual (out[0], { ...REST_HAND });
    const opened = out.findIndex ((o) => o.gate === 1);
    assert.ok (opened > 0 && opened * FRAME >= 150 && opened * FRAME < 200, `gate opened at frame ${opened}`);
    const arrived = out.findIndex ((o) => Math.abs (o.palmX - HAND.palmX) < 1e-6);
    const glideMs = (arrived - opened) * FRAME;
    assert.ok (glideMs >= 250 && glideMs <= 350, `glide took ${glideMs} ms`);
    // On the way, every value is between rest and the hand's.
    for (const o of out.slice (opened, arrived))
        assert.ok (o.palmX >= 0.5 && o.palmX <= 0.9 && o.lift <= 0.5 && o.lift >= 0.1);
});

test ('a hand that leaves holds, then glides back to exactly the rest values with the gate off', () => {
    const c = new HandChannel ({ gate: { onMs: 150, offMs: 300 }, glideMs: 300 });
    run (c, new Array (30).fill (true));
    const out = run (c, new Array (40).fill (false), 30 * FRAME);
    assert.equal (out[0].gate, 1);
    assert.ok (Math.abs (out[0].palmX - HAND.palmX) < 1e-6, 'held while the gate is still on');
    const closed = out.findIndex ((o) => o.gate === 0);
    assert.ok (closed * FRAME >= 300 && closed * FRAME < 350);
    assert.deepEqual (out.at (-1), { ...REST_HAND });
    const rested = out.findIndex ((o) => o.palmX === 0.5 && o.open === 0);
    assert.ok ((rested - closed) * FRAME >= 250 && (rested - closed) * FRAME <= 350);
});
