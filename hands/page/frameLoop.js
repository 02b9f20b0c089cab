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
        this.tickerRestUntil = 0;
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
        // No frame callback for a while: the page is not being drawn, the ticker takes the frame.
        // After each frame it takes, it leaves as long again free, so that a page that is only
        // slow to draw gets drawn (and its frame callbacks come back) rather than starved.
        const now = performance.now();
        if ((document.hidden || now - this.lastCallbackAt > 500) && now >= this.tickerRestUntil)
        {
            this.consider (this.video.currentTime, now);
            const end = performance.now();
            this.tickerRestUntil = end + (end - now);
        }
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
