// One-euro filter: a low-pass whose cut-off rises with the signal's speed, so a still hand stops
// jittering and a fast move is not dragged behind. minCutoff (Hz) sets the smoothing at rest,
// beta how quickly the cut-off opens with speed.

const alpha = (cutoff, dt) => {
    const tau = 1 / (2 * Math.PI * cutoff);
    return 1 / (1 + tau / dt);
};

export class OneEuroFilter
{
    constructor ({ minCutoff = 1.0, beta = 0.5, derivativeCutoff = 1.0 } = {})
    {
        this.setParameters ({ minCutoff, beta, derivativeCutoff });
        this.reset();
    }

    setParameters ({ minCutoff = this.minCutoff, beta = this.beta, derivativeCutoff = this.derivativeCutoff })
    {
        this.minCutoff = Math.max (1e-3, minCutoff);
        this.beta = Math.max (0, beta);
        this.derivativeCutoff = Math.max (1e-3, derivativeCutoff);
    }

    reset ()
    {
        this.last = null;
        this.lastTime = 0;
        this.derivative = 0;
    }

    /** The filtered value of `value` measured at `timeMs`. */
    filter (value, timeMs)
    {
        if (this.last === null || ! (timeMs > this.lastTime))
        {
            // The first value, or a repeated time stamp: nothing to smooth against.
            if (this.last === null)
            {
                this.last = value;
                this.lastTime = timeMs;
            }
            return this.last;
        }
        const dt = (timeMs - this.lastTime) / 1000;
        const rawDerivative = (value - this.last) / dt;
        this.derivative += alpha (this.derivativeCutoff, dt) * (rawDerivative - this.derivative);
        const cutoff = this.minCutoff + this.beta * Math.abs (this.derivative);
        this.last += alpha (cutoff, dt) * (value - this.last);
        this.lastTime = timeMs;
        return this.last;
    }
}
