#!/usr/bin/env node
// halcyra-hands: play Halcyra with your hands through the webcam. Starts the bridge, opens the
// tracking page in the browser and prints its address; Ctrl+C puts the hands back to rest.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { USAGE, parseOptions } from '../bridge/options.js';
import { startBridge } from '../bridge/server.js';

const root = path.resolve (path.dirname (fileURLToPath (import.meta.url)), '..');

function version ()
{
    if (process.env.HALCYRA_VERSION)
        return process.env.HALCYRA_VERSION;
    return JSON.parse (fs.readFileSync (path.join (root, 'package.json'), 'utf8')).version;
}

function visionDir ()
{
    const require = createRequire (path.join (root, 'bin', 'noop.js'));
    return path.dirname (require.resolve ('@mediapipe/tasks-vision'));
}

function openBrowser (url)
{
    // $BROWSER first (a user's own choice), then the desktop's opener.
    const command = process.env.BROWSER || 'xdg-open';
    try
    {
        const child = spawn (command, [url], { detached: true, stdio: 'ignore' });
        child.on ('error', () => console.log (`could not start '${command}': open the address above yourself`));
        child.unref();
    }
    catch
    {
        console.log (`could not start '${command}': open the address above yourself`);
    }
}

async function main ()
{
    const parsed = parseOptions (process.argv.slice (2), process.env);
    if (parsed.help) { console.log (USAGE); return 0; }
    if (parsed.version) { console.log (`halcyra-hands ${version()}`); return 0; }
    if (parsed.error) { console.error (`halcyra-hands: ${parsed.error}`); return 2; }
    const o = parsed.options;

    let bridge;
    try
    {
        bridge = await startBridge ({
            ...o,
            pageDir: path.join (root, 'page'),
            visionDir: visionDir(),
            modelDir: process.env.HALCYRA_HANDS_MODELS || path.join (root, 'models'),
            log: (text) => console.log (text),
        });
    }
    catch (e)
    {
        console.error (`halcyra-hands: ${e.message}`);
        return 1;
    }

    // Before the address is printed: whoever reads it may stop us at once.
    let stopping = false;
    const stop = async (why) => {
        if (stopping)
            return;
        stopping = true;
        console.log (`\n${why}: both hands back to rest`);
        await bridge.close();
        process.exit (0);
    };
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'])
        process.on (signal, () => stop (signal));
    // Even a fault of our own leaves the hands at rest, not where they were.
    process.on ('uncaughtException', async (e) => {
        console.error (`halcyra-hands: ${e.stack ?? e.message}`);
        await bridge.close().catch (() => {});
        process.exit (1);
    });

    console.log (`halcyra-hands ${version()}: sending hand motion to ${bridge.destination} (at most ${o.rateHz} a second)`);
    if (o.record)
        console.log (`recording to ${path.resolve (o.record)}`);
    console.log (`open this page to track your hands (keep it to yourself: the address holds this run's key):\n  ${bridge.pageUrl}`);
    if (o.browser)
        openBrowser (bridge.pageUrl);
    return null;
}

const code = await main();
if (code !== null)
    process.exit (code);
