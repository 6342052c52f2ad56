#!/usr/bin/env python3
"""Makes a TrueType font smaller for the browser build by keeping only the outlines of the
scripts the game can show (Latin, Greek, Cyrillic, punctuation and common symbols).

Glyph numbers stay as they are: the outlines of every other glyph are emptied, so the character
map, the metrics and the kerning tables stay valid unchanged. Tables the game's rasteriser never
reads (hinting programs, substitutions, glyph names, the math table) are dropped.

    subset_font.py IN.ttf OUT.ttf
"""
import struct
import sys

# Code point ranges whose glyphs are kept (inclusive).
KEPT = [
    (0x0020, 0x052F),  # Latin, IPA, spacing and combining marks, Greek, Cyrillic
    (0x1E00, 0x1EFF),  # Latin extended additional
    (0x2000, 0x21FF),  # punctuation, scripts, currency, letterlike, number forms, arrows
    (0x2212, 0x2212),  # the minus sign
    (0x25A0, 0x25FF),  # geometric shapes
    (0x2600, 0x26FF),  # miscellaneous symbols (the gear, the notes)
    (0xFFFD, 0xFFFD),  # the replacement character
]
DROPPED = {b"GSUB", b"MATH", b"FFTM", b"fpgm", b"prep", b"cvt ", b"hdmx", b"LTSH", b"VDMX"}


def tables_of(font):
    count = struct.unpack(">H", font[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        tables[tag] = font[offset:offset + length]
    return tables


def code_points(cmap):
    """Glyphs of the (code point, glyph) pairs of the best Unicode subtable."""
    count = struct.unpack(">H", cmap[2:4])[0]
    best = None
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        form = struct.unpack(">H", cmap[offset:offset + 2])[0]
        if (platform, encoding) in ((3, 10), (0, 4)) and form == 12:
            best = (offset, form)
            break
        if (platform, encoding) in ((3, 1), (0, 3)) and form == 4 and best is None:
            best = (offset, form)
    if best is None:
        raise SystemExit("subset_font: no Unicode character map")
    offset, form = best
    pairs = {}
    if form == 4:
        segs = struct.unpack(">H", cmap[offset + 6:offset + 8])[0] // 2
        base = offset + 14
        ends = struct.unpack(">%dH" % segs, cmap[base:base + 2 * segs])
        starts = struct.unpack(">%dH" % segs, cmap[base + 2 * segs + 2:base + 4 * segs + 2])
        deltas = struct.unpack(">%dh" % segs, cmap[base + 4 * segs + 2:base + 6 * segs + 2])
        range_at = base + 6 * segs + 2
        ranges = struct.unpack(">%dH" % segs, cmap[range_at:range_at + 2 * segs])
        for s in range(segs):
            for c in range(starts[s], ends[s] + 1):
                if c == 0xFFFF:
                    continue
                if ranges[s] == 0:
                    glyph = (c + deltas[s]) & 0xFFFF
                else:
                    at = range_at + 2 * s + ranges[s] + 2 * (c - starts[s])
                    glyph = struct.unpack(">H", cmap[at:at + 2])[0]
                    if glyph:
                        glyph = (glyph + deltas[s]) & 0xFFFF
                pairs[c] = glyph
    else:
        groups = struct.unpack(">I", cmap[offset + 12:offset + 16])[0]
        for g in range(groups):
            start, end, first = struct.unpack(
                ">III", cmap[offset + 16 + 12 * g:offset + 28 + 12 * g])
            for c in range(start, end + 1):
                pairs[c] = first + c - start
    return pairs


def components(glyph):
    """The glyphs a composite glyph is made of."""
    if len(glyph) < 10 or struct.unpack(">h", glyph[0:2])[0] >= 0:
        return []
    found, at = [], 10
    while True:
        flags, index = struct.unpack(">HH", glyph[at:at + 4])
        found.append(index)
        at += 4 + (4 if flags & 0x0001 else 2)
        if flags & 0x0008:
            at += 2
        elif flags & 0x0040:
            at += 4
        elif flags & 0x0080:
            at += 8
        if not flags & 0x0020:
            return found


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def subset(font):
    tables = tables_of(font)
    head = bytearray(tables[b"head"])
    glyph_count = struct.unpack(">H", tables[b"maxp"][4:6])[0]
    long_loca = struct.unpack(">h", head[50:52])[0] == 1
    loca = tables[b"loca"]
    if long_loca:
        offsets = struct.unpack(">%dI" % (glyph_count + 1), loca[:4 * (glyph_count + 1)])
    else:
        offsets = [2 * o for o in struct.unpack(">%dH" % (glyph_count + 1),
                                                 loca[:2 * (glyph_count + 1)])]
    glyf = tables[b"glyf"]
    outlines = [glyf[offsets[i]:offsets[i + 1]] for i in range(glyph_count)]

    keep = {0}
    for c, g in code_points(tables[b"cmap"]).items():
        if any(lo <= c <= hi for lo, hi in KEPT) and g < glyph_count:
            keep.add(g)
    todo = list(keep)
    while todo:
        for part in components(outlines[todo.pop()]):
            if part < glyph_count and part not in keep:
                keep.add(part)
                todo.append(part)

    new_glyf, new_offsets = bytearray(), []
    for i in range(glyph_count):
        new_offsets.append(len(new_glyf))
        if i in keep:
            new_glyf += outlines[i] + b"\0" * (-len(outlines[i]) % 4)
    new_offsets.append(len(new_glyf))
    tables[b"glyf"] = bytes(new_glyf)
    tables[b"loca"] = struct.pack(">%dI" % len(new_offsets), *new_offsets)
    head[50:52] = struct.pack(">h", 1)
    head[8:12] = b"\0\0\0\0"
    tables[b"head"] = bytes(head)
    # Glyph names go: a version 3 table has none.
    tables[b"post"] = struct.pack(">I", 0x00030000) + tables[b"post"][4:32]
    for tag in DROPPED:
        tables.pop(tag, None)

    tags = sorted(tables)
    count = len(tags)
    power = 1
    while power * 2 <= count:
        power *= 2
    log2 = power.bit_length() - 1
    header = struct.pack(">IHHHH", 0x00010000, count, power * 16, log2, count * 16 - power * 16)
    directory, body = bytearray(), bytearray()
    offset = 12 + 16 * count
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    out = bytearray(header + directory + body)
    head_at = struct.unpack(">I", directory[16 * tags.index(b"head") + 8:
                                            16 * tags.index(b"head") + 12])[0]
    out[head_at + 8:head_at + 12] = struct.pack(">I", (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF)
    return bytes(out), len(keep), glyph_count


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: subset_font.py IN.ttf OUT.ttf")
    with open(sys.argv[1], "rb") as f:
        font = f.read()
    out, kept, total = subset(font)
    with open(sys.argv[2], "wb") as f:
        f.write(out)
    print("subset_font: %s: %d of %d glyphs, %d -> %d bytes"
          % (sys.argv[1], kept, total, len(font), len(out)))


if __name__ == "__main__":
    main()
