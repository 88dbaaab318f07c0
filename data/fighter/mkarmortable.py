#!/usr/bin/env python3
"""Writes the fighter sheet's armor circle table (src/printing/fighterarmortable.h).

Run once when the table changes; the header it writes is committed. Each
location is a list of rows, each row a y and the grid columns it uses, in the
fill order of the circles: rows from the top, a row from left to right. The
Right Wing is the Left Wing mirrored about x 180, entry by entry. Positions
are sheet units of 15 twips from the armor diagram's top-left corner.
"""
import sys


def grid(first, last, step=9):
    return list(range(first, last + 1, step))


NOSE = [
    (7, [180]),
    (16, grid(171, 189)),
    (25, grid(162, 198)),
    (34, grid(162, 198)),
    (43, grid(162, 198)),
    (52, grid(153, 207)),
    (61, grid(153, 207)),
    (70, grid(153, 171) + grid(189, 207)),
    (79, grid(153, 171) + grid(189, 207)),
    (84, [135, 225]),  # between the grid rows, beside the cockpit
    (88, grid(144, 162) + grid(198, 216)),
    (93, [135, 225]),
    (97, [144, 216]),
    (106, [144, 216]),
    (115, grid(144, 153) + grid(207, 216)),
    (124, grid(144, 153) + grid(207, 216)),
    (133, grid(144, 153) + grid(207, 216)),
    (142, grid(144, 162) + grid(198, 216)),
    (151, grid(153, 162) + grid(198, 207)),
    (160, grid(153, 207)),
    (169, grid(162, 198)),
    (178, grid(162, 198)),
    (187, grid(171, 189)),
    (196, [180]),
]

LEFT_WING = [
    (160, [135]),
    (169, grid(117, 144)),
    (178, grid(108, 144)),
    (187, grid(90, 144)),
    (196, grid(81, 153)),
    (205, grid(72, 162)),
    (214, grid(64, 154)),  # one unit toward the centre line
    (223, grid(54, 135)),
    (232, grid(54, 117)),
    (241, grid(54, 81)),
]

FUSELAGE = [
    (214, [180]),
    (223, grid(162, 198)),
    (232, grid(144, 216)),
    (241, grid(135, 171) + grid(189, 225)),
    (250, grid(135, 171) + grid(189, 225)),
    (259, grid(117, 135) + grid(225, 243)),
    (268, grid(108, 144) + grid(216, 252)),
    (277, grid(108, 153) + grid(207, 252)),
    (286, grid(108, 153) + grid(207, 252)),
    (295, grid(108, 153) + grid(207, 252)),
    (304, grid(108, 126) + grid(234, 252)),
]

COCKPIT = [
    (84, [179]),
    (90, grid(173, 185, 6)),
    (96, grid(173, 185, 6)),
    (102, grid(173, 185, 6)),
    (108, grid(167, 191, 6)),
    (114, grid(167, 191, 6)),
    (120, grid(167, 191, 6)),
    (126, grid(167, 191, 6)),
    (132, grid(173, 185, 6)),
    (138, grid(173, 185, 6)),
    (144, [179]),
]

ENGINE_COLUMNS = [162, 169, 176, 184, 191, 198]
# The full rows first; the short top row takes an engine's last points.
ENGINE = [(y, ENGINE_COLUMNS) for y in range(275, 318, 7)] + [(268, [162, 169, 191, 198])]


def flatten(rows):
    return [(x, y) for y, xs in rows for x in xs]


def main():
    left = flatten(LEFT_WING)
    lists = [
        ("Nose", flatten(NOSE)),
        ("LeftWing", left),
        ("RightWing", [(360 - x, y) for x, y in left]),
        ("Fuselage", flatten(FUSELAGE)),
        ("Cockpit", flatten(COCKPIT)),
        ("Engine", flatten(ENGINE)),
    ]
    out = sys.stdout
    out.write("#pragma once\n")
    out.write("// The fighter sheet's armor circle positions, written by data/fighter/mkarmortable.py.\n")
    out.write("// Entry i of a location is the centre of the circle of its (i + 1)-th armor\n")
    out.write("// point, in sheet units of 15 twips from the armor diagram's top-left corner.\n")
    out.write("#include <array>\n#include <cstdint>\n#include <span>\n\n")
    out.write("namespace korvath::printing {\n\n")
    out.write("struct ArmorDot {\n    int16_t x;\n    int16_t y;\n};\n\n")
    for name, pts in lists:
        out.write("inline constexpr std::array<ArmorDot, %d> k%sDots{{\n" % (len(pts), name))
        for i in range(0, len(pts), 8):
            out.write("    " + " ".join("{%d, %d}," % p for p in pts[i:i + 8]) + "\n")
        out.write("}};\n\n")
    out.write("// By armor location: 0 Nose, 1 Left Wing, 2 Right Wing, 3 Fuselage, 4 Cockpit, 5 Engine.\n")
    out.write("inline constexpr std::array<std::span<const ArmorDot>, 6> kFighterArmorDots{\n")
    out.write("    " + ", ".join("std::span<const ArmorDot>(k%sDots)" % n for n, _ in lists) + "};\n\n")
    out.write("} // namespace korvath::printing\n")
    total = sum(len(p) for _, p in lists)
    if total != 418:
        sys.exit("expected 418 positions, made %d" % total)


if __name__ == "__main__":
    main()
