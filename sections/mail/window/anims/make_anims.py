# Writes the four placeholder animations of the mail progress window
# (246 x 70, two frames each: a bar that moves across) into FOLDER:
#   make_anims.py FOLDER
# The pictures are plain GIF89a written without compression (a clear code
# every two pixels keeps every code three bits wide).
import os, struct, sys

W, H = 246, 70
NAMES = {
    'ProgressReceiveMail.gif': (0x2e, 0x7d, 0x32),
    'ProgressReceiveConnect.gif': (0x15, 0x65, 0xc0),
    'ProgressSendMail.gif': (0xef, 0x6c, 0x00),
    'ProgressSendConnect.gif': (0x6a, 0x1b, 0x9a),
}


def lzw_raw(pixels):
    clear, end = 4, 5
    bits, nbits, out = 0, 0, bytearray()

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += 3
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    for i in range(0, len(pixels), 2):
        put(clear)
        for p in pixels[i:i + 2]:
            put(p)
    put(end)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks) + b'\x00'


def frame(offset):
    pixels = []
    for y in range(H):
        for x in range(W):
            if 30 <= y < 40 and offset <= x < offset + 60:
                pixels.append(1)
            elif y in (29, 40) and 10 <= x < W - 10:
                pixels.append(2)
            else:
                pixels.append(0)
    return pixels


def gif(colour):
    data = bytearray(b'GIF89a' + struct.pack('<HHBBB', W, H, 0xF1, 0, 0))
    data += bytes((255, 255, 255)) + bytes(colour) + bytes((160, 160, 160)) + bytes((0, 0, 0))
    data += b'\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00'
    for offset in (20, 160):
        data += b'\x21\xF9\x04\x00' + struct.pack('<H', 50) + b'\x00\x00'
        data += b'\x2C' + struct.pack('<HHHHB', 0, 0, W, H, 0)
        data += b'\x02' + lzw_raw(frame(offset))
    return bytes(data + b'\x3B')


folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
for name, colour in NAMES.items():
    path = os.path.join(folder, name)
    with open(path + '.tmp', 'wb') as f:
        f.write(gif(colour))
    os.replace(path + '.tmp', path)
