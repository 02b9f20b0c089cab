import test from 'node:test';
import assert from 'node:assert/strict';
import { parseMessage } from '../bridge/messages.js';

const ten = [0.1, 0.2, 0.3, 0.4, 1, 0.5, 0.6, 0.7, 0.8, 0];

test ('a motion message is taken with its values clamped', () => {
    const m = parseMessage (JSON.stringify ({ type: 'motion', values: [2, -1, 0.3, 0.4, 0.9, 0.5, 0.6, 0.7, 0.8, 0.1], frameTime: 1234 }));
    assert.deepEqual (m, { kind: 'motion', values: [1, 0, 0.3, 0.4, 1, 0.5, 0.6, 0.7, 0.8, 0], frameTime: 1234 });
    assert.equal (parseMessage ('{"type":"rest"}').kind, 'rest');
});

test ('bad messages are refused with a reason', () => {
    const table = [
        ['not json', 'not JSON'],
        ['null', 'not an object'],
        ['42', 'not an object'],
        ['{"type":"launch"}', 'unknown type'],
        [JSON.stringify ({ type: 'motion', values: ten.slice (0, 9) }), 'values are not ten numbers'],
        [JSON.stringify ({ type: 'motion', values: [...ten.slice (0, 9), 'x'] }), 'values are not ten numbers'],
        ['{"type":"motion","values":[1e999,0,0,0,0,0,0,0,0,0]}', 'values are not ten numbers'],
        [JSON.stringify ({ type: 'motion', values: ten, pad: 'x'.repeat (5000) }), 'too long'],
    ];
    for (const [text, reason] of table)
        assert.deepEqual (parseMessage (text), { kind: 'bad', reason }, text.slice (0, 60));
    assert.equal (parseMessage (Buffer.from ('{}'), true).reason, 'binary message');
});
