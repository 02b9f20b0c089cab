import test from 'node:test';
import assert from 'node:assert/strict';
import { Gate } from '../page/gate.js';

// Each case: frames every 33 ms as a string of 1 (hand seen) and 0 (missing), and the gate
// after each frame.
const cases = [
    { name: 'opens after 150 ms seen', frames: '1111111', want: '0000011' },
    { name: 'a flicker does not open it', frames: '1101101', want: '0000000' },
    { name: 'stays open through a short loss', frames: '111111100011', want: '000001111111' },
    { name: 'closes after 300 ms lost', frames: '111111000000000000', want: '000001111111111100' },
];

for (const c of cases)
{
    test (`gate: ${c.name}`, () => {
        const g = new Gate ({ onMs: 150, offMs: 300 });
        const got = [...c.frames].map ((f, i) => (g.update (f === '1', i * 33) ? '1' : '0')).join ('');
        assert.equal (got, c.want);
    });
}
