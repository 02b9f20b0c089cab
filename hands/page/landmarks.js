// The hand landmarker (tasks-vision), loaded from this page's own origin: its script, its
// WebAssembly and the model bundle assembled at build time. CPU (WebAssembly) by default.

import { FilesetResolver, HandLandmarker } from '/vendor/tasks-vision/vision_bundle.mjs';

let fileset = null;

export async function createLandmarker ({ model = 'lite', delegate = 'CPU' } = {})
{
    fileset ??= await FilesetResolver.forVisionTasks (new URL ('/vendor/tasks-vision/wasm', location.href).href);
    const landmarker = await HandLandmarker.createFromOptions (fileset, {
        baseOptions: { modelAssetPath: `/models/hand_landmarker_${model === 'full' ? 'full' : 'lite'}.task`, delegate },
        runningMode: 'VIDEO',
        numHands: 2,
        minHandDetectionConfidence: 0.5,
        minHandPresenceConfidence: 0.5,
        minTrackingConfidence: 0.5,
    });
    return {
        /** Hands in the frame: [{ landmarks, label, score }]. */
        detect (video, timeMs)
        {
            const r = landmarker.detectForVideo (video, timeMs);
            const labels = r.handedness ?? r.handednesses ?? [];
            return r.landmarks.map ((landmarks, i) => ({
                landmarks,
                label: labels[i]?.[0]?.categoryName ?? 'Right',
                score: labels[i]?.[0]?.score ?? 0,
            }));
        },
        close: () => landmarker.close(),
    };
}
