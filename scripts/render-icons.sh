#!/usr/bin/env bash
# Renders the program's icon, app/resources/icons/hicolor/scalable/apps/orma-admin-consent.svg, into
# the PNG sizes of the hicolor theme that desktops look for (beside it, in <size>x<size>/apps), and
# docs/icon.png, which shows every size on a light and a dark ground. Run it after changing the SVG
# and commit what it writes: the build installs and bundles the PNGs as they are, so it needs no SVG
# renderer. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
icons="$root/app/resources/icons/hicolor"
svg="$icons/scalable/apps/orma-admin-consent.svg"
sizes=(16 22 24 32 48 64 128 256)

if ! command -v rsvg-convert > /dev/null; then
    echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
    exit 1
fi

for size in "${sizes[@]}"; do
    mkdir -p "$icons/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$svg" -o "$icons/${size}x${size}/apps/orma-admin-consent.png"
done

# docs/icon.png: the sizes from the largest down, side by side, once on white and once on dark grey.
gap=24
width=$gap
images=""
for ((i = ${#sizes[@]} - 1; i >= 0; i--)); do
    size=${sizes[i]}
    data=$(base64 -w0 "$icons/${size}x${size}/apps/orma-admin-consent.png")
    for row in 0 1; do
        y=$((gap + row * (256 + 2 * gap) + (256 - size) / 2))
        images+="<image x=\"$width\" y=\"$y\" width=\"$size\" height=\"$size\" href=\"data:image/png;base64,$data\"/>"
    done
    width=$((width + size + gap))
done
height=$((2 * (256 + 2 * gap)))
rsvg-convert -o "$root/docs/icon.png" <(cat <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="$width" height="$height">
  <rect width="$width" height="$((height / 2))" fill="#FFFFFF"/>
  <rect y="$((height / 2))" width="$width" height="$((height / 2))" fill="#2B2B2B"/>
  $images
</svg>
SVG
)
