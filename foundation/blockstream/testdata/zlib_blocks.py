# Independent reference for block-compressed streams, on Python's zlib.
#   zlib_blocks.py verify STREAM ORIGINAL   prints "ok COMPRESSED STORED" when
#       every positive block inflates, negative blocks are raw bytes, all but
#       the last hold 65536 bytes, and together they give ORIGINAL back
#   zlib_blocks.py build IN OUT             writes IN as blocks compressed by
#       zlib.compress at levels 9, 6, 5 and 1 in turn
import struct
import sys
import zlib

BLOCK = 65536


def verify(stream_path, original_path):
    data = open(stream_path, 'rb').read()
    original = open(original_path, 'rb').read()
    out = []
    compressed = stored = 0
    pos = 0
    while pos < len(data):
        (length,) = struct.unpack_from('<i', data, pos)
        pos += 4
        chunk = data[pos:pos + abs(length)]
        if len(chunk) != abs(length):
            print('cut block')
            return
        pos += abs(length)
        if length >= 0:
            block = zlib.decompress(chunk)
            compressed += 1
        else:
            block = chunk
            stored += 1
        out.append(block)
    for block in out[:-1]:
        if len(block) != BLOCK:
            print('short block')
            return
    if b''.join(out) != original:
        print('mismatch')
        return
    print('ok %d %d' % (compressed, stored))


def build(in_path, out_path):
    data = open(in_path, 'rb').read()
    levels = [9, 6, 5, 1]
    parts = []
    for index, start in enumerate(range(0, len(data), BLOCK)):
        block = data[start:start + BLOCK]
        packed = zlib.compress(block, levels[index % 4])
        if len(packed) < len(block):
            parts.append(struct.pack('<i', len(packed)) + packed)
        else:
            parts.append(struct.pack('<i', -len(block)) + block)
    open(out_path, 'wb').write(b''.join(parts))
    print('built')


if sys.argv[1] == 'verify':
    verify(sys.argv[2], sys.argv[3])
else:
    build(sys.argv[2], sys.argv[3])
