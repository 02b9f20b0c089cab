// --record FILE: every datagram sent, as a motion log that halcyra-motion replays and
// halcyra-render --motion renders (time in ms from the first datagram, then the ten values).

import fs from 'node:fs';

export const LOG_HEADER = '# time_ms,lPalmX,lLift,lPinch,lOpen,lGate,rPalmX,rLift,rPinch,rOpen,rGate\n';

export class MotionRecorder
{
    constructor (file)
    {
        this.file = file;
        this.fd = fs.openSync (file, 'w');
        fs.writeSync (this.fd, LOG_HEADER);
        this.start = null;
        this.rows = 0;
    }

    write (datagram, timeMs)
    {
        if (this.fd === null)
            return;
        if (this.start === null)
            this.start = timeMs;
        // Synchronous: at 30 rows a second this costs nothing, and a killed bridge loses no row.
        fs.writeSync (this.fd, `${Math.round (timeMs - this.start)},${datagram}\n`);
        ++this.rows;
    }

    close ()
    {
        if (this.fd !== null)
        {
            fs.closeSync (this.fd);
            this.fd = null;
        }
    }
}
