// End to end in a real browser: headless Chromium's fake camera plays synthetic footage of hands
// (e2e/footage), the page tracks them, the bridge sends datagrams to a UDP listener of ours, and
// the values are checked against what the footage does. Then the renderer plays the recorded
// motion, and the sound differs from the same phrase with the hands at rest.
//   HALCYRA_HANDS_MODELS   the assembled model bundles (the build's hands/models)
//   HALCYRA_HANDS_FOOTAGE  the .y4m clip (made first if missing or older than its sources)
//   HALCYRA_RENDER         halcyra-render, for the sound check (skipped without it)

import test, { before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeFootage } from './footage/make.js';
import { DURATION, SEGMENTS } from './footage/timeline.js';
import { runSession } from './session.js';
import { REST_VALUES } from '../page/motion.js';
import { defaultCalibration } from '../page/calibration.js';

const here = path.dirname (fileURLToPath (import.meta.url));
const modelDir = process.env.HALCYRA_HANDS_MODELS ?? path.resolve (here, '..', 'models');
const footage = process.env.HALCYRA_HANDS_FOOTAGE ?? path.join (os.tmpdir(), 'halcyra-hands-footage.y4m');
const work = fs.mkdtempSync (path.join (os.tmpdir(), 'halcyra-hands-e2e-'));

function footageIsCurrent ()
{
    if (! fs.existsSync (footage))
        return false;
    const made = fs.statSync (footage).mtimeMs;
    return ['timeline.js', 'scene.js', 'make.js'].every ((f) => fs.statSync (path.join (here, 'footage', f)).mtimeMs < made);
}

// The right hand appears at the sweep's start; its gate opens 150 ms later (plus a frame or two
// of tracking). Clip time of a datagram = SYNC + time since that gate opened.
const SYNC = SEGMENTS.find ((s) => s.name === 'sweep').from + 0.2;
const L = { palmX: 0, lift: 1, pinch: 2, open: 3, gate: 4 }, R = { palmX: 5, lift: 6, pinch: 7, open: 8, gate: 9 };

let run, cycle;

/** Datagrams of one whole loop of the clip, each with its clip time. */
function oneCycle (received)
{
    for (let i = 1; i < received.length; ++i)
    {
        // The hand's arrival after the clip's handless end, not the page starting mid-clip.
        const before = received.filter ((d) => d.at >= received[i].at - 2000 && d.at < received[i].at);
        if (received[i].values[R.gate] === 1 && before.length > 0 && before[0].at - (received[i].at - 2000) < 300
            && before.every ((d) => d.values[R.gate] === 0))
        {
            const edge = received[i].at;
            const end = edge + (DURATION - SYNC) * 1000;
            if (end > received.at (-1).at)
                break;
            return received.filter ((d) => d.at >= edge - SYNC * 1000 && d.at < end).map ((d) => ({ ...d, clip: SYNC + (d.at - edge) / 1000 }));
        }
    }
    return null;
}

const during = (from, to) => cycle.filter ((d) => d.clip >= from && d.clip < to);
const field = (rows, index) => rows.map ((d) => d.values[index]);
const median = (xs) => { const s = [...xs].sort ((a, b) => a - b); return s[Math.floor (s.length / 2)]; };
const mean = (xs) => xs.reduce ((a, b) => a + b, 0) / xs.length;

/** Rank correlation of the values with time: 1 for a steady rise. */
function rising (rows, index)
{
    const rank = (xs) => { const order = xs.map ((x, i) => [x, i]).sort ((a, b) => a[0] - b[0]); const r = []; order.forEach (([, i], k) => { r[i] = k; }); return r; };
    const a = rank (rows.map ((d) => d.clip)), b = rank (field (rows, index));
    const ma = mean (a), mb = mean (b);
    let num = 0, da = 0, db = 0;
    a.forEach ((x, i) => { num += (x - ma) * (b[i] - mb); da += (x - ma) ** 2; db += (b[i] - mb) ** 2; });
    return num / Math.sqrt (da * db);
}

