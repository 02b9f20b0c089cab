// Hand landmarks for tests: a right hand seen from the front, palm to the camera, fingers up,
// in palm lengths (x right, y down), posed open, as a fist or pinching, then placed in the image.

const OPEN = [
    [0, 0],
    [0.25, -0.15], [0.45, -0.35], [0.6, -0.55], [0.7, -0.75],
    [0.3, -0.95], [0.33, -1.35], [0.35, -1.6], [0.37, -1.8],
    [0.1, -1.0], [0.1, -1.45], [0.1, -1.72], [0.1, -1.95],
    [-0.1, -0.95], [-0.12, -1.35], [-0.13, -1.6], [-0.14, -1.8],
    [-0.3, -0.85], [-0.35, -1.15], [-0.38, -1.35], [-0.4, -1.5],
];

const POSES = {
    open: {},
    fist: { 4: [0.1, -0.65], 6: [0.3, -1.1], 7: [0.3, -0.8], 8: [0.28, -0.6], 10: [0.1, -1.15], 11: [0.1, -0.85], 12: [0.08, -0.62],
            14: [-0.1, -1.1], 15: [-0.1, -0.8], 16: [-0.1, -0.6], 18: [-0.28, -1.0], 19: [-0.27, -0.75], 20: [-0.26, -0.6] },
    pinch: { 3: [0.5, -0.95], 4: [0.35, -1.2], 7: [0.38, -1.3], 8: [0.36, -1.22] },
};

/**
 * 21 landmarks { x, y, z } normalised to an image of the given aspect (width / height): the hand
 * `size` palm lengths tall as a fraction of the image height, its wrist at (cx, cy).
 */
export function handLandmarks (pose = 'open', { cx = 0.5, cy = 0.7, size = 0.2, aspect = 4 / 3, mirror = false } = {})
{
    const points = OPEN.map ((p, i) => POSES[pose][i] ?? p);
    return points.map (([x, y]) => ({
        x: cx + (mirror ? -x : x) * size / aspect,
        y: cy + y * size,
        z: 0,
    }));
}
