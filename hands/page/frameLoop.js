// Calls onFrame for each new camera frame. While the page is drawn, the video's frame callback
// drives it; when the browser stops drawing the page (a background tab, a window behind another)
// frame callbacks stop, and a worker's ticker looks for new frames instead. onIdle runs on every
// tick, so the caller notices when frames stop coming.

export class FrameLoop
{
    constructor (video, { onFrame, onIdle, tickMs = 1000 / 30 })
    {
        this.video = video;
        this.onFrame = onFrame;
        this.onIdle = onIdle;
        this.lastMediaTime = -1;
        this.lastCallbackAt = -Infinity;
        this.running = false;
        this.worker = new Worker (new URL ('./ticker.worker.js', import.meta.url));
        this.worker.onmessage = () => this.tick();
        this.tickMs = tickMs;
    }

    start ()
    {
        this.running = true;
        this.worker.postMessage (this.tickMs);
        const onVideoFrame = (now, metadata) => {
            if (! this.running)
                return;
            this.lastCallbackAt = performance.now();
            this.consider (metadata.mediaTime, metadata.captureTime ?? metadata.expectedDisplayTime ?? now);
            this.video.requestVideoFrameCallback (onVideoFrame);
        };
        if ('requestVideoFrameCallback' in HTMLVideoElement.prototype)
            this.video.requestVideoFrameCallback (onVideoFrame);
    }

    stop ()
    {
        this.running = false;
        this.worker.postMessage (0);
    }

    tick ()
    {
        if (! this.running)
            return;
        // No frame callback for a few ticks: the page is not being drawn, the ticker takes the frame.
        const now = performance.now();
        if (document.hidden || now - this.lastCallbackAt > 3 * this.tickMs)
            this.consider (this.video.currentTime, now);
        this.onIdle (performance.now());
    }

    consider (mediaTime, frameTime)
    {
        if (mediaTime === this.lastMediaTime || this.video.readyState < 2)
            return;
        this.lastMediaTime = mediaTime;
        this.onFrame (frameTime);
    }
}