before (async () => {
    if (! footageIsCurrent())
        await makeFootage (footage);
    // HALCYRA_HANDS_E2E_DUMP=FILE keeps a run's data; HALCYRA_HANDS_E2E_REPLAY=FILE checks a kept run again.
    run = process.env.HALCYRA_HANDS_E2E_REPLAY ? JSON.parse (fs.readFileSync (process.env.HALCYRA_HANDS_E2E_REPLAY, 'utf8'))
        : await runSession ({ footage, modelDir, seconds: 2 * DURATION + 3, record: path.join (work, 'take.csv'), calibrate: true });
    if (process.env.HALCYRA_HANDS_E2E_DUMP)
        fs.writeFileSync (process.env.HALCYRA_HANDS_E2E_DUMP, JSON.stringify (run));
    cycle = oneCycle (run.received);
    const last = run.states.at (-1);
    console.log (`# tracked at ${last.fps.toFixed (1)} fps, ${last.cpuMs.toFixed (0)} ms of landmarker per frame, `
                 + `frame to datagram ${last.latencyMs === null ? '?' : Math.round (last.latencyMs)} ms, ${run.received.length} datagrams`);
}, { timeout: 240000 });

test ('the page ran without errors and the chain delivered a whole loop of the clip', () => {
    assert.deepEqual (run.errors, []);
    assert.ok (run.states.every ((s) => s.error === null), JSON.stringify (run.states.find ((s) => s.error)));
    assert.ok (cycle !== null, `no whole loop: right gates ${run.received.map ((d) => d.values[R.gate]).join ('')}`);
    assert.ok (cycle.length > 30, `${cycle.length} datagrams in a loop`);
    assert.equal (run.stats.dropped, 0);
});

test ('palm X follows the right hand\'s sweep from the player\'s left to right', () => {
    const sweep = during (1.5, 3.2);
    assert.ok (rising (sweep, R.palmX) > 0.7, `rank correlation ${rising (sweep, R.palmX)}: ${field (sweep, R.palmX)}`);
    const x = field (sweep, R.palmX);
    assert.ok (mean (x.slice (-3)) - mean (x.slice (0, 3)) > 0.2, String (x));
});

test ('openness falls for the fist and comes back when the hand opens', () => {
    const open = median (field (during (1.5, 3.2), R.open));
    const fist = median (field (during (4.0, 4.5), R.open));
    const reopened = median (field (during (5.1, 5.5), R.open));
    assert.ok (fist < open - 0.3, `open ${open}, fist ${fist}`);
    assert.ok (reopened > fist + 0.3, `fist ${fist}, opened again ${reopened}`);
});

test ('pinch rises when thumb and index meet', () => {
    const apart = median (field (during (1.5, 3.2), R.pinch));
    const pinched = median (field (during (6.1, 6.7), R.pinch));
    assert.ok (pinched > apart + 0.1, `apart ${apart}, pinched ${pinched}`);
});

test ('a known left hand is the player\'s left: its lift follows the rise', () => {
    const rise = during (7.9, 9.6);
    assert.ok (rising (rise, L.lift) > 0.7, `rank correlation ${rising (rise, L.lift)}: ${field (rise, L.lift)}`);
    const lift = field (rise, L.lift);
    assert.ok (mean (lift.slice (-3)) - mean (lift.slice (0, 3)) > 0.2, String (lift));
});

test ('the gates go on and off with the hands', () => {
    const share = (rows, index) => mean (field (rows, index));
    assert.ok (share (during (1.5, 6.5), R.gate) > 0.9, 'right gate on while the right hand is there');
    assert.equal (share (during (1.5, 6.5), L.gate), 0, 'left gate off');
    assert.ok (share (during (7.9, 9.6), L.gate) > 0.9, 'left gate on while the left hand is there');
    assert.equal (share (during (7.9, 9.6), R.gate), 0, 'right gate off after the right hand left');
    // Without hands both hands are exactly at rest.
    for (const d of during (DURATION - 0.3, DURATION))
        assert.deepEqual (d.values, [...REST_VALUES]);
});

