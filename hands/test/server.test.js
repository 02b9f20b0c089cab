import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import WebSocket from 'ws';
import { REST_VALUES, formatDatagram } from '../page/motion.js';
import { bridge, freeUdpPort, sleep, tempDir, udpListener } from './bridgeHelpers.js';

const REST = formatDatagram (REST_VALUES);

function get (port, pathname, host = `127.0.0.1:${port}`)
{
    return new Promise ((resolve, reject) => {
        http.get ({ host: '127.0.0.1', port, path: pathname, headers: { host } }, (res) => {
            let body = '';
            res.on ('data', (d) => { body += d; });
            res.on ('end', () => resolve ({ status: res.statusCode, headers: res.headers, body }));
        }).on ('error', reject);
    });
}

/** Opens the page's WebSocket; resolves with the socket, or with the HTTP status it was refused with. */
function connect (b, { origin = b.origin, token = b.token } = {})
{
    return new Promise ((resolve) => {
        const ws = new WebSocket (`ws://127.0.0.1:${b.port}/motion?token=${encodeURIComponent (token)}`, { origin });
        ws.on ('open', () => resolve ({ ws }));
        ws.on ('unexpected-response', (req, res) => resolve ({ refused: res.statusCode }));
        ws.on ('error', () => resolve ({ refused: 'error' }));
    });
}

const motion = (values, extra = {}) => JSON.stringify ({ type: 'motion', values, ...extra });

test ('the page is served from 127.0.0.1 with a policy that names only its origin and the bridge', async () => {
    const udp = await udpListener();
    const b = await bridge ({ motionPort: udp.port });
    try
    {
        const page = await get (b.port, '/');
        assert.equal (page.status, 200);
        const csp = page.headers['content-security-policy'];
        assert.match (csp, /default-src 'none'/);
        const sources = csp.split (';').find ((d) => d.trim().startsWith ('connect-src')).trim().split (/\s+/).slice (1);
        assert.deepEqual (sources, [b.origin, `ws://127.0.0.1:${b.port}`]);
        assert.equal ((await get (b.port, '/vendor/tasks-vision/vision_bundle.mjs')).status, 200);
        assert.equal ((await get (b.port, '/models/hand_landmarker_lite.task')).status, 200);
        for (const p of ['/../package.json', '/bridge/server.js', '/node_modules/ws/package.json', '/%2e%2e/package.json'])
            assert.equal ((await get (b.port, p)).status, 404, p);
        assert.equal ((await get (b.port, '/', 'evil.example:80')).status, 421);
    }
    finally
    {
        await b.close();
        await udp.close();
    }
});

test ('only the page of this run gets in: another origin or a wrong token is refused and counted', async () => {
    const udp = await udpListener();
    const b = await bridge ({ motionPort: udp.port });
    try
    {
        const cases = [
            [{ origin: 'http://evil.example' }, 403],
            [{ origin: `http://localhost:${b.port}` }, 403],
            [{ token: 'wrong' }, 403],
            [{ token: '' }, 403],
        ];
        for (const [options, status] of cases)
            assert.equal ((await connect (b, options)).refused, status, JSON.stringify (options));
        assert.equal (b.stats.refused, cases.length);
        const { ws } = await connect (b);
        assert.ok (ws);
        ws.close();
    }
    finally
    {
        await b.close();
        await udp.close();
    }
});

test ('values reach the port clamped; bad messages are dropped, counted and never forwarded', async () => {
    const udp = await udpListener();
    const b = await bridge ({ motionPort: udp.port });
    try
    {
        const { ws } = await connect (b);
        ws.send ('not json');
        ws.send (motion ([0.1, 0.2]));
        ws.send (motion ([NaN, 0, 0, 0, 0, 0, 0, 0, 0, 0]));
        ws.send (motion ([1.5, -2, 0.25, 0.5, 0.6, 0.1, 0.2, 0.3, 0.4, 0], { frameTime: Date.now() }));
        assert.equal (await udp.nth (0), '1.0000,0.0000,0.2500,0.5000,1,0.1000,0.2000,0.3000,0.4000,0');
        assert.equal (b.stats.dropped, 3);
        ws.close();
        // The page went away: the hands go to rest.
        assert.equal (await udp.nth (1), REST);
    }
    finally
    {
        await b.close();
        await udp.close();
    }
});

