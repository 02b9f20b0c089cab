// The player's settings and calibration, kept in this browser (per user) between runs.

import { defaultCalibration, sanitiseCalibration } from './calibration.js';

const SETTINGS_KEY = 'halcyra-hands.settings.v1';
const CALIBRATION_KEY = 'halcyra-hands.calibration.v1';

export const DEFAULT_SETTINGS = Object.freeze ({ model: 'lite', delegate: 'CPU', mirrored: false, swap: false, minCutoff: 1.0, beta: 2.0 });

function read (key)
{
    try { return JSON.parse (localStorage.getItem (key)); } catch { return null; }
}

function write (key, value)
{
    try { localStorage.setItem (key, JSON.stringify (value)); } catch { /* private mode: nothing kept */ }
}

export function loadSettings ()
{
    const s = read (SETTINGS_KEY) ?? {};
    const out = { ...DEFAULT_SETTINGS };
    if (s.model === 'lite' || s.model === 'full') out.model = s.model;
    if (s.delegate === 'CPU' || s.delegate === 'GPU') out.delegate = s.delegate;
    if (typeof s.mirrored === 'boolean') out.mirrored = s.mirrored;
    if (typeof s.swap === 'boolean') out.swap = s.swap;
    if (Number.isFinite (s.minCutoff) && s.minCutoff >= 0.1 && s.minCutoff <= 5) out.minCutoff = s.minCutoff;
    if (Number.isFinite (s.beta) && s.beta >= 0 && s.beta <= 10) out.beta = s.beta;
    return out;
}

export const saveSettings = (s) => write (SETTINGS_KEY, s);
export const loadCalibration = () => sanitiseCalibration (read (CALIBRATION_KEY));
export const saveCalibration = (c) => write (CALIBRATION_KEY, c);

export function resetCalibration ()
{
    try { localStorage.removeItem (CALIBRATION_KEY); } catch { /* nothing kept anyway */ }
    return defaultCalibration();
}