test ('nothing leaves the machine: no request but to the bridge, and the page\'s policy names only it', () => {
    assert.deepEqual (run.outside, []);
    const connect = run.csp.split (';').find ((d) => d.trim().startsWith ('connect-src')).trim().split (/\s+/).slice (1);
    assert.deepEqual (connect, [run.origin, run.origin.replace ('http:', 'ws:')]);
});

test ('calibration runs through its steps, is kept in the browser across a reload, and can be undone', () => {
    const c = run.calibration;
    assert.match (c.notes, /^Calibrated/);
    assert.deepEqual (c.stored, c.ranges);
    assert.deepEqual (c.reloaded, c.ranges);
    // Started as the left hand arrived, so its next rise came during the reach step: its lift
    // range was measured; the hands the steps did not see kept their ranges, and the notes say so.
    assert.notDeepEqual (c.ranges.left.lift, defaultCalibration().left.lift);
    assert.ok (c.ranges.left.lift[1] - c.ranges.left.lift[0] > 0.2, String (c.ranges.left.lift));
    assert.match (c.notes, /not seen long enough|too small/);
    assert.equal (c.reset.stored, null);
    assert.deepEqual (c.reset.ranges, defaultCalibration());
});

test ('tracking goes on while another tab is in front', () => {
    assert.ok (run.background.frames >= 2 * run.background.seconds, `${run.background.frames} frames in ${run.background.seconds} s behind another tab`);
});

test ('when the page closes, the hands go to rest', () => {
    assert.ok (run.afterClose.length > 0);
    assert.deepEqual (run.afterClose.at (-1).values, [...REST_VALUES]);
});

test ('the recorded take plays the renderer, and the hands change its sound', { skip: ! process.env.HALCYRA_RENDER && 'HALCYRA_RENDER not set' }, () => {
    // The take from the first right hand on, and the same rows with both hands at rest.
    const rows = fs.readFileSync (path.join (work, 'take.csv'), 'utf8').trim().split ('\n').slice (1).map ((l) => l.split (','));
    const first = rows.findIndex ((r) => r[10] === '1');
    assert.ok (first >= 0);
    const t0 = +rows[Math.max (0, first - 5)][0];
    const take = rows.filter ((r) => +r[0] >= t0 && +r[0] - t0 <= 8000).map ((r) => [String (+r[0] - t0), ...r.slice (1)]);
    const header = '# time_ms,lPalmX,lLift,lPinch,lOpen,lGate,rPalmX,rLift,rPinch,rOpen,rGate\n';
    fs.writeFileSync (path.join (work, 'hands.csv'), header + take.map ((r) => r.join (',')).join ('\n') + '\n');
    fs.writeFileSync (path.join (work, 'rest.csv'), header + take.map ((r) => [r[0], ...REST_VALUES].join (',')).join ('\n') + '\n');

    const render = (log, out) => execFileSync (process.env.HALCYRA_RENDER, ['--seed', '7', '--tail', '1', '--motion', log, '-o', out], { cwd: work });
    render ('hands.csv', 'hands.wav');
    render ('rest.csv', 'rest.wav');
    render ('rest.csv', 'rest-again.wav');
    const samples = (file) => {
        const b = fs.readFileSync (path.join (work, file));
        const data = b.indexOf ('data');
        return new Float32Array (b.buffer.slice (b.byteOffset + data + 8, b.byteOffset + data + 8 + b.readUInt32LE (data + 4)));
    };
    const a = samples ('hands.wav'), r = samples ('rest.wav');
    assert.equal (a.length, r.length);
    // The renders are repeatable, so any difference is the hands'.
    assert.deepEqual (samples ('rest-again.wav'), r);
    let diff = 0, energy = 0;
    for (let i = 0; i < a.length; ++i)
    {
        diff += (a[i] - r[i]) ** 2;
        energy += r[i] ** 2;
    }
    assert.ok (energy > 0);
    console.log (`# with the hands, the render differs from the hands-at-rest render by ${(100 * Math.sqrt (diff / energy)).toFixed (0)} % of its RMS level`);
    assert.ok (diff / energy > 0.01, `difference ${diff / energy} of the rest render's energy`);
});
