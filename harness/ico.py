"""Reads Windows icons: the .ico files lumora-make-icon writes and the icon images that
an executable's resources hold, each a PNG or a 32-bit bitmap with its 1-bit mask."""
import struct

import png

PNG_SIGNATURE = png.SIGNATURE
BITMAP_HEADER_BYTES = 40


def entries(data):
    """(side, bits a pixel, image bytes) for each image of an .ico file, in file order."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    found = []
    for i in range(count):
        width, height, _, _, _, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        if width != height:
            raise ValueError(f"entry {i} is not square: {width} x {height}")
        found.append((width or 256, bits, data[offset:offset + length]))
    return found


def decode(image):
    """(picture as a png.Png in RGBA, mask rows or None) of one icon image. The mask rows
    are top first, one bool a pixel, True where the bitmap's mask makes it transparent."""
    if image.startswith(PNG_SIGNATURE):
        return png.decode(image), None
    header, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", image, 0)
    if header != BITMAP_HEADER_BYTES or bits != 32 or compression != 0 or height != 2 * width:
        raise ValueError(f"not a 32-bit uncompressed icon bitmap: header {header}, {width} x {height}, "
                         f"{bits} bits, compression {compression}")
    side, stride, mask_stride = width, 4 * width, (width + 31) // 32 * 4
    colour_end = BITMAP_HEADER_BYTES + side * stride
    if len(image) < colour_end + side * mask_stride:
        raise ValueError("icon bitmap shorter than its header says")
    rows, mask = [], []
    for y in range(side - 1, -1, -1):  # bottom up in the file
        bgra = image[BITMAP_HEADER_BYTES + y * stride:BITMAP_HEADER_BYTES + (y + 1) * stride]
        rows.append(bytes(b for i in range(0, stride, 4) for b in (bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3])))
        bits_row = image[colour_end + y * mask_stride:colour_end + (y + 1) * mask_stride]
        mask.append([bool(bits_row[x // 8] & (0x80 >> (x % 8))) for x in range(side)])
    return png.Png(side, side, 6, 8, 0, rows), mask
