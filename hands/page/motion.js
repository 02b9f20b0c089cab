// The ten motion values as Halcyra reads them, left hand first: palm X, lift, pinch, openness,
// gate; then the right hand. Shared by the page and the bridge.

export const FIELDS = ['palmX', 'lift', 'pinch', 'open', 'gate'];
export const LABELS = ['L Palm X', 'L Lift', 'L Pinch', 'L Hand Open', 'L Gate',
                       'R Palm X', 'R Lift', 'R Pinch', 'R Hand Open', 'R Gate'];

/** A hand that is gone, as the plug-in rests it. */
export const REST_HAND = Object.freeze ({ palmX: 0.5, lift: 0.5, pinch: 0, open: 0, gate: 0 });
export const REST_VALUES = Object.freeze ([0.5, 0.5, 0, 0, 0, 0.5, 0.5, 0, 0, 0]);

export const isGateIndex = (i) => i % 5 === 4;

export const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);

/** Ten values from two hands ({ palmX, lift, pinch, open, gate }). */
export function handsToValues (left, right)
{
    return [left, right].flatMap ((h) => FIELDS.map ((f) => h[f]));
}

/**
 * Ten numbers made safe to send: each finite and within 0 … 1, gates exactly 0 or 1. Returns null
 * when the input is not ten numbers (a message to drop, not to repair).
 */
export function sanitiseValues (values)
{
    if (! Array.isArray (values) || values.length !== 10)
        return null;
    const out = new Array (10);
    for (let i = 0; i < 10; ++i)
    {
        const v = values[i];
        if (typeof v !== 'number' || ! Number.isFinite (v))
            return null;
        out[i] = isGateIndex (i) ? (v >= 0.5 ? 1 : 0) : clamp01 (v);
    }
    return out;
}

/** Plain decimals, four places, gates as 0 or 1: '0.4200,0.8000,…' (at most 64 bytes). */
export function formatDatagram (values)
{
    return values.map ((v, i) => (isGateIndex (i) ? String (v >= 0.5 ? 1 : 0) : clamp01 (v).toFixed (4))).join (',');
}
