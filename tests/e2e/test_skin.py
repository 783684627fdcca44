"""A skin made for the end-to-end tests: every picture a solid colour and a size of its own, so a
screen pixel tells which piece the program drew where."""

import os
import struct
import subprocess
import zlib

# key: (width, height, (r, g, b))
PIECES = {
    "TOPLEFT": (10, 30, (250, 0, 0)), "TOPMID": (3, 30, (0, 200, 0)), "TOPRIGHT": (12, 30, (0, 0, 250)),
    "CLOSE": (20, 18, (200, 40, 40)), "CLOSE2": (20, 18, (150, 40, 40)), "CLOSE3": (20, 18, (100, 40, 40)),
    "MAX": (22, 18, (40, 200, 40)), "MAX2": (22, 18, (40, 150, 40)), "MAX3": (22, 18, (40, 100, 40)),
    "RES1": (22, 18, (40, 40, 200)), "RES2": (22, 18, (40, 40, 150)), "RES3": (22, 18, (40, 40, 100)),
    "MIN": (18, 18, (200, 200, 40)), "MIN2": (18, 18, (150, 150, 40)), "MIN3": (18, 18, (100, 100, 40)),
    "ONTOP1": (16, 18, (200, 40, 200)), "ONTOP3": (16, 18, (150, 40, 150)),
    "LEFTTOP": (6, 40, (255, 255, 0)), "LEFTMID": (6, 10, (0, 255, 255)),
    "RIGHTTOP": (7, 40, (255, 0, 255)), "RIGHTMID": (7, 10, (128, 0, 128)),
    "LEFTBOT": (15, 5, (128, 128, 0)), "RIGHTBOT": (16, 5, (0, 128, 128)), "BOTTOM": (4, 5, (64, 64, 64)),
}
OFFSETS = {"XOFFSET": 20, "XOFFSET2": 8, "YOFFSET": 6, "FROMRIGHT": 5, "FROMTOP": 6, "ICONSPACE": 3}
BACK = (10, 20, 30)
PARENT_BACK = (40, 50, 60)


def colour(key):
    return PIECES[key][2]


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write_skin(folder, out, colours=None):
    """Packs the test skin with the build's skinpack into `out`; `colours` (key: (r, g, b)) gives
    pieces other colours than their own."""
    os.makedirs(folder, exist_ok=True)
    lines = []
    for key, (w, h, rgb) in PIECES.items():
        rgb = (colours or {}).get(key, rgb)
        name = key.lower() + ".png"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(w, h, rgb))
        lines.append("%s picture %s" % (key, name))
    lines += ["%s int16 %d" % kv for kv in OFFSETS.items()]
    lines += ["FORECOLOR color 255 255 255", "BackColor color %d %d %d" % BACK,
              "PARENTBACKCOLOR color %d %d %d" % PARENT_BACK]
    manifest = os.path.join(folder, "skin.manifest")
    with open(manifest, "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([os.environ["TM_SKINPACK"], "build", manifest, "-o", out], check=True)
