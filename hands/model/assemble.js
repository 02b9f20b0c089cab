#!/usr/bin/env node
// Builds the hand landmarker's model bundles from the installed @mediapipe/hands package:
//   hand_landmarker_lite.task, hand_landmarker_full.task and provenance.json in OUT_DIR.
// Each bundle is a stored zip of "hand_detector.tflite" (a palm detector, unpacked from the
// package's packed asset file) and "hand_landmarks_detector.tflite", each given the metadata
// block the landmarker reads (RGB input scaled from 0 … 255 to 0 … 1).
//   node model/assemble.js OUT_DIR

import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { attachMetadata, describeModel, imageMetadata } from './tflite.js';
import { storedZip } from './zip.js';

const here = path.dirname (fileURLToPath (import.meta.url));
const PACKAGE = '@mediapipe/hands';

const sha256 = (data) => crypto.createHash ('sha256').update (data).digest ('hex');

export function findPackage (fromDir = here)
{
    const require = createRequire (path.join (fromDir, 'noop.js'));
    const manifest = require.resolve (`${PACKAGE}/package.json`);
    return { dir: path.dirname (manifest), version: JSON.parse (fs.readFileSync (manifest, 'utf8')).version };
}

/** The file table of the package's packed assets, from its loader script. */
export function packedAssetTable (loaderText)
{
    const m = /loadPackage\((\{"files":.*?\})\);/s.exec (loaderText);
    if (! m)
        throw new Error ('cannot find the packed asset table in the loader script');
    return JSON.parse (m[1]).files;
}

function withMetadata (model, name, description)
{
    const info = describeModel (model);
    if (info.inputs.length !== 1 || info.inputs[0].type !== 'float32' || info.inputs[0].shape.length !== 4)
        throw new Error (`${name}: expected one float32 image input, found ${JSON.stringify (info.inputs)}`);
    const metadata = imageMetadata ({
        name, description, version: 'halcyra-hands assembly 1',
        mean: 0, std: 255,
        outputs: info.outputs.map ((o) => o.name),
    });
    return { data: attachMetadata (model, metadata), info };
}

export function assemble (outDir, pkg = findPackage())
{
    const loader = fs.readFileSync (path.join (pkg.dir, 'hands_solution_packed_assets_loader.js'), 'utf8');
    const packedName = 'hands_solution_packed_assets.data';
    const packed = new Uint8Array (fs.readFileSync (path.join (pkg.dir, packedName)));
    const table = packedAssetTable (loader);
    const packedFile = (suffix) => {
        const entry = table.find ((f) => f.filename.endsWith (suffix));
        if (! entry)
            throw new Error (`${packedName} has no ${suffix}`);
        return { entry, data: packed.slice (entry.start, entry.end) };
    };

    const provenance = {
        note: 'Assembled at build time by hands/model/assemble.js; nothing is downloaded.',
        package: PACKAGE, version: pkg.version, licence: 'Apache-2.0',
        bundles: {},
    };
    fs.mkdirSync (outDir, { recursive: true });
    for (const variant of ['lite', 'full'])
    {
        const palm = packedFile (`palm_detection_${variant}.tflite`);
        const landmarkName = `hand_landmark_${variant}.tflite`;
        const landmark = new Uint8Array (fs.readFileSync (path.join (pkg.dir, landmarkName)));

        const detector = withMetadata (palm.data, `palm detector (${variant})`, 'Finds palms: boxes and keypoints on 2016 anchors');
        const landmarks = withMetadata (landmark, `hand landmarks (${variant})`, '21 hand landmarks, presence and handedness');
        const bundle = storedZip ([
            { name: 'hand_detector.tflite', data: detector.data },
            { name: 'hand_landmarks_detector.tflite', data: landmarks.data },
        ]);
        const file = `hand_landmarker_${variant}.task`;
        fs.writeFileSync (path.join (outDir, file), bundle);
        provenance.bundles[file] = {
            sha256: sha256 (bundle),
            files: {
                'hand_detector.tflite': {
                    from: `${PACKAGE}@${pkg.version}/${packedName}`, entry: palm.entry.filename,
                    bytes: [palm.entry.start, palm.entry.end], size: palm.data.length, sourceSha256: sha256 (palm.data),
                    input: detector.info.inputs[0].shape,
                },
                'hand_landmarks_detector.tflite': {
                    from: `${PACKAGE}@${pkg.version}/${landmarkName}`, size: landmark.length, sourceSha256: sha256 (landmark),
                    input: landmarks.info.inputs[0].shape,
                },
            },
            added: 'a TFLITE_METADATA block per model: RGB image input, normalisation mean 0, std 255',
        };
    }
    fs.writeFileSync (path.join (outDir, 'provenance.json'), JSON.stringify (provenance, null, 2) + '\n');
    return provenance;
}

if (process.argv[1] && fileURLToPath (import.meta.url) === fs.realpathSync (process.argv[1]))
{
    const outDir = process.argv[2];
    if (! outDir)
    {
        console.error ('usage: node model/assemble.js OUT_DIR');
        process.exit (2);
    }
    try
    {
        const p = assemble (path.resolve (outDir));
        for (const [file, b] of Object.entries (p.bundles))
            console.log (`${file}  ${b.sha256.slice (0, 16)}…  from ${p.package}@${p.version}`);
    }
    catch (e)
    {
        console.error (`assemble: ${e.message}`);
        process.exit (1);
    }
}
