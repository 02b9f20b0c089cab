// The synthetic footage's script, shared by the renderer (which poses the hands) and the browser
// test (which knows when each move happens). Times in seconds from the start of the clip; the
// camera loops the clip. Positions are the player's: x 0 at their left … 1 at their right,
// lift 0 low … 1 high; curl 0 open … 1 fist; pinch 0 apart … 1 thumb on index.

export const FPS = 30;
export const WIDTH = 640, HEIGHT = 480;

export const SEGMENTS = [
    { name: 'empty', from: 0.0, to: 0.8 },
    { name: 'sweep', from: 0.8, to: 3.3 },     // right hand, open, from the player's left to right
    { name: 'fist', from: 3.3, to: 4.5 },      // closes to a fist and holds
    { name: 'open', from: 4.5, to: 5.5 },      // opens again
    { name: 'pinch', from: 5.5, to: 6.7 },     // thumb and index meet and hold
    { name: 'gap', from: 6.7, to: 7.3 },       // no hand
    { name: 'rise', from: 7.3, to: 9.8 },      // left hand rises from low to high
    { name: 'end', from: 9.8, to: 11.0 },      // no hand
];
export const DURATION = SEGMENTS.at (-1).to;

const ease = (t) => (t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t));
const span = (t, from, to) => ease ((t - from) / (to - from));
export const segmentAt = (t) => SEGMENTS.find ((s) => t >= s.from && t < s.to) ?? SEGMENTS.at (-1);
const seg = (name) => SEGMENTS.find ((s) => s.name === name);

/** Both hands at time t: { left, right }, each { visible, x, lift, curl, pinch }. */
export function poseAt (t)
{
    const hidden = { visible: false, x: 0.5, lift: 0.5, curl: 0, pinch: 0 };
    const sweep = seg ('sweep'), fist = seg ('fist'), open = seg ('open'), pinch = seg ('pinch'), rise = seg ('rise');
    let right = hidden;
    if (t >= sweep.from && t < pinch.to)
    {
        const x = 0.3 + 0.4 * span (t, sweep.from + 0.3, sweep.to - 0.3);
        let curl = 0, pinchAmount = 0;
        if (t >= fist.from && t < fist.to) curl = span (t, fist.from, fist.from + 0.5);
        if (t >= open.from && t < open.to) curl = 1 - span (t, open.from, open.from + 0.5);
        if (t >= pinch.from) pinchAmount = span (t, pinch.from, pinch.from + 0.5);
        right = { visible: true, x, lift: 0.5, curl, pinch: pinchAmount };
    }
    let left = hidden;
    if (t >= rise.from && t < rise.to)
        left = { visible: true, x: 0.35, lift: 0.25 + 0.5 * span (t, rise.from + 0.3, rise.to - 0.3), curl: 0, pinch: 0 };
    return { left, right };
}
