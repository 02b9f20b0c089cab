// A small FlatBuffers reader and a front-to-back writer: enough to read a TensorFlow Lite model
// and to write the metadata block that the landmarker reads from it. No schema compiler needed.
//
// The writer lays every object out after the object that refers to it, because FlatBuffers
// offsets between objects only point forward. That also lets a new root be put in front of an
// existing buffer whose objects stay where they are (see tflite.js).

export class Reader
{
    constructor (bytes)
    {
        this.bytes = bytes;
        this.view = new DataView (bytes.buffer, bytes.byteOffset, bytes.byteLength);
    }

    u8 (at) { return this.view.getUint8 (at); }
    u32 (at) { return this.view.getUint32 (at, true); }
    i32 (at) { return this.view.getInt32 (at, true); }
    f32 (at) { return this.view.getFloat32 (at, true); }

    root () { return this.u32 (0); }
    identifier () { return String.fromCharCode (...this.bytes.subarray (4, 8)); }

    /** Where a table's field lies, or 0 when the table leaves it out. */
    field (table, slot)
    {
        const vtable = table - this.i32 (table);
        const vtableSize = this.view.getUint16 (vtable, true);
        const entry = 4 + 2 * slot;
        if (entry + 2 > vtableSize)
            return 0;
        const offset = this.view.getUint16 (vtable + entry, true);
        return offset === 0 ? 0 : table + offset;
    }

    slotCount (table)
    {
        const vtable = table - this.i32 (table);
        return (this.view.getUint16 (vtable, true) - 4) / 2;
    }

    /** The object an offset field points at. */
    deref (at) { return at + this.u32 (at); }

    table (table, slot)
    {
        const f = this.field (table, slot);
        return f === 0 ? 0 : this.deref (f);
    }

    /** A vector field: { start, length } of its elements, or null. */
    vector (table, slot)
    {
        const f = this.field (table, slot);
        if (f === 0)
            return null;
        const v = this.deref (f);
        return { start: v + 4, length: this.u32 (v) };
    }

    vectorTables (table, slot)
    {
        const v = this.vector (table, slot);
        if (v === null)
            return [];
        const out = [];
        for (let i = 0; i < v.length; ++i)
            out.push (this.deref (v.start + 4 * i));
        return out;
    }

    vectorInts (table, slot)
    {
        const v = this.vector (table, slot);
        if (v === null)
            return [];
        const out = [];
        for (let i = 0; i < v.length; ++i)
            out.push (this.i32 (v.start + 4 * i));
        return out;
    }

    string (table, slot)
    {
        const v = this.vector (table, slot);
        return v === null ? null : new TextDecoder().decode (this.bytes.subarray (v.start, v.start + v.length));
    }

    scalar (table, slot, kind, fallback)
    {
        const f = this.field (table, slot);
        if (f === 0)
            return fallback;
        return kind === 'u8' ? this.u8 (f) : kind === 'u32' ? this.u32 (f) : kind === 'i32' ? this.i32 (f) : this.f32 (f);
    }
}

// Values the writer lays out. A table is { fields: [ [slot, value], ... ] } where value is one of
// the helpers below; objects (tables, vectors, strings) are written after the table that holds
// them, so every offset points forward.
export const u8 = (value) => ({ kind: 'u8', value });
export const u32 = (value) => ({ kind: 'u32', value });
export const f32 = (value) => ({ kind: 'f32', value });
export const str = (value) => ({ kind: 'string', value });
export const table = (fields) => ({ kind: 'table', fields });
export const tables = (items) => ({ kind: 'tables', items });
export const floats = (values) => ({ kind: 'floats', values });
export const bytes = (data, align = 16) => ({ kind: 'bytes', data, align });
/** An object that already exists at an absolute position of a buffer placed later (see link()). */
export const external = (position) => ({ kind: 'external', position });

const scalarSize = { u8: 1, u32: 4, f32: 4 };

export class Writer
{
    constructor (prefix = new Uint8Array (0))
    {
        this.buffer = new Uint8Array (1024);
        this.length = 0;
        this.externals = [];   // { at, position }
        this.append (prefix);
    }

