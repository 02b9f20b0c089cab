// Writes a zip archive with its files stored (not compressed), as the landmarker's model bundle
// is read: each file's bytes are used in place, so each starts on a 64-byte boundary.

const CRC_TABLE = (() => {
    const t = new Uint32Array (256);
    for (let n = 0; n < 256; ++n)
    {
        let c = n;
        for (let k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        t[n] = c >>> 0;
    }
    return t;
})();

export function crc32 (data)
{
    let c = 0xffffffff;
    for (let i = 0; i < data.length; ++i)
        c = CRC_TABLE[(c ^ data[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

const ALIGN = 64;
// 1980-01-01 00:00: a fixed time keeps the bundle byte-identical from build to build.
const DOS_TIME = 0, DOS_DATE = (0 << 9) | (1 << 5) | 1;

/** files: [{ name, data: Uint8Array }] → Uint8Array of the archive. */
export function storedZip (files)
{
    const parts = [];
    const central = [];
    let offset = 0;
    for (const { name, data } of files)
    {
        const nameBytes = new TextEncoder().encode (name);
        const crc = crc32 (data);
        const fixed = 30 + nameBytes.length;
        const extra = (ALIGN - ((offset + fixed) % ALIGN)) % ALIGN;
        const header = new Uint8Array (fixed + extra);
        const h = new DataView (header.buffer);
        h.setUint32 (0, 0x04034b50, true);
        h.setUint16 (4, 10, true);          // version needed: 1.0
        h.setUint16 (6, 0, true);           // flags
        h.setUint16 (8, 0, true);           // stored
        h.setUint16 (10, DOS_TIME, true);
        h.setUint16 (12, DOS_DATE, true);
        h.setUint32 (14, crc, true);
        h.setUint32 (18, data.length, true);
        h.setUint32 (22, data.length, true);
        h.setUint16 (26, nameBytes.length, true);
        h.setUint16 (28, extra, true);      // zero padding as the extra field
        header.set (nameBytes, 30);
        parts.push (header, data);
        central.push ({ nameBytes, crc, size: data.length, offset });
        offset += header.length + data.length;
    }

    const centralStart = offset;
    for (const { nameBytes, crc, size, offset: at } of central)
    {
        const entry = new Uint8Array (46 + nameBytes.length);
        const e = new DataView (entry.buffer);
        e.setUint32 (0, 0x02014b50, true);
        e.setUint16 (4, 20, true);
        e.setUint16 (6, 10, true);
        e.setUint16 (8, 0, true);
        e.setUint16 (10, 0, true);
        e.setUint16 (12, DOS_TIME, true);
        e.setUint16 (14, DOS_DATE, true);
        e.setUint32 (16, crc, true);
        e.setUint32 (20, size, true);
        e.setUint32 (24, size, true);
        e.setUint16 (28, nameBytes.length, true);
        e.setUint32 (42, at, true);
        entry.set (nameBytes, 46);
        parts.push (entry);
        offset += entry.length;
    }

    const end = new Uint8Array (22);
    const d = new DataView (end.buffer);
    d.setUint32 (0, 0x06054b50, true);
    d.setUint16 (8, central.length, true);
    d.setUint16 (10, central.length, true);
    d.setUint32 (12, offset - centralStart, true);
    d.setUint32 (16, centralStart, true);
    parts.push (end);

    const out = new Uint8Array (parts.reduce ((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts)
    {
        out.set (p, at);
        at += p.length;
    }
    return out;
}

/** The files of a stored zip: [{ name, data }] (for checking what was written). */
export function readStoredZip (archive)
{
    const v = new DataView (archive.buffer, archive.byteOffset, archive.byteLength);
    let end = archive.length - 22;
    while (end >= 0 && v.getUint32 (end, true) !== 0x06054b50)
        --end;
    if (end < 0)
        throw new Error ('not a zip archive');
    const count = v.getUint16 (end + 10, true);
    let at = v.getUint32 (end + 16, true);
    const files = [];
    for (let i = 0; i < count; ++i)
    {
        const nameLength = v.getUint16 (at + 28, true);
        const name = new TextDecoder().decode (archive.subarray (at + 46, at + 46 + nameLength));
        const size = v.getUint32 (at + 24, true);
        const local = v.getUint32 (at + 42, true);
        const start = local + 30 + v.getUint16 (local + 26, true) + v.getUint16 (local + 28, true);
        files.push ({ name, data: archive.subarray (start, start + size), crc: v.getUint32 (at + 16, true), start });
        at += 46 + nameLength + v.getUint16 (at + 30, true) + v.getUint16 (at + 32, true);
    }
    return files;
}
