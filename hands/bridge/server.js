// The bridge: serves the page on 127.0.0.1, accepts its one WebSocket (its own origin, this run's
// token), and turns the values it sends into motion datagrams.

import crypto from 'node:crypto';
import dgram from 'node:dgram';
import dns from 'node:dns/promises';
import http from 'node:http';
import { WebSocketServer } from 'ws';
import { MAX_MESSAGE_BYTES, parseMessage } from './messages.js';
import { MotionRecorder } from './recorder.js';
import { MotionSender, realClock } from './sender.js';
import { isLoopbackHost, isUdpPortHeld } from './portProbe.js';
import { contentSecurityPolicy, pageFiles, serveFile } from './staticFiles.js';

export const MOTION_PORT = 7001;
const LISTEN_HOST = '127.0.0.1';

function sameText (a, b)
{
    const x = Buffer.from (String (a)), y = Buffer.from (String (b));
    return x.length === y.length && crypto.timingSafeEqual (x, y);
}

function listen (server, port)
{
    return new Promise ((resolve, reject) => {
        server.once ('error', (e) => reject (e.code === 'EADDRINUSE'
            ? new Error (`port ${port} is in use on ${LISTEN_HOST}: choose another with --http-port (or leave it out for a free one)`)
            : e));
        server.listen (port, LISTEN_HOST, () => resolve (server.address().port));
    });
}

/**
 * Starts the bridge. options: pageDir, visionDir, modelDir; httpPort (0: any free port);
 * sendTo (host), motionPort; rateHz; staleMs; record (file or null); clock (tests);
 * probeMs (how often the listening check runs); log(text).
 */
export async function startBridge (options)
{
    const o = { httpPort: 0, sendTo: '127.0.0.1', motionPort: MOTION_PORT, rateHz: 30, staleMs: 500, record: null,
                probeMs: 2000, log: () => {}, ...options };
    const files = pageFiles (o);

    let address;
    try
    {
        ({ address } = await dns.lookup (o.sendTo, { family: 4 }));
    }
    catch
    {
        throw new Error (`cannot find the host '${o.sendTo}' to send to`);
    }

    const socket = dgram.createSocket ('udp4');
    const recorder = o.record ? new MotionRecorder (o.record) : null;
    const stats = { sent: 0, dropped: 0, refused: 0, connections: 0, lastDropReason: null, listening: null };
    const sender = new MotionSender ({
        rateHz: o.rateHz, staleMs: o.staleMs, clock: o.clock ?? realClock,
        send: (text) => new Promise ((resolve) => socket.send (text, o.motionPort, address, () => resolve())),
        onSent: (text, values, at) => {
            ++stats.sent;
            recorder?.write (text, at);
        },
    });

    const server = http.createServer();
    const port = await listen (server, o.httpPort).catch ((e) => {
        socket.close();
        recorder?.close();
        sender.stop();
        throw e;
    });
    const origin = `http://${LISTEN_HOST}:${port}`;
    const bridgeUrl = `ws://${LISTEN_HOST}:${port}`;
    const token = crypto.randomBytes (18).toString ('base64url');
    const csp = contentSecurityPolicy (origin, bridgeUrl);
    const allowedHosts = new Set ([`${LISTEN_HOST}:${port}`, `localhost:${port}`]);

    server.on ('request', (req, res) => {
        // A page elsewhere that rebinds a name to 127.0.0.1 still sends its own name as the host.
        if (! allowedHosts.has (req.headers.host))
        {
            res.writeHead (421, { 'content-type': 'text/plain' });
            res.end ('wrong host\n');
            return;
        }
        serveFile (req, res, files, csp);
    });

    const wss = new WebSocketServer ({ noServer: true, maxPayload: MAX_MESSAGE_BYTES });
    let page = null;

    server.on ('upgrade', (req, sock, head) => {
        const url = new URL (req.url, origin);
        const ok = url.pathname === '/motion' && req.headers.origin === origin && allowedHosts.has (req.headers.host)
                   && sameText (url.searchParams.get ('token') ?? '', token);
        if (! ok)
        {
            ++stats.refused;
            o.log (`refused a connection from origin ${req.headers.origin ?? '(none)'}`);
            sock.end ('HTTP/1.1 403 Forbidden\r\nConnection: close\r\n\r\n');
            return;
        }
        wss.handleUpgrade (req, sock, head, (ws) => {
            // One page plays at a time: a reloaded page replaces the old connection.
            page?.close (4000, 'replaced by a newer page');
            page = ws;
            ++stats.connections;
            sendStatus();
            ws.on ('message', (data, isBinary) => {
                const m = parseMessage (data, isBinary);
                if (m.kind === 'motion')
                    sender.update (m.values, m.frameTime);
                else if (m.kind === 'rest')
                    sender.rest();
                else
                {
                    ++stats.dropped;
                    stats.lastDropReason = m.reason;
                }
            });
            ws.on ('close', () => {
                if (page === ws)
                {
                    page = null;
                    sender.rest();
                }
            });
            ws.on ('error', () => {});
        });
    });

    const destination = `${o.sendTo}:${o.motionPort}`;
    function status ()
    {
        return {
            type: 'status', listening: stats.listening, destination, rateHz: o.rateHz,
            sent: stats.sent, dropped: stats.dropped, latencyMs: sender.latencyMs(),
        };
    }
    function sendStatus ()
    {
        if (page !== null && page.readyState === page.OPEN)
            page.send (JSON.stringify (status()));
    }

    // Is Halcyra listening? Only a port on this machine can be checked.
    let lastListening;
    async function probe ()
    {
        stats.listening = isLoopbackHost (address) ? await isUdpPortHeld (o.motionPort) : null;
        if (stats.listening !== lastListening)
        {
            lastListening = stats.listening;
            if (stats.listening === false)
                o.log (`Halcyra is not running: nothing listens on UDP port ${o.motionPort}`);
            else if (stats.listening === true)
                o.log (`Halcyra is listening on UDP port ${o.motionPort}`);
            sendStatus();
        }
    }
    await probe();
    const probeTimer = setInterval (() => { probe().catch (() => {}); }, o.probeMs);
    const statusTimer = setInterval (sendStatus, 500);

    let closed = false;
    async function close ()
    {
        if (closed)
            return;
        closed = true;
        clearInterval (probeTimer);
        clearInterval (statusTimer);
        await sender.close();
        recorder?.close();
        for (const c of wss.clients)
            c.terminate();
        const done = new Promise ((resolve) => server.close (() => resolve()));
        server.closeAllConnections?.();
        await done;
        socket.close();
    }

    return {
        port, origin, token, destination,
        url: `${origin}/`,
        pageUrl: `${origin}/#token=${token}`,
        stats, status, sender, close,
    };
}
