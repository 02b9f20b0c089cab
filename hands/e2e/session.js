// One run of the whole chain for the browser test and the benchmark: the bridge (in this
// process) sending to a UDP listener of ours, the page in headless Chromium watching the
// synthetic footage through the fake camera. Every request the browser makes is checked: only
// the bridge's own address may be reached.

import path from 'node:path';
import { launch } from './chromium.js';
import { browserCpuMs } from './cpuTime.js';
import { startBridge } from '../bridge/server.js';
import { handsRoot, udpListener, visionDir } from '../test/bridgeHelpers.js';

export async function runSession ({ footage, modelDir, seconds, record = null, model = 'lite', delegate = 'CPU', calibrate = false, onState = null })
{
    const udp = await udpListener();
    const received = [];   // { at (ms, this process's clock), text, values }
    const originalPush = udp.datagrams.push.bind (udp.datagrams);
    udp.datagrams.push = (text) => {
        received.push ({ at: Date.now(), text, values: text.split (',').map (Number) });
        return originalPush (text);
    };
    const bridge = await startBridge ({ pageDir: path.join (handsRoot, 'page'), visionDir, modelDir, motionPort: udp.port, record });
    const browser = await launch ({ fakeVideo: footage });
    const outside = [];
    const states = [];
    const errors = [];
    try
    {
        await browser.context.route ('**/*', (route) => {
            const url = route.request().url();
            if (url.startsWith (bridge.origin + '/'))
                return route.continue();
            outside.push (url);
            return route.abort();
        });
        const page = await browser.context.newPage();
        page.on ('pageerror', (e) => errors.push (e.message));
        await page.addInitScript (({ model, delegate }) => {
            localStorage.setItem ('halcyra-hands.settings.v1', JSON.stringify ({ model, delegate }));
        }, { model, delegate });
        await page.goto (bridge.pageUrl);
        await page.waitForFunction (() => window.halcyraHands?.state.ready && window.halcyraHands.state.frames > 0, null, { timeout: 60000 });
        const start = Date.now();
        const cpuAtStart = { browser: browserCpuMs (browser.profile), bridge: process.cpuUsage(), frames: await page.evaluate (() => window.halcyraHands.state.frames) };
        while (Date.now() - start < seconds * 1000)
        {
            await page.waitForTimeout (250);
            const s = await page.evaluate (() => {
                const st = window.halcyraHands.state;
                return { fps: st.fps, cpuMs: st.cpuMs, hands: st.hands, assigned: st.assigned, latencyMs: st.latencyMs,
                         listening: st.listening, blocked: st.blocked.length, frames: st.frames, error: st.error };
            });
            states.push ({ at: Date.now(), ...s });
            onState?.(s);
        }
        const framesTracked = (await page.evaluate (() => window.halcyraHands.state.frames)) - cpuAtStart.frames;
        const bridgeCpu = process.cpuUsage (cpuAtStart.bridge);
        const cpu = {
            frames: framesTracked,
            browserMsPerFrame: (browserCpuMs (browser.profile) - cpuAtStart.browser) / Math.max (1, framesTracked),
            // This process runs the bridge (and the test's UDP listener).
            bridgeMsPerFrame: (bridgeCpu.user + bridgeCpu.system) / 1000 / Math.max (1, framesTracked),
        };

        // The guided calibration runs to its end and is kept in this browser (a reload finds it);
        // "Restore defaults" forgets it.
        let calibration = null;
        if (calibrate)
        {
            const KEY = 'halcyra-hands.calibration.v1';
            // Started as the left hand arrives: the footage's next rise then falls in the reach step.
            await page.waitForFunction (() => window.halcyraHands.state.values[4] === 0, null, { timeout: 30000, polling: 30 });
            await page.waitForFunction (() => window.halcyraHands.state.values[4] === 1, null, { timeout: 30000, polling: 30 });
            await page.click ('#calibrate');
            await page.waitForFunction (() => document.getElementById ('calibration').hidden, null, { timeout: 60000 });
            const done = await page.evaluate ((key) => ({ stored: JSON.parse (localStorage.getItem (key)), ranges: window.halcyraHands.tracker.calibration,
                                                         notes: document.getElementById ('calibration-notes').textContent }), KEY);
            await page.reload();
            await page.waitForFunction (() => window.halcyraHands?.state.ready, null, { timeout: 60000 });
            const reloaded = await page.evaluate (() => window.halcyraHands.tracker.calibration);
            await page.click ('#reset-calibration');
            const reset = await page.evaluate ((key) => ({ stored: localStorage.getItem (key), ranges: window.halcyraHands.tracker.calibration }), KEY);
            calibration = { ...done, reloaded, reset };
        }

        // Another tab in front: the browser stops drawing this one, and tracking must go on.
        const other = await browser.context.newPage();
        await other.bringToFront();
        const framesBefore = await page.evaluate (() => window.halcyraHands.state.frames);
        await page.waitForTimeout (3000);
        const background = { seconds: 3, frames: await page.evaluate (() => window.halcyraHands.state.frames) - framesBefore };
        await other.close();
        await page.bringToFront();

        const csp = await page.evaluate (async () => (await fetch (location.href)).headers.get ('content-security-policy'));
        const before = received.length;
        await page.close();   // the page goes away: its hands must go to rest
        await new Promise ((resolve) => setTimeout (resolve, 1500));
        return { received, afterClose: received.slice (before), states, cpu, background, calibration, outside, errors, csp, origin: bridge.origin, stats: { ...bridge.stats } };
    }
    finally
    {
        await browser.close();
        await bridge.close();
        await udp.close();
    }
}
