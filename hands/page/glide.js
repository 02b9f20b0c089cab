// The blend between a hand's rest values and its tracked values: it rises from 0 to 1 over
// glideMs when the hand's gate opens and falls back when it closes, with an eased curve, so the
// sound neither jumps when a hand arrives nor freezes where it left.

export const smoothstep = (t) => (t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t));

export class Glide
{
    constructor ({ glideMs = 300 } = {})
    {
        this.glideMs = glideMs;
        this.reset();
    }

    reset ()
    {
        this.position = 0;   // 0 rest … 1 tracked, before easing
        this.lastTime = null;
    }

    /** Moves towards tracked (true) or rest (false); returns the eased blend 0 … 1. */
    update (towardsTracked, timeMs)
    {
        const dt = this.lastTime === null ? 0 : Math.max (0, timeMs - this.lastTime);
        this.lastTime = timeMs;
        const step = this.glideMs > 0 ? dt / this.glideMs : 1;
        this.position = towardsTracked ? Math.min (1, this.position + step) : Math.max (0, this.position - step);
        return smoothstep (this.position);
    }

    get atRest () { return this.position === 0; }
}

/** rest + (value − rest) · blend for one field. */
export const blend = (rest, value, amount) => rest + (value - rest) * amount;
