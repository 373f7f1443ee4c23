#!/usr/bin/env python3
"""Follows the README's "Your first game" to the letter: copies the sample, writes the Lua that the
README shows, packs, plays headless and looks at the picture: white text above, the blue badge
in the middle. Arguments: README PACK PLAYER SAMPLE WORK."""
import pathlib, re, shutil, struct, subprocess, sys, zlib

readme, pack, player, sample, work = map(pathlib.Path, sys.argv[1:6])
text = readme.read_text(encoding="utf-8")
m = re.search(r"<<'LUA'\n(.*?)\nLUA\n", text, re.S)
if not m:
    sys.exit("the README has no first game between <<'LUA' and LUA")
shutil.rmtree(work, ignore_errors=True)
shutil.copytree(sample, work / "mygame")
(work / "mygame/assets/lua/LuaMain.lua").write_text(m.group(1) + "\n", encoding="utf-8")
subprocess.run([pack, work / "mygame", work / "app"], check=True)
shot = work / "shot.png"
run = subprocess.run([player, work / "app", "--headless", "--frames", "30", "--data", work / "data",
                      "--screenshot", shot], capture_output=True, text=True)
if run.returncode != 0 or "error:" in run.stdout + run.stderr:
    sys.exit(f"the player ended with {run.returncode}:\n{run.stdout}{run.stderr}")


def read_png(path):
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "an 8-bit RGB(A) picture"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = 4 if colour == 6 else 3
    raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c)
                    else (b if abs(p - b) <= abs(p - c) else c)][f]
            line[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(line))
        prev = line
    return w, h, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])  # y from the top


w, h, px = read_png(shot)
white = sum(1 for y in range(0, h // 2) for x in range(0, w, 2) if min(px(x, y)) > 230)
cx, cy = w // 2, h // 2
blue = [px(cx + dx, cy + dy) for dx, dy in ((-60, -60), (60, 60), (-60, 60))]
if white < 200:
    sys.exit(f"no white title text in the upper half ({white} white pixels)")
if not all(b > r + 60 and b > 120 for r, g, b in blue):
    sys.exit(f"no blue badge in the middle: {blue}")
print(f"first game: {white} white title pixels, badge {blue[0]}")
