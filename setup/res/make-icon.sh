#!/usr/bin/env bash
# Makes setup.ico, the icon of setup.exe and zubrem.exe, from the drawing below with
# ImageMagick. It was run once and its result is committed: a build needs no ImageMagick, and
# every build carries the same bytes. Run it again after changing the drawing:
#   setup/res/make-icon.sh            writes setup/res/setup.ico
#   setup/res/make-icon.sh OUT.ico    writes OUT.ico
# The icon holds 16, 24, 32, 48 and 256 pixels, each drawn at four times its size and
# averaged down (sharper at 16 than one picture scaled). Every size is a PNG image, which
# Windows reads from Vista on (the program requires Vista or later) at a fifth of the size of
# a 32-bit bitmap with its mask: 16 and 24 pixels in 1,154 bytes instead of 3,568.
# Their rows are filtered by the difference to the left neighbour (PNG filter "Sub"), which
# packs this flat drawing smallest: 256 pixels in 4,787 bytes, against 5,846 with adaptive filters.
set -eu
cd "$(dirname "$0")"
OUT=${1:-setup.ico}

# The drawing, on a 256-unit square: a blue tile with a dark edge, a white V, an orange bar.
ART="fill '#173f9a' roundrectangle 8,8 247,247 44,44
fill '#2a64d8' roundrectangle 16,16 239,231 38,38
fill '#ffffff' polygon 52,46 98,46 128,146 158,46 204,46 150,196 106,196
fill '#ff9d1c' roundrectangle 60,206 196,226 8,8"

SIZES="16 24 32 48 256"
PNG_FROM=16   # sizes from here on are stored as PNG (all of them; a smaller one would be a bitmap)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The image of one size, as the bytes the icon file stores.
for s in $SIZES; do
    big=$((s * 4))
    scale=$(awk -v b=$big 'BEGIN { print b / 256 }')
    convert -size ${big}x${big} xc:none -draw "affine $scale,0,0,$scale,0,0 $ART" \
        -filter Box -resize ${s}x${s} -strip -define png:compression-level=9 -define png:color-type=6 \
        -define png:compression-filter=1 -define png:compression-strategy=0 "png32:$work/$s.png"
    if [ "$s" -ge $PNG_FROM ]; then
        cp "$work/$s.png" "$work/$s.img"
    else
        # A one-image icon file written by ImageMagick: its image follows the 6-byte header
        # and the one 16-byte directory entry.
        convert "$work/$s.png" "$work/$s.ico"
        tail -c +23 "$work/$s.ico" >"$work/$s.img"
    fi
done

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

count=$(echo $SIZES | wc -w)
{
    le16 0; le16 1; le16 "$count"    # reserved, type 1 (icon), number of images
    offset=$((6 + 16 * count))
    for s in $SIZES; do
        bytes=$(stat -c %s "$work/$s.img")
        # width and height (0 stands for 256), colours 0, reserved, planes 1, 32 bits
        printf "\\x$(printf %02x $((s & 255)))\\x$(printf %02x $((s & 255)))\\x00\\x00"
        le16 1; le16 32; le32 "$bytes"; le32 "$offset"
        offset=$((offset + bytes))
    done
    for s in $SIZES; do cat "$work/$s.img"; done
} >"$work/out.ico"
mv "$work/out.ico" "$OUT"
identify "$OUT"
