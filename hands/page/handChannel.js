// One hand's road from measured values to the values sent: smoothing, the gate, and the glide
// to and from rest. The plug-in keeps whatever it last received, so the rest values must be
// sent, not just the tracking stopped.

import { OneEuroFilter } from './filter.js';
import { Gate } from './gate.js';
import { Glide, blend } from './glide.js';
import { REST_HAND } from './motion.js';

const SMOOTHED = ['palmX', 'lift', 'pinch', 'open'];

export class HandChannel
{
    constructor ({ filter = {}, gate = {}, glideMs = 300 } = {})
    {
        this.filters = Object.fromEntries (SMOOTHED.map ((f) => [f, new OneEuroFilter (filter)]));
        this.gate = new Gate (gate);
        this.glide = new Glide ({ glideMs });
        this.held = { ...REST_HAND };
    }

    setFilter (parameters)
    {
        for (const f of SMOOTHED)
            this.filters[f].setParameters (parameters);
    }

    reset ()
    {
        for (const f of SMOOTHED)
            this.filters[f].reset();
        this.gate.reset();
        this.glide.reset();
        this.held = { ...REST_HAND };
    }

    /** values: { palmX, lift, pinch, open } of this frame, or null when the hand is not in it. */
    update (values, timeMs)
    {
        const open = this.gate.update (values !== null, timeMs);
        if (values !== null)
        {
            for (const f of SMOOTHED)
                this.held[f] = this.filters[f].filter (values[f], timeMs);
        }
        const amount = this.glide.update (open, timeMs);
        if (! open && this.glide.atRest)
        {
            // Fully back at rest: the next arrival starts its smoothing afresh.
            for (const f of SMOOTHED)
                this.filters[f].reset();
        }
        const out = { gate: open ? 1 : 0 };
        for (const f of SMOOTHED)
            out[f] = blend (REST_HAND[f], this.held[f], amount);
        return out;
    }
}
