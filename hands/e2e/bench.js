#!/usr/bin/env node
// Benchmark: how fast the page tracks on this machine, per model, in headless Chromium on the
// CPU (WebAssembly) backend with the synthetic footage: frames tracked per second, the
// landmarker's milliseconds per frame (wall clock, in the page), the CPU time per tracked frame
// of every browser process and of the bridge, and the delay from a camera frame to its datagram.
//   node e2e/bench.js [SECONDS]   (HALCYRA_HANDS_MODELS, HALCYRA_HANDS_FOOTAGE as for the browser test)

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeFootage } from './footage/make.js';
import { runSession } from './session.js';

const here = path.dirname (fileURLToPath (import.meta.url));
const modelDir = process.env.HALCYRA_HANDS_MODELS ?? path.resolve (here, '..', 'models');
const footage = process.env.HALCYRA_HANDS_FOOTAGE ?? path.join (os.tmpdir(), 'halcyra-hands-footage.y4m');
const seconds = +(process.argv[2] ?? 20);

if (! fs.existsSync (footage))
    await makeFootage (footage);

const percentile = (xs, p) => { const s = [...xs].sort ((a, b) => a - b); return s[Math.min (s.length - 1, Math.floor (p * s.length))]; };

console.log (`halcyra-hands benchmark: ${os.cpus().length} × ${os.cpus()[0].model}, ${seconds} s per model, CPU backend, 640×480 footage at 30 fps`);
for (const model of ['lite', 'full'])
{
    const run = await runSession ({ footage, modelDir, seconds, model });
    const steady = run.states.slice (Math.floor (run.states.length / 4));   // after the model warmed up
    const fps = steady.map ((s) => s.fps), cpu = steady.map ((s) => s.cpuMs), latency = steady.map ((s) => s.latencyMs).filter ((v) => v !== null);
    console.log (`${model.padEnd (4)}  ${percentile (fps, 0.5).toFixed (1)} frames/s   landmarker ${percentile (cpu, 0.5).toFixed (0)} ms/frame (wall)`
                 + `   CPU ${run.cpu.browserMsPerFrame.toFixed (0)} ms/frame (all browser processes) + ${run.cpu.bridgeMsPerFrame.toFixed (1)} ms (this process: bridge and test driver)`
                 + `   frame to datagram median ${percentile (latency, 0.5).toFixed (0)} ms (90 %: ${percentile (latency, 0.9).toFixed (0)} ms)`);
}
