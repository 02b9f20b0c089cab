// Sends the newest motion values as datagrams, never faster than the set rate, and falls back
// to the rest values when the page stops sending: the plug-in keeps the last values it received
// for ever, so silence would leave the sound wherever the hands left it.

import { REST_VALUES, formatDatagram } from '../page/motion.js';

export const realClock = { now: () => Date.now(), setTimeout, clearTimeout, setInterval, clearInterval };

export class MotionSender
{
    /**
     * send(text) → Promise: writes one datagram.  rateHz: the most datagrams a second.
     * staleMs: how long without page values before the hands go to rest. restRepeats: how many
     * times the rest values go out (a datagram can be lost).
     */
    constructor ({ send, rateHz = 30, staleMs = 500, restRepeats = 3, clock = realClock, onSent = () => {} })
    {
        this.sendDatagram = send;
        this.interval = 1000 / rateHz;
        this.staleMs = staleMs;
        this.restRepeats = restRepeats;
        this.clock = clock;
        this.onSent = onSent;

        this.pending = null;        // { values, frameTime } waiting for its turn
        this.timer = null;
        this.lastSentAt = -Infinity;
        this.lastUpdateAt = null;   // null: not live (no page values, or gone to rest)
        this.restLeft = 0;
        this.stopped = false;
        this.sent = 0;
        this.latencies = [];
        this.watchdog = clock.setInterval (() => this.checkStale(), Math.min (100, staleMs / 2));
    }

    /** New values from the page (already clamped). */
    update (values, frameTime = null)
    {
        if (this.stopped)
            return;
        this.lastUpdateAt = this.clock.now();
        this.restLeft = 0;
        this.pending = { values, frameTime };
        this.schedule();
    }

    /** Rest values now (page stopping, page gone, bridge exiting). */
    rest ()
    {
        if (this.stopped)
            return;
        this.lastUpdateAt = null;
        this.restLeft = this.restRepeats;
        this.pending = { values: [...REST_VALUES], frameTime: null };
        this.schedule();
    }

    checkStale ()
    {
        if (this.lastUpdateAt !== null && this.clock.now() - this.lastUpdateAt > this.staleMs)
            this.rest();
    }

    schedule ()
    {
        if (this.timer !== null || this.pending === null)
            return;
        const wait = this.lastSentAt + this.interval - this.clock.now();
        if (wait <= 0)
            this.flush();
        else
            this.timer = this.clock.setTimeout (() => { this.timer = null; this.flush(); }, wait);
    }

    flush ()
    {
        const p = this.pending;
        if (p === null)
            return;
        this.pending = null;
        this.lastSentAt = this.clock.now();
        const text = formatDatagram (p.values);
        ++this.sent;
        if (p.frameTime !== null)
        {
            this.latencies.push (this.lastSentAt - p.frameTime);
            if (this.latencies.length > 60)
                this.latencies.shift();
        }
        this.onSent (text, p.values, this.lastSentAt);
        const done = this.sendDatagram (text);
        if (this.restLeft > 0 && --this.restLeft > 0)
        {
            this.pending = { values: [...REST_VALUES], frameTime: null };
            this.schedule();
        }
        return done;
    }

    /** Median delay from a camera frame to its datagram over the last second or two, or null. */
    latencyMs ()
    {
        if (this.latencies.length === 0)
            return null;
        const s = [...this.latencies].sort ((a, b) => a - b);
        return s[Math.floor (s.length / 2)];
    }

    /** Stops every timer; nothing more is sent. */
    stop ()
    {
        this.stopped = true;
        this.clock.clearInterval (this.watchdog);
        if (this.timer !== null)
            this.clock.clearTimeout (this.timer);
        this.timer = null;
        this.pending = null;
    }

    /** Sends the rest values at once (ignoring the rate: this is the last word) and stops. */
    async close ()
    {
        this.stop();
        const text = formatDatagram (REST_VALUES);
        this.onSent (text, [...REST_VALUES], this.clock.now());
        await this.sendDatagram (text);
    }
}
