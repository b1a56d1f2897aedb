#!/usr/bin/env bash
# Rebuilds the four built-in dictionaries from the training trees in training/.
#   product/dictionaries/rebuild.sh <path to orvallis-pack>
# The bytes are part of the embedded data's format: a frame made with one dictionary expands
# only with the same bytes, so rebuild only together with every block packed with them.
set -euo pipefail

pack="${1:?usage: rebuild.sh <path to orvallis-pack>}"
here="$(cd "$(dirname "$0")" && pwd)"
t="$here/training"

"$pack" train-dictionary --id 0x47E14FB2 --size 14225 --output "$here/Preset.dict" "$t/module-trees"
"$pack" train-dictionary --id 0x32148BE8 --size 70059 --output "$here/Javascript.dict" "$t/scripts" "$t/networks" "$t/presets/FACTORY.preset"
"$pack" train-dictionary --id 0x7F503702 --size 112642 --trailing-zeros 2 --output "$here/UserPreset.dict" "$t/presets"
"$pack" train-dictionary --id 0x1B16FB91 --size 112642 --trailing-zeros 2 --output "$here/SampleMap.dict" "$t/sample-maps"
