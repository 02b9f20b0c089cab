import test from 'node:test';
import assert from 'node:assert/strict';
import { MotionSender } from '../bridge/sender.js';
import { REST_VALUES, formatDatagram } from '../page/motion.js';
import { FakeClock } from './fakeClock.js';

const REST = formatDatagram (REST_VALUES);
const values = (x) => [x, 0.5, 0, 0, 1, 0.5, 0.5, 0, 0, 0];

function setup (options = {})
{
    const clock = new FakeClock();
    const sent = [];
    const sender = new MotionSender ({ clock, rateHz: 30, staleMs: 500, restRepeats: 3, send: (t) => sent.push ({ t, at: clock.now() }), ...options });
    return { clock, sent, sender };
}

test ('never faster than the rate: a burst of page values goes out at most 30 a second, the newest each time', () => {
    const { clock, sent, sender } = setup();
    for (let i = 0; i < 600; ++i)   // 600 values over one second (every 1.67 ms)
    {
        sender.update (values (i / 600));
        clock.advance (1000 / 600);
    }
    clock.advance (50);
    assert.ok (sent.length >= 29 && sent.length <= 31, `${sent.length} datagrams`);
    for (let i = 1; i < sent.length; ++i)
        assert.ok (sent[i].at - sent[i - 1].at >= 1000 / 30 - 1e-9);
    assert.equal (sent.at (-1).t, formatDatagram (values (599 / 600)));
    sender.stop();
});

test ('a value arriving after a quiet spell goes out at once; values are not repeated', () => {
    const { clock, sent, sender } = setup();
    clock.advance (1000);
    sender.update (values (0.25));
    assert.equal (sent.length, 1);
    assert.equal (sent[0].at, 1000);
    clock.advance (100);
    assert.equal (sent.length, 1);
    sender.stop();
});

test ('when the page stops sending, the rest values go out (a few times) and then nothing', () => {
    const { clock, sent, sender } = setup();
    for (let i = 0; i < 30; ++i)
    {
        sender.update (values (0.9));
        clock.advance (33.4);
    }
    const before = sent.length;
    clock.advance (2000);
    const after = sent.slice (before).map ((s) => s.t);
    assert.deepEqual (after, [REST, REST, REST]);
    const firstRest = sent[before].at;
    assert.ok (firstRest - sent[before - 1].at >= 500 && firstRest - sent[before - 1].at <= 650, `${firstRest - sent[before - 1].at} ms`);
    sender.stop();
});

test ('rest on request, then live values again; close sends rest at once', async () => {
    const { clock, sent, sender } = setup();
    sender.update (values (0.7));
    clock.advance (40);
    sender.rest();
    clock.advance (200);
    assert.deepEqual (sent.map ((s) => s.t), [formatDatagram (values (0.7)), REST, REST, REST]);
    sender.update (values (0.1));
    assert.equal (sent.at (-1).t, formatDatagram (values (0.1)));
    clock.advance (10);
    sender.update (values (0.2));   // pending behind the rate limit ...
    await sender.close();          // ... is dropped for the rest values
    clock.advance (1000);
    assert.equal (sent.at (-1).t, REST);
    assert.equal (sent.filter ((s) => s.t === formatDatagram (values (0.2))).length, 0);
});

test ('latency is the median time from a camera frame to its datagram', () => {
    const { clock, sent, sender } = setup();
    clock.advance (10000);
    for (let i = 0; i < 10; ++i)
    {
        sender.update (values (i / 10), clock.now() - 20 - i);
        clock.advance (40);
    }
    assert.equal (sent.length, 10);
    assert.ok (sender.latencyMs() >= 20 && sender.latencyMs() <= 30);
    sender.stop();
});
