#!/usr/bin/env node
// Makes the synthetic footage for the browser test: posed generic hand models rendered with
// three in headless Chromium, written as a .y4m clip that Chromium's fake camera plays.
//   node e2e/footage/make.js OUT.y4m [--png FRAME_SECONDS OUT.png]

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch } from '../chromium.js';
import { DURATION, FPS, HEIGHT, WIDTH } from './timeline.js';

const here = path.dirname (fileURLToPath (import.meta.url));
const modules = path.resolve (here, '..', '..', 'node_modules');
const ROOTS = {
    '/three/': path.join (modules, 'three'),
    '/hands-assets/': path.join (modules, '@webxr-input-profiles', 'assets', 'dist', 'profiles', 'generic-hand'),
    '/footage/': here,
};
const TYPES = { '.js': 'text/javascript', '.html': 'text/html', '.glb': 'model/gltf-binary' };

export function serveFootage ()
{
    const server = http.createServer ((req, res) => {
        const url = new URL (req.url, 'http://x');
        for (const [prefix, dir] of Object.entries (ROOTS))
        {
            if (! url.pathname.startsWith (prefix))
                continue;
            const file = path.resolve (dir, '.' + decodeURIComponent (url.pathname.slice (prefix.length - 1)));
            if (file.startsWith (dir) && fs.existsSync (file) && fs.statSync (file).isFile())
            {
                res.writeHead (200, { 'content-type': TYPES[path.extname (file)] ?? 'application/octet-stream' });
                fs.createReadStream (file).pipe (res);
                return;
            }
        }
        res.writeHead (404);
        res.end();
    });
    return new Promise ((resolve) => server.listen (0, '127.0.0.1', () => resolve (server)));
}

export async function makeFootage (out, { query = '', png = null } = {})
{
    const server = await serveFootage();
    const browser = await launch();
    try
    {
        const page = await browser.context.newPage();
        const errors = [];
        page.on ('pageerror', (e) => errors.push (e.message));
        await page.goto (`http://127.0.0.1:${server.address().port}/footage/scene.html${query}`);
        await page.waitForFunction (() => window.footage?.ready, null, { timeout: 60000 }).catch (() => {
            throw new Error (`the scene did not load: ${errors.join ('; ')}`);
        });
        if (png)
        {
            await page.evaluate ((t) => window.footage.render (t), png.t);
            await (await page.$ ('canvas')).screenshot ({ path: png.file });
            return;
        }
        const frames = Math.round (DURATION * FPS);
        const temp = `${out}.part`;
        const fd = fs.openSync (temp, 'w');
        fs.writeSync (fd, `YUV4MPEG2 W${WIDTH} H${HEIGHT} F${FPS}:1 Ip A1:1 C420jpeg\n`);
        for (let i = 0; i < frames; ++i)
        {
            const b64 = await page.evaluate ((t) => window.footage.frameI420 (t), i / FPS);
            fs.writeSync (fd, 'FRAME\n');
            fs.writeSync (fd, Buffer.from (b64, 'base64'));
        }
        fs.closeSync (fd);
        fs.renameSync (temp, out);
        return frames;
    }
    finally
    {
        await browser.close();
        server.close();
    }
}

if (process.argv[1] && fileURLToPath (import.meta.url) === fs.realpathSync (process.argv[1]))
{
    const [out, flag, t, png] = process.argv.slice (2);
    if (! out)
    {
        console.error ('usage: node e2e/footage/make.js OUT.y4m [--png SECONDS OUT.png]');
        process.exit (2);
    }
    const started = Date.now();
    if (flag === '--png')
        await makeFootage (null, { query: process.env.HALCYRA_FOOTAGE_QUERY ?? '', png: { t: +t, file: png } });
    else
    {
        const frames = await makeFootage (path.resolve (out), { query: process.env.HALCYRA_FOOTAGE_QUERY ?? '' });
        console.log (`wrote ${frames} frames (${WIDTH}×${HEIGHT}, ${FPS} fps) to ${out} in ${((Date.now() - started) / 1000).toFixed (1)} s`);
    }
}
