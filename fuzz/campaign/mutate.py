#!/usr/bin/env python3
"""Mutation campaign against the converter: damaged copies of the base JPEGs (make_bases.c)
run through the real binary; every movie it writes must decode in ffmpeg without a single
message. Usage: mutate.py JPEG2SWF BASES_DIR WORK_DIR COUNT [SEED]
Prints a summary; mutants that crash the converter, leave files behind or give a movie ffmpeg
complains about are kept in WORK_DIR/escaped/. A sample of accepted movies goes to
WORK_DIR/sample/ (for the Flash players)."""
import os, random, shutil, subprocess, sys

conv, bases_dir, work, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
seed = int(sys.argv[5]) if len(sys.argv) > 5 else 13
rng = random.Random(seed)
bases = {n: open(os.path.join(bases_dir, n), 'rb').read()
         for n in sorted(os.listdir(bases_dir)) if n.endswith('.jpg')}
for d in ('m', 'out', 'escaped', 'sample'):
    os.makedirs(os.path.join(work, d), exist_ok=True)


def segments(d):
    """(marker, start, end) of each segment up to and including the first SOS header."""
    out, pos = [], 2
    while pos + 4 <= len(d) and d[pos] == 0xFF:
        m = d[pos + 1]
        ln = int.from_bytes(d[pos + 2:pos + 4], 'big')
        out.append((m, pos, pos + 2 + ln))
        if m == 0xDA:
            break
        pos += 2 + ln
    return out


def scan_start(d):
    s = [x for x in segments(d) if x[0] == 0xDA]
    return s[0][2] if s else len(d) // 2


def mutate(d, kind):
    d = bytearray(d)
    ss = scan_start(d)
    if kind == 'flip scan bit':
        for _ in range(rng.randint(1, 3)):
            i = rng.randrange(ss, len(d) - 2)
            d[i] ^= 1 << rng.randrange(8)
    elif kind == 'scan byte':
        i = rng.randrange(ss, len(d) - 2)
        d[i] = rng.randrange(255)
    elif kind == 'any bytes':
        for _ in range(rng.randint(1, 4)):
            d[rng.randrange(len(d))] = rng.randrange(256)
    elif kind == 'insert':
        i = rng.randrange(2, len(d))
        if rng.random() < 0.5:  # right before a marker
            marks = [j for j in range(ss, len(d) - 1) if d[j] == 0xFF and d[j + 1] not in (0, 0xFF)]
            i = rng.choice(marks) if marks else i
        d[i:i] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 8)))
    elif kind == 'delete':
        i = rng.randrange(2, len(d) - 1)
        del d[i:i + rng.randint(1, 8)]
    elif kind == 'truncate':
        d = d[:rng.randrange(2, len(d))]
    elif kind == 'quant':
        q = [x for x in segments(d) if x[0] == 0xDB]
        if q:
            _, a, b = rng.choice(q)
            i = rng.randrange(a + 5, b)
            d[i] = rng.choice([0, 1, 255, rng.randrange(256)])
    elif kind == 'huffman':
        h = [x for x in segments(d) if x[0] == 0xC4]
        if h:
            _, a, b = rng.choice(h)
            i = rng.randrange(a + 5, min(b, a + 5 + 17 + 12))
            d[i] = (d[i] + rng.choice([-1, 1, 2, 16])) & 0xFF
    elif kind == 'exif after scan':
        app = bytes.fromhex('ffe1001e') + b'Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0' + \
            bytes([rng.randint(0, 9), 0, 0, 0])
        d = d[:-2] + app + d[-2:]
    elif kind == 'restart marker':
        r = [j for j in range(ss, len(d) - 1) if d[j] == 0xFF and 0xD0 <= d[j + 1] <= 0xD7]
        if r:
            j = rng.choice(r)
            d[j + 1] = 0xD0 + rng.randrange(8)
        else:
            i = rng.randrange(ss, len(d) - 2)
            d[i:i] = bytes([0xFF, 0xD0 + rng.randrange(8)])
    elif kind == 'segment':
        segs = segments(d)
        _, a, b = rng.choice(segs[:-1] or segs)
        i = rng.randrange(a + 2, b)
        d[i] = rng.randrange(256)
    return bytes(d)


kinds = ['flip scan bit', 'scan byte', 'any bytes', 'insert', 'delete', 'truncate', 'quant',
         'huffman', 'exif after scan', 'restart marker', 'segment']
stats = {k: [0, 0, 0] for k in kinds}  # tried, accepted, escaped
crashes = leftovers = 0
names = list(bases)
for n in range(count):
    base = names[n % len(names)]
    kind = kinds[(n // len(names)) % len(kinds)]
    data = mutate(bases[base], kind)
    src = os.path.join(work, 'm', 'mutant.jpg')
    with open(src, 'wb') as f:
        f.write(data)
    outdir = os.path.join(work, 'out')
    out = os.path.join(outdir, 'movie.swf')
    if os.path.exists(out):
        os.remove(out)
    stats[kind][0] += 1
    tag = f'{n:05d}-{base[:-4]}-{kind.replace(" ", "_")}'
    try:
        r = subprocess.run([conv, src, '-o', out], capture_output=True, timeout=20)
        rc = r.returncode
    except subprocess.TimeoutExpired:
        rc = -999
    left = [x for x in os.listdir(outdir) if x != 'movie.swf']
    if rc not in (0, 1) or left:
        crashes += rc not in (0, 1)
        leftovers += bool(left)
        shutil.copy(src, os.path.join(work, 'escaped', tag + '-crash.jpg'))
        for x in left:
            os.remove(os.path.join(outdir, x))
        continue
    if rc == 1:
        lines = r.stderr.decode('utf-8', 'replace').splitlines()
        if len(lines) != 1 or os.path.exists(out):
            shutil.copy(src, os.path.join(work, 'escaped', tag + '-lines.jpg'))
            stats[kind][2] += 1
        continue
    stats[kind][1] += 1
    f = subprocess.run(['ffmpeg', '-v', 'error', '-i', out, '-f', 'null', '-'], capture_output=True)
    if f.returncode != 0 or f.stderr.strip():
        stats[kind][2] += 1
        shutil.copy(src, os.path.join(work, 'escaped', tag + '.jpg'))
        with open(os.path.join(work, 'escaped', tag + '.txt'), 'wb') as t:
            t.write(f.stderr)
    elif stats[kind][1] % 10 == 1:
        shutil.copy(out, os.path.join(work, 'sample', tag + '.swf'))

print(f'seed {seed}, {count} mutants of {len(names)} bases')
print(f'{"kind":18} {"tried":>6} {"accepted":>9} {"ffmpeg errors":>14}')
for k in kinds:
    print(f'{k:18} {stats[k][0]:6d} {stats[k][1]:9d} {stats[k][2]:14d}')
print(f'crashes/timeouts: {crashes}, files left behind: {leftovers}')
