// Headless Chromium for the browser tests, the footage maker and the benchmark: Debian's
// /usr/bin/chromium driven by playwright-core (which downloads nothing), with a throw-away
// profile and everything that would reach the network switched off.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.HALCYRA_CHROMIUM || '/usr/bin/chromium';

export const BASE_ARGS = [
    '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--disable-quic', '--disable-default-apps', '--disable-extensions',
    '--metrics-recording-only', '--no-default-browser-check',
];

/** { context, close() }; fakeVideo: a .y4m file for the fake camera, or null for no camera flags. */
export async function launch ({ fakeVideo = null, extraArgs = [] } = {})
{
    if (! fs.existsSync (CHROMIUM))
        throw new Error (`no browser at ${CHROMIUM} (Debian package chromium)`);
    const profile = fs.mkdtempSync (path.join (os.tmpdir(), 'halcyra-hands-chromium-'));
    const args = [...BASE_ARGS, ...extraArgs];
    if (fakeVideo)
        args.push ('--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-video-capture=${fakeVideo}`);
    const context = await chromium.launchPersistentContext (profile, {
        executablePath: CHROMIUM, headless: true, args, viewport: { width: 1280, height: 800 },
    });
    return {
        context,
        profile,
        close: async () => {
            await context.close().catch (() => {});
            fs.rmSync (profile, { recursive: true, force: true });
        },
    };
}
