// The landmarks over the camera image. The picture is shown as a mirror (what players expect
// to see of themselves), so the drawing flips x the same way.

const BONES = [[0, 1], [1, 2], [2, 3], [3, 4], [0, 5], [5, 6], [6, 7], [7, 8], [5, 9], [9, 10], [10, 11], [11, 12],
               [9, 13], [13, 14], [14, 15], [15, 16], [13, 17], [0, 17], [17, 18], [18, 19], [19, 20]];
const COLOURS = { left: '#8df9ed', right: '#fff7d7', none: '#8f9594' };

export class LandmarkView
{
    constructor (canvas, video)
    {
        this.canvas = canvas;
        this.video = video;
        this.g = canvas.getContext ('2d');
    }

    draw (assigned, flip)
    {
        const { canvas, g, video } = this;
        if (canvas.width !== video.videoWidth || canvas.height !== video.videoHeight)
        {
            canvas.width = video.videoWidth || 640;
            canvas.height = video.videoHeight || 480;
        }
        this.video.classList.toggle ('flip', flip);
        g.clearRect (0, 0, canvas.width, canvas.height);
        const W = canvas.width, H = canvas.height;
        for (const side of ['left', 'right'])
        {
            const hand = assigned[side];
            if (! hand)
                continue;
            const p = hand.landmarks.map ((l) => [(flip ? 1 - l.x : l.x) * W, l.y * H]);
            g.strokeStyle = COLOURS[side];
            g.lineWidth = 2;
            g.beginPath();
            for (const [a, b] of BONES)
            {
                g.moveTo (...p[a]);
                g.lineTo (...p[b]);
            }
            g.stroke();
            g.fillStyle = COLOURS[side];
            for (const [x, y] of p)
            {
                g.beginPath();
                g.arc (x, y, 3, 0, 2 * Math.PI);
                g.fill();
            }
            g.font = 'bold 14px "DejaVu Sans", sans-serif';
            g.fillText (side === 'left' ? 'LEFT' : 'RIGHT', p[0][0] - 20, p[0][1] + 22);
        }
    }
}
