# Lists the records of a workbook file's "Workbook" stream (taken out of the
# compound file with python3-olefile, decoded with struct), one line for
# each record of a kind the tests look at, and the container's layout:
#   CONTAINER size=<file bytes> stream=<stream bytes> mini=<0|1>
#   SST total=<n> unique=<n> / STRING <i> <length> <sha1 of UTF-8>
#   FRAGMENT <kind> <bytes> (the character bytes of each string fragment)
#   EXTSST per=<n> buckets=<n> / LABEL r c <count> / LABELSST r c <index>
#   WINDOW2 0x<options> / MERGEDCELLS <count> / COLINFO first last width xf options
#   DEFCOLWIDTH <n> / FORMULA r c <result hex> / STRINGRESULT <text>
# A string fragment that splits a character, or a CONTINUE that does not start
# with its option byte, ends the script with an error.
import hashlib
import struct
import sys

import olefile

path = sys.argv[1]
ole = olefile.OleFileIO(path)
stream = ole.openstream('Workbook').read()
size = ole.get_size('Workbook')
mini = 1 if size < ole.minisectorcutoff else 0
with open(path, 'rb') as f:
    file_size = len(f.read())
print('CONTAINER size=%d stream=%d mini=%d' % (file_size, size, mini))

records = []
at = 0
while at + 4 <= size:
    kind, length = struct.unpack_from('<HH', stream, at)
    records.append((kind, stream[at + 4:at + 4 + length]))
    at += 4 + length
    if kind == 0x000A and at < size and struct.unpack_from('<H', stream, at)[0] != 0x0809:
        break


def sst(first, continued):
    total, unique = struct.unpack_from('<II', first, 0)
    print('SST total=%d unique=%d' % (total, unique))
    blocks = [first] + continued
    block, pos = 0, 8
    for index in range(unique):
        if pos >= len(blocks[block]):
            block, pos = block + 1, 0
        count, options = struct.unpack_from('<HB', blocks[block], pos)
        pos += 3
        wide = options & 1
        text = ''
        first_fragment = True
        while len(text) < count:
            if pos >= len(blocks[block]):
                block += 1
                if blocks[block][0] not in (0, 1):
                    sys.exit('a CONTINUE without its option byte')
                wide, pos = blocks[block][0] & 1, 1
            width = 2 if wide else 1
            room = len(blocks[block]) - pos
            take = min(count - len(text), room // width)
            if take < count - len(text) and room % width:
                sys.exit('a fragment that splits a character')
            data = blocks[block][pos:pos + take * width]
            print('FRAGMENT %s %d' % ('first' if first_fragment else 'more', len(data)))
            first_fragment = False
            text += data.decode('utf-16-le') if wide else data.decode('latin-1')
            pos += len(data)
        print('STRING %d %d %s' % (index, len(text), hashlib.sha1(text.encode('utf-8')).hexdigest()))


i = 0
while i < len(records):
    kind, data = records[i]
    if kind == 0x00FC:
        continued = []
        while i + 1 < len(records) and records[i + 1][0] == 0x003C:
            i += 1
            continued.append(records[i][1])
        sst(data, continued)
    elif kind == 0x00FF:
        per = struct.unpack_from('<H', data, 0)[0]
        print('EXTSST per=%d buckets=%d' % (per, (len(data) - 2) // 8))
    elif kind == 0x0204:
        r, c, xf, count = struct.unpack_from('<HHHH', data, 0)
        print('LABEL %d %d %d' % (r, c, count))
    elif kind == 0x00FD:
        r, c, xf, index = struct.unpack_from('<HHHI', data, 0)
        print('LABELSST %d %d %d' % (r, c, index))
    elif kind == 0x023E:
        print('WINDOW2 0x%04X' % struct.unpack_from('<H', data, 0)[0])
    elif kind == 0x00E5:
        print('MERGEDCELLS %d' % struct.unpack_from('<H', data, 0)[0])
    elif kind == 0x007D:
        print('COLINFO %d %d %d %d %d' % struct.unpack_from('<HHHHH', data, 0))
    elif kind == 0x0055:
        print('DEFCOLWIDTH %d' % struct.unpack_from('<H', data, 0)[0])
    elif kind == 0x0006:
        r, c = struct.unpack_from('<HH', data, 0)
        print('FORMULA %d %d %s' % (r, c, data[6:14].hex()))
    elif kind == 0x0207:
        count, options = struct.unpack_from('<HB', data, 0)
        print('STRINGRESULT ' + (data[3:3 + 2 * count].decode('utf-16-le') if options & 1 else data[3:3 + count].decode('latin-1')))
    i += 1
