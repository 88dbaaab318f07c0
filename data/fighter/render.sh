#!/bin/sh
# Renders the fighter drawings to the PNG files built into the editor.
# Run by hand after changing an SVG (needs ImageMagick); the PNGs are kept in
# the repository so the build does not depend on ImageMagick.
set -e
cd "$(dirname "$0")"
# Twice the on-screen size: the armor outline is shown at 1/12 pixel per unit,
# the allocation top view at 1/10 pixel per unit.
convert -background none -density 16 armor-outline.svg PNG32:armor-outline.png
convert -background none -density 19.2 feq-topview.svg PNG32:feq-topview.png
