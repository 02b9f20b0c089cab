// The page's files, served from the installed tree only: a fixed list made at start, so no
// request can name anything else. The page's policy lets it talk to its own origin and the
// bridge, and nowhere else.

import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.json': 'application/json',
    '.task': 'application/octet-stream', '.svg': 'image/svg+xml',
};

export function contentSecurityPolicy (origin, bridgeUrl)
{
    return [
        "default-src 'none'",
        // The landmarker compiles WebAssembly and starts its own workers from our origin.
        "script-src 'self' 'wasm-unsafe-eval'",
        "worker-src 'self' blob:",
        "style-src 'self'",
        "img-src 'self' data: blob:",
        "media-src 'self' blob: mediastream:",
        `connect-src ${origin} ${bridgeUrl}`,
        "base-uri 'none'",
        "form-action 'none'",
        "frame-ancestors 'none'",
    ].join ('; ');
}

function listFiles (dir, urlPrefix, filter, into)
{
    for (const name of fs.readdirSync (dir))
    {
        const file = path.join (dir, name);
        if (fs.statSync (file).isFile() && filter (name))
            into.set (`${urlPrefix}${name}`, file);
    }
}

/** Map of URL path → file for the page, the landmarker's files and the model bundles. */
export function pageFiles ({ pageDir, visionDir, modelDir })
{
    const files = new Map();
    listFiles (pageDir, '/', (n) => TYPES[path.extname (n)] !== undefined, files);
    files.set ('/', path.join (pageDir, 'index.html'));
    files.set ('/vendor/tasks-vision/vision_bundle.mjs', path.join (visionDir, 'vision_bundle.mjs'));
    listFiles (path.join (visionDir, 'wasm'), '/vendor/tasks-vision/wasm/', (n) => /\.(js|wasm)$/.test (n), files);
    listFiles (modelDir, '/models/', (n) => /\.task$|^provenance\.json$/.test (n), files);
    for (const m of ['hand_landmarker_lite.task', 'hand_landmarker_full.task'])
    {
        if (! files.has (`/models/${m}`))
            throw new Error (`model bundle missing: ${path.join (modelDir, m)} (build it with: node model/assemble.js ${modelDir})`);
    }
    return files;
}

export function serveFile (req, res, files, csp)
{
    const url = new URL (req.url, 'http://host');
    const file = files.get (url.pathname);
    if ((req.method !== 'GET' && req.method !== 'HEAD') || file === undefined)
    {
        res.writeHead (req.method === 'GET' || req.method === 'HEAD' ? 404 : 405, { 'content-type': 'text/plain' });
        res.end ('not found\n');
        return;
    }
    const type = TYPES[path.extname (file)] ?? 'application/octet-stream';
    const headers = {
        'content-type': type,
        'content-length': fs.statSync (file).size,
        'cache-control': 'no-store',
        'x-content-type-options': 'nosniff',
        'referrer-policy': 'no-referrer',
        'cross-origin-resource-policy': 'same-origin',
    };
    if (type.startsWith ('text/html'))
    {
        headers['content-security-policy'] = csp;
        headers['permissions-policy'] = 'camera=(self), microphone=()';
    }
    res.writeHead (200, headers);
    if (req.method === 'HEAD')
        res.end();
    else
        fs.createReadStream (file).pipe (res);
}
