import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { assemble } from '../model/assemble.js';
import { attachMetadata, describeModel, imageMetadata, readMetadata, readNormalisation } from '../model/tflite.js';
import { crc32, readStoredZip, storedZip } from '../model/zip.js';
import { tempDir } from './bridgeHelpers.js';

const sha256 = (data) => crypto.createHash ('sha256').update (data).digest ('hex');

test ('the bundles hold the two models, stored and aligned, each as shipped behind its metadata', () => {
    const out = tempDir();
    const provenance = assemble (out);
    for (const variant of ['lite', 'full'])
    {
        const file = `hand_landmarker_${variant}.task`;
        const bundle = new Uint8Array (fs.readFileSync (path.join (out, file)));
        assert.equal (sha256 (bundle), provenance.bundles[file].sha256);
        const entries = readStoredZip (bundle);
        assert.deepEqual (entries.map ((e) => e.name), ['hand_detector.tflite', 'hand_landmarks_detector.tflite']);
        for (const e of entries)
        {
            assert.equal (e.start % 64, 0, `${e.name} starts on a 64-byte boundary`);
            assert.equal (crc32 (e.data), e.crc);
            const info = describeModel (e.data);
            assert.ok (info.metadataNames.includes ('TFLITE_METADATA'));
            assert.deepEqual (readNormalisation (readMetadata (e.data)), { mean: 0, std: 255 });
            // The original model follows, unchanged, at a 16-byte boundary.
            const source = provenance.bundles[file].files[e.name];
            const front = e.data.length - source.size;
            assert.ok (front > 0 && front % 16 === 0, `${file} ${e.name}: ${front} bytes in front`);
            assert.equal (sha256 (e.data.subarray (front)), source.sourceSha256, `${file} ${e.name}: the shipped model is not intact`);
            assert.deepEqual (info.inputs[0].shape, source.input);
        }
    }
});

test ('other zip readers accept the bundle', { skip: spawnSync ('python3', ['--version']).status !== 0 && 'no python3' }, () => {
    const dir = tempDir();
    const file = path.join (dir, 'x.task');
    fs.writeFileSync (file, storedZip ([{ name: 'a.bin', data: new Uint8Array ([1, 2, 3]) }, { name: 'b.bin', data: new Uint8Array (1000).fill (7) }]));
    const r = spawnSync ('python3', ['-c', 'import sys, zipfile; z = zipfile.ZipFile (sys.argv[1]); assert z.testzip () is None; print (",".join (f"{i.filename}:{i.file_size}:{i.compress_type}" for i in z.infolist ()))', file], { encoding: 'utf8' });
    assert.equal (r.status, 0, r.stderr);
    assert.equal (r.stdout.trim(), 'a.bin:3:0,b.bin:1000:0');
});

test ('metadata goes only onto a TensorFlow Lite model that has none yet', () => {
    const metadata = imageMetadata ({ name: 'n', description: 'd', version: 'v', mean: 0, std: 255, outputs: ['o'] });
    assert.throws (() => attachMetadata (new Uint8Array (64), metadata), /not a TensorFlow Lite model/);
    const out = tempDir();
    assemble (out);
    const model = readStoredZip (new Uint8Array (fs.readFileSync (path.join (out, 'hand_landmarker_lite.task'))))[0].data;
    assert.throws (() => attachMetadata (model, metadata), /already has metadata/);
});
