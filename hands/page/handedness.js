// Which of the player's hands a detected hand is. The landmarker labels hands as they would
// appear in a mirrored (selfie) image, which the browser test checks with a known left hand; so
// in a camera's plain image its "Left" is the player's right hand. The "mirror" switch says the
// camera's image already arrives mirrored; "swap" exchanges the hands whatever the label says.

import { playerPosition } from './mapping.js';

export const LABEL_ASSUMES_MIRRORED_IMAGE = true;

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
 * Up to two detected hands ({ label, score, measure }) given to the player's left and right.
 * Two hands with the same label (the engine can be unsure) are told apart by position: the one
 * further to the player's left is the left hand.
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
