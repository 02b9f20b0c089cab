// Real sockets on loopback for the bridge's tests: a UDP listener standing in for Halcyra on a
// port of the test's own (never 7001), and a bridge with placeholder model files.

import dgram from 'node:dgram';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { startBridge } from '../bridge/server.js';

export const handsRoot = path.resolve (path.dirname (fileURLToPath (import.meta.url)), '..');
export const visionDir = path.dirname (createRequire (path.join (handsRoot, 'x.js')).resolve ('@mediapipe/tasks-vision'));

export function tempDir ()
{
    return fs.mkdtempSync (path.join (os.tmpdir(), 'halcyra-hands-test-'));
}

/** A model folder with stand-in bundles (the bridge only serves them). */
export function placeholderModels ()
{
    const dir = tempDir();
    for (const f of ['hand_landmarker_lite.task', 'hand_landmarker_full.task'])
        fs.writeFileSync (path.join (dir, f), 'placeholder');
    return dir;
}

/** A UDP listener on a free port: { port, datagrams: [text], next(timeoutMs), close() }. */
export async function udpListener ()
{
    const socket = dgram.createSocket ('udp4');
    const datagrams = [];
    const waiters = [];
    socket.on ('message', (m) => {
        datagrams.push (m.toString());
        while (waiters.length > 0 && waiters[0].index < datagrams.length)
            waiters.shift().resolve();
    });
    await new Promise ((resolve) => socket.bind (0, '127.0.0.1', resolve));
    return {
        port: socket.address().port,
        datagrams,
        /** Resolves with the datagram number `index` once it has come (or rejects after timeoutMs). */
        nth (index, timeoutMs = 3000)
        {
            if (index < datagrams.length)
                return Promise.resolve (datagrams[index]);
            return new Promise ((resolve, reject) => {
                const w = { index, resolve: () => resolve (datagrams[index]) };
                waiters.push (w);
                waiters.sort ((a, b) => a.index - b.index);
                setTimeout (() => reject (new Error (`datagram ${index} did not come in ${timeoutMs} ms (got ${datagrams.length})`)), timeoutMs).unref();
            });
        },
        close: () => new Promise ((resolve) => socket.close (resolve)),
    };
}

/** A port that nothing holds (bound and released). */
export async function freeUdpPort ()
{
    const s = dgram.createSocket ('udp4');
    await new Promise ((resolve) => s.bind (0, '127.0.0.1', resolve));
    const port = s.address().port;
    await new Promise ((resolve) => s.close (resolve));
    return port;
}

export function bridge (options)
{
    return startBridge ({
        pageDir: path.join (handsRoot, 'page'), visionDir, modelDir: placeholderModels(), probeMs: 200, ...options,
    });
}

export const sleep = (ms) => new Promise ((resolve) => setTimeout (resolve, ms));
