// Reads a TensorFlow Lite model's inputs and outputs, and gives it the metadata block the
// landmarker needs: its float image input must say how pixels are scaled (NormalizationOptions),
// or the task refuses the model.

import { Reader, Writer, external, f32, floats, str, table, tables, u8, u32, bytes } from './flatbuffer.js';

// Model: version 0, operator_codes 1, subgraphs 2, description 3, buffers 4, metadata_buffer 5,
// metadata 6, signature_defs 7.  SubGraph: tensors 0, inputs 1, outputs 2.  Tensor: shape 0, type 1,
// name 3.  Metadata: name 0, buffer 1.  Buffer: data 0.
const MODEL_SLOTS = 8;
const TENSOR_TYPES = { 0: 'float32', 1: 'float16', 2: 'int32', 3: 'uint8', 9: 'int8' };

export function describeModel (model)
{
    const r = new Reader (model);
    if (r.identifier() !== 'TFL3')
        throw new Error ('not a TensorFlow Lite model (no TFL3 identifier)');
    const root = r.root();
    const subgraphs = r.vectorTables (root, 2);
    if (subgraphs.length !== 1)
        throw new Error (`expected one subgraph, found ${subgraphs.length}`);
    const g = subgraphs[0];
    const tensors = r.vectorTables (g, 0);
    const tensor = (index) => ({
        name: r.string (tensors[index], 3),
        shape: r.vectorInts (tensors[index], 0),
        type: TENSOR_TYPES[r.scalar (tensors[index], 1, 'u8', 0)] ?? 'other',
    });
    const metadataNames = r.vectorTables (root, 6).map ((m) => r.string (m, 0));
    return {
        inputs: r.vectorInts (g, 1).map (tensor),
        outputs: r.vectorInts (g, 2).map (tensor),
        metadataNames,
        bufferCount: r.vectorTables (root, 4).length,
    };
}

/** The ModelMetadata flatbuffer ("M001") for a model with one RGB image input scaled as (x - mean) / std. */
export function imageMetadata ({ name, description, version, mean, std, outputs })
{
    const NormalizationOptions = 1, ImageProperties = 2, RGB = 1;
    const input = table ([
        [0, str ('image')],
        [1, str ('RGB image, values scaled to 0 … 1')],
        [3, table ([[0, u8 (ImageProperties)], [1, table ([[0, u8 (RGB)]])]])],
        [4, tables ([table ([[0, u8 (NormalizationOptions)], [1, table ([[0, floats ([mean])], [1, floats ([std])]])]])])],
    ]);
    const outputTensors = outputs.map ((o) => table ([[0, str (o)]]));
    const subgraph = table ([[2, tables ([input])], [3, tables (outputTensors)]]);
    const model = table ([
        [0, str (name)],
        [1, str (description)],
        [2, str (version)],
        [3, tables ([subgraph])],
        [7, str ('1.0.0')],
    ]);

    const w = new Writer();
    const rootAt = w.reserve (4);
    w.append (new TextEncoder().encode ('M001'));
    w.link (rootAt, model);
    return w.finish();
}

/**
 * The model with `metadata` attached under the name "TFLITE_METADATA". A new root Model table is
 * put in front of the original bytes, which stay as they are (shifted by a multiple of 16, so
 * every tensor buffer keeps its alignment); it shares all of the original's objects and adds one
 * buffer and one metadata entry.
 */
export function attachMetadata (model, metadata)
{
    const r = new Reader (model);
    if (r.identifier() !== 'TFL3')
        throw new Error ('not a TensorFlow Lite model (no TFL3 identifier)');
    const root = r.root();
    if (r.slotCount (root) > MODEL_SLOTS)
        throw new Error ('model has fields this tool does not know');
    if (describeModel (model).metadataNames.includes ('TFLITE_METADATA'))
        throw new Error ('model already has metadata');

    const oldBuffers = r.vectorTables (root, 4);
    const oldMetadata = r.vectorTables (root, 6);
    const fields = [];
    for (let slot = 0; slot < MODEL_SLOTS; ++slot)
    {
        const at = r.field (root, slot);
        if (slot === 4)
            fields.push ([4, tables ([...oldBuffers.map (external), table ([[0, bytes (metadata)]])])]);
        else if (slot === 6)
            fields.push ([6, tables ([...oldMetadata.map (external),
                                      table ([[0, str ('TFLITE_METADATA')], [1, u32 (oldBuffers.length)]])])]);
        else if (at !== 0)
            fields.push ([slot, slot === 0 ? u32 (r.u32 (at)) : external (r.deref (at))]);
    }

    const w = new Writer();
    const rootAt = w.reserve (4);
    w.append (new TextEncoder().encode ('TFL3'));
    w.link (rootAt, table (fields));
    w.pad (16);
    const base = w.length;
    const front = w.finish (base);
    const out = new Uint8Array (front.length + model.length);
    out.set (front);
    out.set (model, front.length);
    return out;
}

/** The metadata flatbuffer a model carries, or null. */
export function readMetadata (model)
{
    const r = new Reader (model);
    const root = r.root();
    const buffers = r.vectorTables (root, 4);
    for (const m of r.vectorTables (root, 6))
    {
        if (r.string (m, 0) !== 'TFLITE_METADATA')
            continue;
        const data = r.vector (buffers[r.scalar (m, 1, 'u32', 0)], 0);
        return model.subarray (data.start, data.start + data.length);
    }
    return null;
}

/** The input normalisation a metadata block declares: { mean, std }, or null. */
export function readNormalisation (metadata)
{
    const r = new Reader (metadata);
    if (r.identifier() !== 'M001')
        return null;
    const subgraph = r.vectorTables (r.root(), 3)[0];
    const input = subgraph ? r.vectorTables (subgraph, 2)[0] : 0;
    if (! input)
        return null;
    for (const unit of r.vectorTables (input, 4))
    {
        if (r.scalar (unit, 0, 'u8', 0) !== 1)
            continue;
        const options = r.table (unit, 1);
        const mean = r.vector (options, 0), std = r.vector (options, 1);
        return { mean: r.f32 (mean.start), std: r.f32 (std.start) };
    }
    return null;
}
