// One frame of the landmarker's result to the ten values: measure each hand, give it to the
// player's left or right, map it through its calibrated ranges, then smooth, gate and glide.

import { HandAssigner } from './handedness.js';
import { HandChannel } from './handChannel.js';
import { handValues, measureHand } from './mapping.js';
import { handsToValues } from './motion.js';
import { defaultCalibration } from './calibration.js';

export class Tracker
{
    constructor ({ filter, gate, glideMs } = {})
    {
        this.channels = { left: new HandChannel ({ filter, gate, glideMs }), right: new HandChannel ({ filter, gate, glideMs }) };
        this.calibration = defaultCalibration();
        this.options = { mirrored: false, swap: false };
        this.assigner = new HandAssigner();
    }

    setFilter (parameters)
    {
        this.channels.left.setFilter (parameters);
        this.channels.right.setFilter (parameters);
    }

    /**
     * hands: [{ landmarks (21 points), label, score }] of one frame; aspect: the image's width /
     * height. Returns { values (ten), assigned: { left, right } with each hand's measure }.
     */
    process (hands, aspect, timeMs)
    {
        const measured = hands.map ((h) => ({ ...h, measure: measureHand (h.landmarks, aspect) }));
        const assigned = this.assigner.assign (measured, this.options, timeMs);
        const out = {};
        for (const side of ['left', 'right'])
        {
            const h = assigned[side];
            const values = h ? handValues (h.measure, this.calibration[side], this.options.mirrored) : null;
            out[side] = this.channels[side].update (values, timeMs);
        }
        return { values: handsToValues (out.left, out.right), assigned };
    }

    /** Frames with no result (tracking stopped): both hands glide to rest. */
    nothing (timeMs) { return this.process ([], 1, timeMs); }
}
