// Renders the footage's frames: the generic hand models of @webxr-input-profiles/assets posed by
// the timeline and lit like a room, seen by a camera that faces the player.

import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { HEIGHT, WIDTH, poseAt } from './timeline.js';

const params = new URLSearchParams (location.search);
// Each model turned fingers up with its palm to the camera (degrees about x, y, z): the two
// models are mirror images, so they turn opposite ways.
const ORIENT = {
    left: [0, 90, 180].map ((d) => THREE.MathUtils.degToRad (d)),
    right: [0, -90, 180].map ((d) => THREE.MathUtils.degToRad (d)),
};
const CURL_SIGN = +(params.get ('curl') ?? '1');

const renderer = new THREE.WebGLRenderer ({ antialias: true, preserveDrawingBuffer: true });
renderer.setPixelRatio (1);
renderer.setSize (WIDTH, HEIGHT);
renderer.outputColorSpace = THREE.SRGBColorSpace;
document.body.append (renderer.domElement);

const scene = new THREE.Scene();
scene.background = new THREE.Color ('#6f7c80');
const camera = new THREE.PerspectiveCamera (50, WIDTH / HEIGHT, 0.05, 10);
camera.position.set (0, 0, 0.6);
camera.lookAt (0, 0, 0);
scene.add (new THREE.HemisphereLight ('#ffffff', '#4a4040', 1.6));
const key = new THREE.DirectionalLight ('#fff4e8', 2.2);
key.position.set (0.4, 0.6, 1.0);
scene.add (key);
// A wall behind the player, a little lighter at the top, so the picture is not a flat colour.
const wall = new THREE.Mesh (new THREE.PlaneGeometry (3, 2), new THREE.MeshStandardMaterial ({ color: '#7d8a8c', roughness: 0.95 }));
wall.position.z = -0.6;
scene.add (wall);

const skin = new THREE.MeshStandardMaterial ({ color: '#d9a27e', roughness: 0.65, metalness: 0 });
const FINGERS = ['index-finger', 'middle-finger', 'ring-finger', 'pinky-finger'];
const CHAIN = ['metacarpal', 'phalanx-proximal', 'phalanx-intermediate', 'phalanx-distal', 'tip'];
const THUMB = ['thumb-metacarpal', 'thumb-phalanx-proximal', 'thumb-phalanx-distal', 'thumb-tip'];

async function loadHand (side)
{
    const gltf = await new GLTFLoader().loadAsync (`/hands-assets/${side}.glb`);
    const model = gltf.scene;
    model.traverse ((o) => { if (o.isSkinnedMesh) { o.material = skin; o.frustumCulled = false; } });
    const bones = {};
    model.traverse ((o) => { if (o.isBone || o.type === 'Bone' || o.name) bones[o.name] = o; });
    const rest = new Map();
    for (const name of [...THUMB, ...FINGERS.flatMap ((f) => CHAIN.map ((c) => `${f}-${c}`)), 'wrist'])
        rest.set (name, bones[name].matrix.clone());
    // The hand's centre (the middle finger's knuckle) at the holder's origin.
    const inner = new THREE.Group();
    inner.add (model);
    const knuckle = bones['middle-finger-phalanx-proximal'].position.clone();
    const wristAt = bones['wrist'].position.clone();
    const centre = knuckle.clone().lerp (wristAt, 0.5);
    model.position.copy (centre).multiplyScalar (-1);
    inner.rotation.set (...ORIENT[side]);
    const holder = new THREE.Group();
    holder.add (inner);
    scene.add (holder);
    return { holder, bones, rest, side };
}

/** Rotates the named bones about `pivot` by `angle` around `axis` (all in the armature's space). */
function rotateAbout (bones, names, pivot, axis, angle)
{
    const m = new THREE.Matrix4().makeTranslation (pivot.x, pivot.y, pivot.z)
        .multiply (new THREE.Matrix4().makeRotationAxis (axis, angle))
        .multiply (new THREE.Matrix4().makeTranslation (-pivot.x, -pivot.y, -pivot.z));
    for (const n of names)
        bones[n].applyMatrix4 (m);
}