    grow (extra)
    {
        if (this.length + extra <= this.buffer.length)
            return;
        let size = this.buffer.length;
        while (size < this.length + extra)
            size *= 2;
        const next = new Uint8Array (size);
        next.set (this.buffer.subarray (0, this.length));
        this.buffer = next;
    }

    append (data)
    {
        this.grow (data.length);
        this.buffer.set (data, this.length);
        this.length += data.length;
    }

    pad (alignment, plus = 0)
    {
        while ((this.length + plus) % alignment !== 0)
            this.append (new Uint8Array (1));
    }

    view () { return new DataView (this.buffer.buffer, 0, this.buffer.length); }

    put32 (at, value) { this.view().setUint32 (at, value >>> 0, true); }

    reserve (size)
    {
        this.grow (size);
        const at = this.length;
        this.length += size;
        return at;
    }

    /** Writes an object and returns its position. */
    write (node)
    {
        switch (node.kind)
        {
            case 'string':
            {
                const data = new TextEncoder().encode (node.value);
                this.pad (4);
                const at = this.reserve (4);
                this.put32 (at, data.length);
                this.append (data);
                this.append (new Uint8Array (1));
                return at;
            }
            case 'floats':
            {
                this.pad (4);
                const at = this.reserve (4 + 4 * node.values.length);
                this.put32 (at, node.values.length);
                node.values.forEach ((v, i) => this.view().setFloat32 (at + 4 + 4 * i, v, true));
                return at;
            }
            case 'bytes':
            {
                this.pad (node.align, 4);
                const at = this.reserve (4);
                this.put32 (at, node.data.length);
                this.append (node.data);
                return at;
            }
            case 'tables':
            {
                this.pad (4);
                const at = this.reserve (4 + 4 * node.items.length);
                this.put32 (at, node.items.length);
                node.items.forEach ((item, i) => this.link (at + 4 + 4 * i, item));
                return at;
            }
            case 'table':
                return this.writeTable (node.fields);
            default:
                throw new Error (`cannot write a ${node.kind} as an object`);
        }
    }

    /** Makes the offset at `at` point to the object, writing the object (after everything so far). */
    link (at, node)
    {
        if (node.kind === 'external')
        {
            this.externals.push ({ at, position: node.position });
            return;
        }
        const target = this.write (node);
        this.put32 (at, target - at);
    }

    writeTable (fields)
    {
        // Inline part: 4 bytes for the vtable offset, then each field at its own alignment.
        const layout = [];
        let size = 4;
        for (const [slot, value] of [...fields].sort ((a, b) => (scalarSize[b[1].kind] ?? 4) - (scalarSize[a[1].kind] ?? 4)))
        {
            const width = scalarSize[value.kind] ?? 4;
            size = Math.ceil (size / width) * width;
            layout.push ({ slot, value, offset: size });
            size += width;
        }
        size = Math.ceil (size / 4) * 4;
        const slots = fields.length === 0 ? 0 : Math.max (...fields.map (([slot]) => slot)) + 1;

        this.pad (2);
        const vtable = this.reserve (4 + 2 * slots);
        this.pad (4);
        const at = this.reserve (size);
        const v = this.view();
        v.setUint16 (vtable, 4 + 2 * slots, true);
        v.setUint16 (vtable + 2, size, true);
        for (const { slot, offset } of layout)
            v.setUint16 (vtable + 4 + 2 * slot, offset, true);
        v.setInt32 (at, at - vtable, true);

        const objects = [];
        for (const { value, offset } of layout)
        {
            if (value.kind === 'u8') v.setUint8 (at + offset, value.value);
            else if (value.kind === 'u32') v.setUint32 (at + offset, value.value >>> 0, true);
            else if (value.kind === 'f32') v.setFloat32 (at + offset, value.value, true);
            else objects.push ({ at: at + offset, value });
        }
        for (const { at: field, value } of objects)
            this.link (field, value);
        return at;
    }

    /** The bytes written, with external offsets resolved against `base` (where the later buffer starts). */
    finish (base = 0)
    {
        for (const { at, position } of this.externals)
            this.put32 (at, base + position - at);
        return this.buffer.slice (0, this.length);
    }
}
