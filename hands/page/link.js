// The page's line to the bridge: a WebSocket to this page's own server, opened with the key the
// address carries; it reconnects by itself if the bridge restarts.

export class BridgeLink
{
    constructor (token, { onStatus, onState })
    {
        this.token = token;
        this.onStatus = onStatus;
        this.onState = onState;
        this.ws = null;
        this.closed = false;
        this.open();
    }

    open ()
    {
        const url = `ws://${location.host}/motion?token=${encodeURIComponent (this.token)}`;
        const ws = new WebSocket (url);
        this.ws = ws;
        this.onState ('connecting');
        ws.onopen = () => this.onState ('connected');
        ws.onmessage = (e) => {
            try { this.onStatus (JSON.parse (e.data)); } catch { /* not ours to show */ }
        };
        ws.onclose = (e) => {
            if (this.ws !== ws)
                return;
            this.ws = null;
            if (e.code === 4000)
            {
                this.onState ('replaced');
                return;
            }
            this.onState ('disconnected');
            if (! this.closed)
                setTimeout (() => this.open(), 1000);
        };
    }

    get connected () { return this.ws?.readyState === WebSocket.OPEN; }

    send (message)
    {
        if (this.connected)
            this.ws.send (JSON.stringify (message));
    }

    sendMotion (values, frameTime) { this.send ({ type: 'motion', values, frameTime }); }

    rest () { this.send ({ type: 'rest' }); }
}