function poseHand (hand, p)
{
    const { bones, rest, holder } = hand;
    for (const [name, m] of rest)
    {
        bones[name].matrix.copy (m);
        bones[name].matrix.decompose (bones[name].position, bones[name].quaternion, bones[name].scale);
    }
    holder.visible = p.visible;
    if (! p.visible)
        return;
    // The camera faces the player, so the player's right is the image's left.
    holder.position.set ((0.5 - p.x) * 0.6, (p.lift - 0.5) * 0.4, 0);

    // Across the palm, from the little finger's knuckle to the index finger's.
    const across = bones['index-finger-phalanx-proximal'].position.clone().sub (bones['pinky-finger-phalanx-proximal'].position).normalize();
    const sign = (hand.side === 'left' ? 1 : -1) * CURL_SIGN;
    const curlAngles = [1.4, 1.7, 1.1];   // knuckle, middle and end joints for a full fist
    const pinchIndex = [0.55, 0.6, 0.3];
    for (const f of FINGERS)
    {
        const names = CHAIN.map ((c) => `${f}-${c}`);
        for (let j = 0; j < 3; ++j)
        {
            const amount = p.curl * curlAngles[j] + (f === 'index-finger' ? p.pinch * pinchIndex[j] : 0);
            if (amount !== 0)
                rotateAbout (bones, names.slice (j + 1), bones[names[j + 1]].position.clone(), across, sign * amount);
        }
    }
    // The thumb: across the palm for a fist; for a pinch, turned (twice) towards the index tip.
    if (p.curl > 0)
        rotateAbout (bones, THUMB.slice (1), bones[THUMB[1]].position.clone(), across, sign * 0.9 * p.curl);
    if (p.pinch > 0)
    {
        for (const pivotName of [THUMB[0], THUMB[1]])
        {
            const pivot = bones[pivotName].position.clone();
            const a = bones['thumb-tip'].position.clone().sub (pivot);
            const b = bones['index-finger-tip'].position.clone().sub (pivot);
            const axis = a.clone().cross (b);
            if (axis.lengthSq() < 1e-12)
                continue;
            const from = THUMB.indexOf (pivotName);
            rotateAbout (bones, THUMB.slice (from + (from === 0 ? 0 : 1)), pivot, axis.normalize(), p.pinch * a.angleTo (b));
        }
    }
}

const hands = { left: await loadHand ('left'), right: await loadHand ('right') };
const gl = renderer.getContext();
const rgba = new Uint8Array (WIDTH * HEIGHT * 4);

function render (t)
{
    const p = poseAt (t);
    poseHand (hands.left, p.left);
    poseHand (hands.right, p.right);
    renderer.render (scene, camera);
}

/** The frame at t seconds as I420 (Y, then U and V at half size), base64. */
function frameI420 (t)
{
    render (t);
    gl.readPixels (0, 0, WIDTH, HEIGHT, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    const out = new Uint8Array (WIDTH * HEIGHT * 3 / 2);
    const U = WIDTH * HEIGHT, V = U + U / 4;
    for (let y = 0; y < HEIGHT; ++y)
    {
        const src = (HEIGHT - 1 - y) * WIDTH * 4;   // the GL image is bottom up
        for (let x = 0; x < WIDTH; ++x)
        {
            const r = rgba[src + 4 * x], g = rgba[src + 4 * x + 1], b = rgba[src + 4 * x + 2];
            out[y * WIDTH + x] = Math.round (16 + 0.257 * r + 0.504 * g + 0.098 * b);
            if ((x & 1) === 0 && (y & 1) === 0)
            {
                const c = (y >> 1) * (WIDTH >> 1) + (x >> 1);
                out[U + c] = Math.round (128 - 0.148 * r - 0.291 * g + 0.439 * b);
                out[V + c] = Math.round (128 + 0.439 * r - 0.368 * g - 0.071 * b);
            }
        }
    }
    let s = '';
    for (let i = 0; i < out.length; i += 0x8000)
        s += String.fromCharCode (...out.subarray (i, i + 0x8000));
    return btoa (s);
}

window.footage = { render, frameI420, ready: true };
