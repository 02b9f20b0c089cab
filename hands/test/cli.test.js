import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import path from 'node:path';
import { REST_VALUES, formatDatagram } from '../page/motion.js';
import { handsRoot, placeholderModels, tempDir, udpListener } from './bridgeHelpers.js';

const BIN = path.join (handsRoot, 'bin', 'halcyra-hands.js');
const run = (args, env = {}) => spawnSync (process.execPath, [BIN, ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env }, timeout: 20000 });

test ('--version, --help, and refusals of bad options', () => {
    assert.match (run (['--version'], { HALCYRA_VERSION: '9.8.7' }).stdout, /^halcyra-hands 9\.8\.7\n$/);
    const help = run (['--help']);
    assert.equal (help.status, 0);
    for (const option of ['--http-port', '--send-to', '--no-browser', '--record', '--rate', '--version'])
        assert.ok (help.stdout.includes (option), option);
    const table = [
        [['--bogus'], /--bogus: unknown option/],
        [['--http-port', 'x'], /--http-port 'x'/],
        [['--http-port', '70000'], /--http-port '70000'/],
        [['--rate', '0'], /--rate '0'/],
        [['--rate', '500'], /--rate '500'/],
        [['--send-to'], /--send-to needs a value/],
        [['--send-to', 'a b'], /--send-to 'a b'/],
    ];
    for (const [args, message] of table)
    {
        const r = run (args);
        assert.equal (r.status, 2, args.join (' '));
        assert.match (r.stderr, message);
    }
    assert.match (run (['--no-browser'], { HALCYRA_HANDS_MOTION_PORT: '7001x' }).stderr, /HALCYRA_HANDS_MOTION_PORT/);
});

test ('a missing model is said plainly', () => {
    const noModels = run (['--no-browser'], { HALCYRA_HANDS_MODELS: tempDir(), HALCYRA_HANDS_MOTION_PORT: '9' });
    assert.equal (noModels.status, 1);
    assert.match (noModels.stderr, /model bundle missing/);
});

test ('it prints the page\'s address and, stopped by a signal, puts both hands at rest and exits', async () => {
    for (const signal of ['SIGINT', 'SIGTERM'])
    {
        const udp = await udpListener();
        const child = spawn (process.execPath, [BIN, '--no-browser'], {
            stdio: ['ignore', 'pipe', 'pipe'],
            env: { ...process.env, HALCYRA_HANDS_MODELS: placeholderModels(), HALCYRA_HANDS_MOTION_PORT: String (udp.port) },
        });
        let out = '';
        child.stdout.on ('data', (d) => { out += d; });
        await new Promise ((resolve, reject) => {
            const timer = setTimeout (() => reject (new Error (`no address printed: ${out}`)), 10000);
            child.stdout.on ('data', () => {
                if (/http:\/\/127\.0\.0\.1:\d+\/#token=\S+/.test (out)) { clearTimeout (timer); resolve(); }
            });
        });
        try
        {
            assert.match (out, /Halcyra is listening on UDP port/);   // the test's listener holds the port
            const exited = new Promise ((resolve) => child.on ('exit', (code) => resolve (code)));
            child.kill (signal);
            assert.equal (await exited, 0, signal);
            assert.equal (await udp.nth (0), formatDatagram (REST_VALUES));
        }
        finally
        {
            // A failure must not leave the child or the socket holding the test open.
            child.kill ('SIGKILL');
            child.stdout.destroy();
            child.stderr.destroy();
            await udp.close();
        }
    }
});
