#!/usr/bin/env python3
"""Record by record, what one build's gate outputs add to and remove from another's, each record checked against
the original of its damaged file (NAME.orig, written by salvage_eval --write). A change may add real records only
and remove none: such lines end in <<<. Usage: output_gate_compare.py NEWTAG OLDTAG [GATE]"""
import collections
import os
import re
import sys

new, old = sys.argv[1], sys.argv[2]
gate = sys.argv[3] if len(sys.argv) > 3 else '/tmp/salvage-gate'
dmg = f'{gate}/dmg'
JOINED = 7  # the kind number of two files joined, whose second file is the next mesh's
originals = {}


def records(data):
    return [data[84 + 50 * i:134 + 50 * i] for i in range((len(data) - 84) // 50)]


def original(name):
    if name not in originals:
        with open(f'{dmg}/{name}.orig', 'rb') as f:
            originals[name] = set(records(f.read()))
    return originals[name]


every = None


def all_originals():
    global every
    if every is None:
        every = set()
        for f in os.listdir(dmg):
            if f.endswith('.orig'):
                every |= original(f[:-5])
    return every


def output(path):
    if not os.path.exists(path):
        return b''
    with open(path, 'rb') as f:
        return f.read()


totals = collections.Counter()
changed = 0
for f in sorted(os.listdir(f'{gate}/out/{old}')):
    a, b = output(f'{gate}/out/{new}/{f}'), output(f'{gate}/out/{old}/{f}')
    if a == b:
        continue
    changed += 1
    m = re.match(r'(.*)\.(\d+)\.\d+\.stl$', f)
    real = all_originals() if int(m.group(2)) == JOINED else original(m.group(1))
    ra, rb = collections.Counter(records(a)), collections.Counter(records(b))
    added, removed = ra - rb, rb - ra
    count = {
        'added real': sum(n for r, n in added.items() if r in real),
        'added FOREIGN': sum(n for r, n in added.items() if r not in real),
        'removed REAL': sum(n for r, n in removed.items() if r in real),
        'removed foreign': sum(n for r, n in removed.items() if r not in real),
    }
    totals.update(count)
    flag = ' <<<' if count['added FOREIGN'] or count['removed REAL'] else ''
    print(f"{f}: +{count['added real']} real +{count['added FOREIGN']} foreign, "
          f"-{count['removed REAL']} real -{count['removed foreign']} foreign{flag}")
print(f'changed files {changed}:', dict(totals))
