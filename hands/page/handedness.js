// Which of the player's hands a detected hand is.
//
// The label: this landmarker names the hand as the person's own in a camera's plain image (the
// browser test shows it a known left hand rendered as a webcam sees it); engines differ on this,
// hence the constant. The "mirror" switch says the camera's image already arrives mirrored; "swap"
// exchanges the hands whatever the label says.
//
// Continuity: the label of one hand can flip for a few frames (a fist seen from the front is
// nearly symmetric), so a hand found near where one of the player's hands just was stays that
// hand; the label decides only for a hand that arrives.

import { playerPosition } from './mapping.js';

export const LABEL_ASSUMES_MIRRORED_IMAGE = false;

const other = (side) => (side === 'left' ? 'right' : 'left');

/** The player's side ('left' or 'right') of a hand the engine labels `label`. */
export function playerSide (label, { mirrored = false, swap = false, labelAssumesMirroredImage = LABEL_ASSUMES_MIRRORED_IMAGE } = {})
{
    let side = String (label).toLowerCase() === 'left' ? 'left' : 'right';
    if (labelAssumesMirroredImage !== mirrored)
        side = other (side);
    return swap ? other (side) : side;
}

/**
 * Up to two detected hands ({ label, score, measure }) given to the player's left and right by
 * their labels. Two hands with the same label (the engine can be unsure) are told apart by
 * position: the one further to the player's left is the left hand.
 */
export function assignHands (hands, options = {})
{
    const best = [...hands].sort ((a, b) => (b.score ?? 0) - (a.score ?? 0)).slice (0, 2);
    const out = { left: null, right: null };
    if (best.length === 2)
    {
        const [a, b] = best.map ((h) => ({ h, side: playerSide (h.label, options) }));
        if (a.side !== b.side)
        {
            out[a.side] = a.h;
            out[b.side] = b.h;
        }
        else
        {
            const ax = playerPosition (a.h.measure, options.mirrored).x, bx = playerPosition (b.h.measure, options.mirrored).x;
            const [l, r] = ax <= bx ? [a.h, b.h] : [b.h, a.h];
            out.left = options.swap ? r : l;
            out.right = options.swap ? l : r;
        }
    }
    else if (best.length === 1)
    {
        out[playerSide (best[0].label, options)] = best[0];
    }
    return out;
}

/**
 * assignHands with memory: a hand within `reach` (image widths, palm centre to palm centre) of
 * where a side's hand was at most `memoryMs` ago keeps that side.
 */
export class HandAssigner
{
    constructor ({ reach = 0.15, memoryMs = 500 } = {})
    {
        this.reach = reach;
        this.memoryMs = memoryMs;
        this.reset();
    }

    reset ()
    {
        this.last = { left: null, right: null };   // { x, y, t }
        this.optionsKey = null;
    }

    assign (hands, options, timeMs)
    {
        // A switch changes what the sides mean: start afresh.
        const key = `${!! options.mirrored}/${!! options.swap}`;
        if (key !== this.optionsKey)
        {
            this.reset();
            this.optionsKey = key;
        }
        const byLabel = assignHands (hands, options);
        const candidates = [byLabel.left, byLabel.right].filter (Boolean);
        const out = { left: null, right: null };

        // Nearest pairs of (recent side, detected hand) first.
        const pairs = [];
        for (const side of ['left', 'right'])
        {
            const l = this.last[side];
            if (l === null || timeMs - l.t > this.memoryMs)
                continue;
            for (const h of candidates)
            {
                const d = Math.hypot (h.measure.x - l.x, h.measure.y - l.y);
                if (d <= this.reach)
                    pairs.push ({ side, h, d });
            }
        }
        pairs.sort ((a, b) => a.d - b.d);
        const taken = new Set();
        for (const { side, h } of pairs)
        {
            if (out[side] === null && ! taken.has (h))
            {
                out[side] = h;
                taken.add (h);
            }
        }
        for (const side of ['left', 'right'])
        {
            const h = byLabel[side];
            if (h && ! taken.has (h))
            {
                const s = out[side] === null ? side : other (side);
                if (out[s] === null)
                {
                    out[s] = h;
                    taken.add (h);
                }
            }
        }
        for (const side of ['left', 'right'])
        {
            if (out[side])
                this.last[side] = { x: out[side].measure.x, y: out[side].measure.y, t: timeMs };
        }
        return out;
    }
}
