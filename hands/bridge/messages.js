// What the page may say to the bridge. Anything else is dropped and counted, never forwarded.
//   { "type": "motion", "values": [ten numbers], "frameTime": epoch ms of the camera frame }
//   { "type": "rest" }     the page is stopping or lost its hands: rest values now

import { sanitiseValues } from '../page/motion.js';

export const MAX_MESSAGE_BYTES = 2048;

/** { kind: 'motion', values, frameTime } | { kind: 'rest' } | { kind: 'bad', reason }. */
export function parseMessage (data, isBinary = false)
{
    if (isBinary)
        return { kind: 'bad', reason: 'binary message' };
    const text = String (data);
    if (text.length > MAX_MESSAGE_BYTES)
        return { kind: 'bad', reason: 'too long' };
    let message;
    try
    {
        message = JSON.parse (text);
    }
    catch
    {
        return { kind: 'bad', reason: 'not JSON' };
    }
    if (message === null || typeof message !== 'object')
        return { kind: 'bad', reason: 'not an object' };
    if (message.type === 'rest')
        return { kind: 'rest' };
    if (message.type !== 'motion')
        return { kind: 'bad', reason: 'unknown type' };
    const values = sanitiseValues (message.values);
    if (values === null)
        return { kind: 'bad', reason: 'values are not ten numbers' };
    const frameTime = Number.isFinite (message.frameTime) ? message.frameTime : null;
    return { kind: 'motion', values, frameTime };
}
