// The tracking page: camera → landmarker → tracker → bridge, with the live view, the bars, the
// settings and the guided calibration.

import { openCamera } from './camera.js';
import { createLandmarker } from './landmarks.js';
import { FrameLoop } from './frameLoop.js';
import { BridgeLink } from './link.js';
import { LandmarkView } from './view.js';
import { Bars } from './bars.js';
import { Tracker } from './tracker.js';
import { CalibrationSession } from './calibration.js';
import { playerPosition } from './mapping.js';
import { REST_VALUES } from './motion.js';
import { loadCalibration, loadSettings, resetCalibration, saveCalibration, saveSettings } from './settings.js';

const $ = (id) => document.getElementById (id);
const video = $('video');
const view = new LandmarkView ($('overlay'), video);
const bars = new Bars ($('bars'));
const settings = loadSettings();
const tracker = new Tracker ({ filter: { minCutoff: settings.minCutoff, beta: settings.beta } });
tracker.calibration = loadCalibration();
tracker.options = { mirrored: settings.mirrored, swap: settings.swap };

// What the page is doing, for the player and for the browser test.
const state = {
    frames: 0, fps: 0, cpuMs: null, values: [...REST_VALUES], hands: [], listening: null, bridge: 'connecting',
    latencyMs: null, model: settings.model, delegate: settings.delegate, ready: false, error: null, blocked: [],
    warning: null,
};
window.halcyraHands = { state, tracker };

function warn (text)
{
    state.warning = text;
    $('warning').hidden = ! text;
    $('warning').textContent = text ?? '';
}

function chip (id, text, kind)
{
    const c = $(id);
    c.textContent = text;
    c.classList.toggle ('good', kind === 'good');
    c.classList.toggle ('bad', kind === 'bad');
}

// Anything the policy stops (the landmarker's library reports usage to a remote address) is
// counted here and shown, so a player can see nothing left the machine.
document.addEventListener ('securitypolicyviolation', (e) => {
    state.blocked.push (e.blockedURI);
    $('policy').textContent = `${state.blocked.length} connection${state.blocked.length === 1 ? '' : 's'} to other addresses blocked: this page talks only to halcyra-hands.`;
});

const token = new URLSearchParams (location.hash.slice (1)).get ('token');
if (! token)
    warn ('This page needs the address halcyra-hands printed (it carries this run\'s key): open that address.');

const link = new BridgeLink (token ?? '', {
    onState: (s) => {
        state.bridge = s;
        chip ('chip-bridge', `bridge: ${s === 'replaced' ? 'another page took over' : s}`, s === 'connected' ? 'good' : 'bad');
    },
    onStatus: (s) => {
        if (s.type !== 'status')
            return;
        state.listening = s.listening;
        state.latencyMs = s.latencyMs;
        chip ('chip-halcyra', s.listening === true ? `Halcyra listening (${s.destination})`
                            : s.listening === false ? 'Halcyra is not running' : `sending to ${s.destination}`,
              s.listening === true ? 'good' : s.listening === false ? 'bad' : null);
        chip ('chip-latency', s.latencyMs === null ? 'latency —' : `latency ${Math.round (s.latencyMs)} ms`);
    },
});

// Settings
function bindSettings ()
{
    $('mirrored').checked = settings.mirrored;
    $('swap').checked = settings.swap;
    $('model').value = settings.model;
    $('delegate').value = settings.delegate;
    $('min-cutoff').value = settings.minCutoff;
    $('beta').value = settings.beta;
    const showFilter = () => {
        $('min-cutoff-value').textContent = settings.minCutoff.toFixed (1);
        $('beta-value').textContent = settings.beta.toFixed (1);
    };
    showFilter();
    const changed = () => {
        tracker.options = { mirrored: settings.mirrored, swap: settings.swap };
        tracker.setFilter ({ minCutoff: settings.minCutoff, beta: settings.beta });
        saveSettings (settings);
        showFilter();
    };
    $('mirrored').onchange = (e) => { settings.mirrored = e.target.checked; changed(); };
    $('swap').onchange = (e) => { settings.swap = e.target.checked; changed(); };
    $('min-cutoff').oninput = (e) => { settings.minCutoff = +e.target.value; changed(); };
    $('beta').oninput = (e) => { settings.beta = +e.target.value; changed(); };
    $('model').onchange = (e) => { settings.model = e.target.value; changed(); loadModel(); };
    $('delegate').onchange = (e) => { settings.delegate = e.target.value; changed(); loadModel(); };
}
bindSettings();

// Calibration
let calibration = null;
$('calibrate').onclick = () => {
    calibration = new CalibrationSession (tracker.calibration);
    $('calibration').hidden = false;
    $('calibration-notes').textContent = '';
};
$('reset-calibration').onclick = () => {
    tracker.calibration = resetCalibration();
    $('calibration-notes').textContent = 'Calibration back to the defaults.';
};

