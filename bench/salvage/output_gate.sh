#!/usr/bin/env bash
# The output gate: salvages every damaged file of a gate folder with one build's meshwright, so that two builds'
# outputs can be compared record by record (output_gate_compare.py).
#
#   salvage_eval --seeds 2 --first-seed 0 --write GATE/dmg      # once: damaged files and their originals
#   bench/salvage/output_gate.sh BINDIR TAG [GATE]              # outputs in GATE/out/TAG
#   bench/salvage/output_gate_compare.py NEWTAG OLDTAG [GATE]   # what a change added and removed
#
# GATE defaults to /tmp/salvage-gate; P sets how many files are salvaged at once (2).
set -u
bin=$1 tag=$2 gate=${3:-/tmp/salvage-gate}
out=$gate/out/$tag
rm -rf "$out" && mkdir -p "$out"
find "$gate/dmg" -name '*.stl' -print0 | xargs -0 -P "${P:-2}" -I{} sh -c \
  '"$1/meshwright" repair --salvage -q -o "$2/$(basename "$3")" "$3" >/dev/null 2>&1 || echo "no output: $3"' _ "$bin" "$out" {}
echo "$(ls "$out" | wc -l) outputs in $out"
