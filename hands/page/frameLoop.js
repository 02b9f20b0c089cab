// Calls onFrame for each new camera frame. In a visible tab the video's frame callback drives
// it; in a background tab (which gets no frame callbacks) a worker's ticker looks for new frames.
// onIdle runs on every tick, so the caller notices when frames stop coming.

export class FrameLoop
{
    constructor (video, { onFrame, onIdle, tickMs = 1000 / 30 })
    {
        this.video = video;
        this.onFrame = onFrame;
        this.onIdle = onIdle;
        this.lastMediaTime = -1;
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
        // Frame callbacks stop in a background tab: the ticker takes the frame instead.
        if (document.hidden || ! ('requestVideoFrameCallback' in HTMLVideoElement.prototype))
            this.consider (this.video.currentTime, performance.now());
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
