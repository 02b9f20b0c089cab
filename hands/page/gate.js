// A hand's gate with hysteresis: it opens once the hand has been seen steadily for onMs, and
// closes once the hand has been missing for offMs, so a flicker of the detector does neither.

export class Gate
{
    constructor ({ onMs = 150, offMs = 300 } = {})
    {
        this.onMs = onMs;
        this.offMs = offMs;
        this.reset();
    }

    reset ()
    {
        this.open = false;
        this.since = null;   // when the present run of seen (closed) or missing (open) frames began
    }

    /** Feeds whether the hand is in this frame; returns whether the gate is open. */
    update (seen, timeMs)
    {
        const pending = this.open ? ! seen : seen;
        if (! pending)
        {
            this.since = null;
            return this.open;
        }
        if (this.since === null)
            this.since = timeMs;
        if (timeMs - this.since >= (this.open ? this.offMs : this.onMs))
        {
            this.open = ! this.open;
            this.since = null;
        }
        return this.open;
    }
}
