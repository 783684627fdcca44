#!/usr/bin/env bash
# Draws the toolbar picture with ImageMagick, at 8 times its size, and scales it down by
# averaging, which gives clean anti-aliased edges; again at twice that size (toolbar_2x.png) from the
# same drawing. (The icon is drawn by tools/icon_art.)
# Run it from anywhere; it rewrites toolbar.png and toolbar_2x.png next to itself.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

U=8                  # drawing units per output pixel
W=$((158 * U)) H=$((29 * U))
CY=$((29 * U / 2))   # 14.5 px: the strip's middle
R=$((12 * U))        # face radius: 12 px

# Points of a circular arc for an open polyline (ImageMagick closes stroked arcs with a chord).
#   arc CX CY R FROM-DEGREES TO-DEGREES (clockwise on screen)
arc() {
  awk -v cx="$1" -v cy="$2" -v r="$3" -v a0="$4" -v a1="$5" 'BEGIN {
    pi = atan2(0, -1)
    for (i = 0; i <= 48; i++) { a = (a0 + (a1 - a0) * i / 48) * pi / 180; printf " %.1f,%.1f", cx + r * cos(a), cy + r * sin(a) }
  }'
}

# A round face: gradient fill, thin darker rim, gloss on the upper half, then the glyph.
#   face NAME TOP BOTTOM RIM GLYPH-DRAW-COMMANDS (drawn around the tile's centre 116,116)
face() {
  local name=$1 top=$2 bottom=$3 rim=$4 glyph=$5 c=$((CY))
  convert -size ${H}x${H} "gradient:${top}-${bottom}" \
    \( -size ${H}x${H} xc:black -fill white -draw "circle $c,$c $c,$((c - R))" \) \
    -alpha off -compose CopyOpacity -composite -compose Over \
    -fill none -stroke "$rim" -strokewidth $U -draw "circle $c,$c $c,$((c - R + U / 2))" \
    -stroke none -fill "rgba(255,255,255,0.30)" -draw "ellipse $c,$((c - 38)) 70,46 0,360" \
    \( -size ${H}x${H} xc:none -fill "rgba(0,0,0,0.35)" -stroke "rgba(0,0,0,0.35)" -draw "translate 0,$U $glyph" -blur 0x3 \) \
    -composite \
    -fill white -stroke white -draw "$glyph" \
    "$work/$name.png"
}

# Glyphs, in drawing units around the centre (116,116). Stroked glyphs set their own fill.
back="stroke-width 0 polygon 60,116 108,68 108,96 170,96 170,136 108,136 108,164"
forward="stroke-width 0 polygon 172,116 124,68 124,96 62,96 62,136 124,136 124,164"
stop="fill none stroke-width 26 stroke-linecap round line 84,84 148,148 line 148,84 84,148"
refresh="fill none stroke-width 20 stroke-linejoin round polyline $(arc 116 116 44 10 280) \
 fill white stroke-width 0 polygon 151,78 126,47 117,98"
home="stroke-width 0 polygon 116,58 176,112 160,112 160,170 72,170 72,112 56,112 \
 fill #D35400 rectangle 104,130 128,170 fill white rectangle 146,64 158,96"

face back    "#8CCBFF" "#1F6FD0" "#17509A" "$back"
face forward "#8CCBFF" "#1F6FD0" "#17509A" "$forward"
face stop    "#FF8A80" "#D71920" "#9E1015" "$stop"
face refresh "#9BE38A" "#2E9E36" "#1F6E25" "$refresh"
face home    "#FFC46B" "#E8710A" "#A94E06" "$home"

# Background: a soft gradient ending in the frame's colour (255,224,192), then a soft shadow
# under each face, then the faces, each centred on x = 32 * i + 16.5 px.
args=()
shadows=""
i=0
for name in back forward stop refresh home; do
  cx=$(( (32 * i) * U + 132 ))
  shadows+=" circle $cx,$((CY + U)) $cx,$((CY + U - R))"
  args+=( "$work/$name.png" -geometry +$((cx - CY))+0 -composite )
  i=$((i + 1))
done
convert -size ${W}x${H} "gradient:#FFF1E3-#FFE0C0" \
  \( -size ${W}x${H} xc:none -fill "rgba(150,80,20,0.35)" -draw "$shadows" -blur 0x10 \) -composite \
  "${args[@]}" \
  -write "$work/toolbar-8x.png" \
  -scale 12.5% -strip -depth 8 -define png:color-type=2 "$here/toolbar.png"
# The same drawing averaged down to twice the size, for desktops of twice the density.
convert "$work/toolbar-8x.png" -scale 25% -strip -depth 8 -define png:color-type=2 "$here/toolbar_2x.png"