test ('closing the bridge sends the rest values', async () => {
    const udp = await udpListener();
    const b = await bridge ({ motionPort: udp.port });
    const { ws } = await connect (b);
    ws.send (motion ([0.9, 0.9, 0.9, 0.9, 1, 0.9, 0.9, 0.9, 0.9, 1]));
    await udp.nth (0);
    await b.close();
    assert.equal (await udp.nth (1), REST);
    await udp.close();
});

test ('the page hears whether Halcyra is listening on the port', async () => {
    const held = await udpListener();
    const free = await freeUdpPort();
    for (const [port, listening] of [[held.port, true], [free, false]])
    {
        const lines = [];
        const b = await bridge ({ motionPort: port, log: (t) => lines.push (t) });
        try
        {
            const { ws } = await connect (b);
            const status = await new Promise ((resolve) => ws.once ('message', (d) => resolve (JSON.parse (String (d)))));
            assert.equal (status.type, 'status');
            assert.equal (status.listening, listening, `port ${port}`);
            if (! listening)
                assert.ok (lines.some ((l) => l.startsWith ('Halcyra is not running')), lines.join ('\n'));
            ws.close();
        }
        finally
        {
            await b.close();
        }
    }
    await held.close();
});

test ('a page port in use is an error that says so', async () => {
    const udp = await udpListener();
    const first = await bridge ({ motionPort: udp.port });
    try
    {
        await assert.rejects (bridge ({ motionPort: udp.port, httpPort: first.port }), new RegExp (`port ${first.port} is in use`));
    }
    finally
    {
        await first.close();
        await udp.close();
    }
});

test ('--record writes what was sent as a motion log', async () => {
    const udp = await udpListener();
    const file = path.join (tempDir(), 'take.csv');
    const b = await bridge ({ motionPort: udp.port, record: file });
    const { ws } = await connect (b);
    for (let i = 0; i < 5; ++i)
    {
        ws.send (motion ([i / 4, 0.5, 0, 0, 1, 0.5, 0.5, 0, 0, 0]));
        await udp.nth (i);
        await sleep (40);
    }
    await b.close();
    await udp.close();
    const lines = fs.readFileSync (file, 'utf8').trim().split ('\n');
    assert.match (lines[0], /^# time_ms,/);
    const rows = lines.slice (1).map ((l) => l.split (',').map (Number));
    assert.equal (rows.length, 6);   // five takes and the rest on closing
    for (const r of rows)
    {
        assert.equal (r.length, 11);
        assert.ok (r.slice (1).every ((v) => v >= 0 && v <= 1));
    }
    assert.equal (rows[0][0], 0);
    assert.ok (rows.every ((r, i) => i === 0 || r[0] >= rows[i - 1][0]));
    assert.deepEqual (rows.at (-1).slice (1), [...REST_VALUES]);
});

test ('--send-to names the host the datagrams go to', async () => {
    const udp = await udpListener();
    const b = await bridge ({ motionPort: udp.port, sendTo: 'localhost' });
    try
    {
        assert.equal (b.destination, `localhost:${udp.port}`);
        const { ws } = await connect (b);
        ws.send (motion ([0.25, 0.5, 0, 0, 1, 0.5, 0.5, 0, 0, 0]));
        assert.equal (await udp.nth (0), '0.2500,0.5000,0.0000,0.0000,1,0.5000,0.5000,0.0000,0.0000,0');
        ws.close();
    }
    finally
    {
        await b.close();
        await udp.close();
    }
});
