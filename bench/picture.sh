#!/usr/bin/env bash
# Prints the path of a fractal plasma picture of size WxH, made once in
# TMPDIR, for the benchmarks to show on the screen they capture.
#   bench/picture.sh WxH
# 1920x1080 and larger are cut from one 3840x2160 picture, so every full
# size shows the same picture; smaller ones (the short runs) are made at
# their own size, as the large one takes half a minute on a busy machine.
set -euo pipefail
size=${1:?usage: picture.sh WxH}
dir=${TMPDIR:-/tmp}
pic=$dir/tw-bench-plasma-$size.png
if [ ! -s "$pic" ]; then
  w=${size%x*} h=${size#*x}
  if [ "$w" -ge 1920 ] && [ "$h" -ge 1080 ]; then
    big=$dir/tw-bench-plasma-3840x2160.png
    [ -s "$big" ] || convert -seed 7 -size 3840x2160 plasma:fractal "$big"
    convert "$big" -crop "$size+0+0" +repage "$pic"
  else
    convert -seed 7 -size "$size" plasma:fractal "$pic"
  fi
fi
echo "$pic"
