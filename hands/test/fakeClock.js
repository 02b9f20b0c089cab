// A clock the test moves by hand, with the timer calls the sender uses.
export class FakeClock
{
    constructor () { this.time = 0; this.timers = []; this.nextId = 1; }
    now () { return this.time; }
    setTimeout (fn, ms) { const id = this.nextId++; this.timers.push ({ id, at: this.time + ms, fn }); return id; }
    clearTimeout (id) { this.timers = this.timers.filter ((t) => t.id !== id); }
    setInterval (fn, ms) { const id = this.nextId++; this.timers.push ({ id, at: this.time + ms, fn, every: ms }); return id; }
    clearInterval (id) { this.clearTimeout (id); }
    /** Moves time on, running each timer at its own time. */
    advance (ms)
    {
        const end = this.time + ms;
        for (;;)
        {
            this.timers.sort ((a, b) => a.at - b.at);
            const t = this.timers[0];
            if (! t || t.at > end)
                break;
            this.time = t.at;
            if (t.every) t.at += t.every; else this.timers.shift();
            t.fn();
        }
        this.time = end;
    }
}
