"""Reads the 8-bit, non-interlaced RGB and RGBA PNG files the tools and tests write, and
writes a test's own screenshots as RGB PNG files."""
import struct
import zlib
from dataclasses import dataclass

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 6: 4}  # colour type -> bytes per pixel (RGB, RGBA)


@dataclass
class Png:
    width: int
    height: int
    colour: int   # PNG colour type: 2 RGB, 6 RGBA
    depth: int
    interlace: int
    rows: list    # one bytes object per row, 3 or 4 bytes a pixel

    @property
    def channels(self):
        return CHANNELS[self.colour]

    def pixel(self, x, y):
        return tuple(self.rows[y][self.channels * x:self.channels * (x + 1)])

    def pixels(self):
        """All the rows' bytes in one."""
        return b"".join(self.rows)


def chunks(data):
    """(kind, body) of every chunk, each checked against its CRC."""
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG signature")
    position, found = 8, []
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        (crc,) = struct.unpack(">I", data[position + 8 + length:position + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"bad CRC in {kind!r}")
        found.append((kind, body))
        position += 12 + length
    if not found or found[0][0] != b"IHDR" or found[-1][0] != b"IEND":
        raise ValueError("the chunks do not run from IHDR to IEND")
    return found


def unfilter(raw, height, stride, step):
    """The rows of pixel bytes, each row's filter (none, sub, up, average, Paeth) undone."""
    if len(raw) != height * (stride + 1):
        raise ValueError("wrong amount of pixel data")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, up_left = previous[i], (previous[i - step] if i >= step else 0)
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 255
        rows.append(bytes(line))
        previous = line
    return rows


def decode(data):
    """The picture of an 8-bit, non-interlaced RGB or RGBA PNG; ValueError for anything else."""
    found = chunks(data)
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", found[0][1])
    if depth != 8 or colour not in CHANNELS or interlace != 0:
        raise ValueError(f"depth {depth}, colour type {colour}, interlace {interlace}: "
                         "not 8-bit RGB or RGBA without interlace")
    raw = zlib.decompress(b"".join(body for kind, body in found if kind == b"IDAT"))
    step = CHANNELS[colour]
    return Png(width, height, colour, depth, interlace, unfilter(raw, height, width * step, step))


def read(path):
    with open(path, "rb") as file:
        return decode(file.read())


def encode_rgb(rgb, width, height):
    """An 8-bit RGB PNG of `height` rows of `width` pixels, 3 bytes each, top row first."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    stride = 3 * width
    raw = b"".join(b"\0" + bytes(rgb[y * stride:(y + 1) * stride]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