function feedCalibration (assigned, timeMs)
{
    const sample = (h) => (h ? { ...playerPosition (h.measure, settings.mirrored), pinch: h.measure.pinch, spread: h.measure.spread } : null);
    const at = calibration.feed (timeMs, { left: sample (assigned.left), right: sample (assigned.right) });
    if (at === null)
    {
        const result = calibration.finish();
        tracker.calibration = result.calibration;
        saveCalibration (result.calibration);
        $('calibration-notes').textContent = result.notes.length ? `Calibrated, but: ${result.notes.join ('; ')}.` : 'Calibrated.';
        $('calibration').hidden = true;
        calibration = null;
        return;
    }
    $('calibration-prompt').textContent = at.step.prompt;
    $('calibration-step').textContent = `step ${at.index + 1} of ${calibration.steps.length}${at.settling ? ' — get ready' : ''}`;
    $('calibration-progress').style.width = `${(at.progress * 100).toFixed (0)}%`;
}

// Tracking
let landmarker = null;
let loading = null;
async function loadModel ()
{
    const wanted = { model: settings.model, delegate: settings.delegate };
    loading = wanted;
    state.ready = false;
    chip ('chip-cpu', `loading ${wanted.model} model…`);
    try
    {
        const next = await createLandmarker (wanted);
        if (loading !== wanted)
        {
            next.close();
            return;
        }
        landmarker?.close();
        landmarker = next;
        state.model = wanted.model;
        state.delegate = wanted.delegate;
        state.ready = true;
    }
    catch (e)
    {
        state.error = `The hand model could not be loaded (${wanted.model}, ${wanted.delegate}): ${e.message}`;
        warn (state.error);
        if (wanted.delegate === 'GPU')
            warn (`${state.error}. Try "run on CPU".`);
    }
}

let lastFrameAt = null;
let fpsWindow = [];
let cpuWindow = [];
let lastAssigned = { left: null, right: null };

function publish (result, frameEpoch)
{
    state.values = result.values;
    link.sendMotion (result.values, frameEpoch);
    if (! document.hidden)
        bars.show (result.values);
}

function onFrame (frameTime)
{
    if (! landmarker)
        return;
    const t0 = performance.now();
    let hands;
    try
    {
        hands = landmarker.detect (video, t0);
    }
    catch (e)
    {
        state.error = e.message;
        return;
    }
    const t1 = performance.now();
    const aspect = (video.videoWidth || 4) / (video.videoHeight || 3);
    const result = tracker.process (hands, aspect, t1);
    lastFrameAt = t1;
    ++state.frames;
    fpsWindow.push (t1);
    fpsWindow = fpsWindow.filter ((t) => t1 - t < 2000);
    cpuWindow.push (t1 - t0);
    if (cpuWindow.length > 60)
        cpuWindow.shift();
    state.cpuMs = cpuWindow.reduce ((a, b) => a + b, 0) / cpuWindow.length;
    state.fps = fpsWindow.length > 1 ? (fpsWindow.length - 1) / ((fpsWindow.at (-1) - fpsWindow[0]) / 1000) : 0;
    lastAssigned = result.assigned;
    state.hands = hands.map ((h) => ({ label: h.label, score: h.score }));
    state.assigned = Object.fromEntries (['left', 'right'].map ((s) => [s, result.assigned[s]
        ? { label: result.assigned[s].label, x: result.assigned[s].measure.x, y: result.assigned[s].measure.y,
            pinch: result.assigned[s].measure.pinch, spread: result.assigned[s].measure.spread } : null]));
    publish (result, performance.timeOrigin + frameTime);
    if (calibration)
        feedCalibration (result.assigned, t1);
    if (! document.hidden)
    {
        view.draw (lastAssigned, ! settings.mirrored);
        chip ('chip-fps', `${state.fps.toFixed (0)} fps`);
        chip ('chip-cpu', `${state.cpuMs.toFixed (0)} ms/frame (${state.model}, ${state.delegate})`);
    }
}

function onIdle (now)
{
    if (lastFrameAt === null)
        return;
    const quiet = now - lastFrameAt;
    if (quiet > 250)
    {
        // No frames: the hands glide to rest here rather than freeze where they were.
        publish (tracker.nothing (now), null);
    }
    if (quiet > 1500 && ! state.warning?.startsWith ('Tracking stopped'))
        warn ('Tracking stopped: no camera frames are arriving (is the camera still connected?). The hands were put at rest.');
    else if (quiet <= 1500 && state.warning?.startsWith ('Tracking stopped'))
        warn (null);
}

window.addEventListener ('pagehide', () => link.rest());

try
{
    const camera = await openCamera (video);
    state.camera = camera.label;
    await loadModel();
    new FrameLoop (video, { onFrame, onIdle }).start();
}
catch (e)
{
    state.error = e.message;
    warn (e.message);
}
