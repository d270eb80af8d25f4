#!/bin/sh
# Redraws the packaging icons from the same bullseye as the compiled-in window icon.
# Usage: icons/make-icons.sh BUILD_DIR   (a build in which corvel_icon_gen has been built)
# Needs ImageMagick's convert (PNG, ICO) and python3 (ICNS, which ImageMagick cannot write).
set -eu
gen="$1/context/embed/corvel_icon_gen"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

png() {  # png SIZE OUT
    "$gen" --rgba "$1" "$work/$1.rgba"
    convert -size "$1x$1" -depth 8 "rgba:$work/$1.rgba" -strip \
        -define png:exclude-chunks=date,time "PNG32:$2"
}

for size in 16 32 48 64 128 256 512; do png "$size" "$work/$size.png"; done
cp "$work/32.png" "$here/32x32.png"
cp "$work/128.png" "$here/128x128.png"
cp "$work/256.png" "$here/128x128@2x.png"
convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/256.png" "$here/icon.ico"

python3 - "$work" "$here/icon.icns" <<'PY'
import struct, sys
work, out = sys.argv[1], sys.argv[2]
# ICNS element types holding PNG data, with their pixel sizes.
elements = [(b"ic11", 32), (b"ic12", 64), (b"ic07", 128), (b"ic13", 256), (b"ic08", 256),
            (b"ic14", 512), (b"ic09", 512)]
body = b""
for kind, size in elements:
    data = open(f"{work}/{size}.png", "rb").read()
    body += kind + struct.pack(">I", len(data) + 8) + data
open(out, "wb").write(b"icns" + struct.pack(">I", len(body) + 8) + body)
PY
