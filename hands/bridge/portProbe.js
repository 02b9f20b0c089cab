// Whether something on this machine holds a UDP port, the way Halcyra holds 7001: if a bind
// fails because the address is in use, a listener is there. The probe holds the port for a
// moment only; the plug-in retries its own bind on every audio block.

import dgram from 'node:dgram';

/** true: something holds the port; false: nothing does; null: cannot tell. */
export function isUdpPortHeld (port)
{
    return new Promise ((resolve) => {
        const socket = dgram.createSocket ({ type: 'udp4', reuseAddr: false });
        socket.once ('error', (e) => {
            try { socket.close(); } catch { /* a socket that never bound is not running */ }
            resolve (e.code === 'EADDRINUSE' ? true : null);
        });
        socket.bind ({ port, address: '0.0.0.0', exclusive: true }, () => {
            socket.close (() => resolve (false));
        });
    });
}

export const isLoopbackHost = (host) => /^127\./.test (host) || host === 'localhost' || host === '::1';
