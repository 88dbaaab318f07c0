#pragma once
// The densest legal lines of an older text database: as many units as a
// list holds (32,767), each as many items as its unit may carry, written
// with names of the conversion table so that every item is converted, and
// the item names chosen so that a whole file of them is about 262 MB.
//   FightersUnplaced: 100-ton fighters of 500 items (400 weapons and 100
//     tons of ammunition, a ton an item), each at location 5, which a
//     fighter does not have: every item a log line the log leaves out.
//   NavalUnplaced: 300-ton naval vehicles of 350 items (50 weapons and 300
//     tons of ammunition of ten kinds), each at location 7, which a vehicle
//     does not have.
//   FightersPlaced, NavalPlaced: the same units with every item at a
//     location and slot its unit has: nothing is logged.
// Used by the whole-file import benchmark and by mkvdt, which writes such a
// file for a run of the program itself.
#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvath::bench {

enum class DenseShape { FightersUnplaced, NavalUnplaced, FightersPlaced, NavalPlaced };

inline constexpr int kDenseUnits = 32767;

// The shape of its name ("fighters-unplaced" ...), none for another name.
inline std::optional<DenseShape> denseShapeNamed(std::string_view name)
{
    constexpr std::array<std::pair<std::string_view, DenseShape>, 4> names{{
        {"fighters-unplaced", DenseShape::FightersUnplaced},
        {"naval-unplaced", DenseShape::NavalUnplaced},
        {"fighters-placed", DenseShape::FightersPlaced},
        {"naval-placed", DenseShape::NavalPlaced},
    }};
    for (const auto& [n, shape] : names)
        if (n == name)
            return shape;
    return std::nullopt;
}

// Line i (from 0) of a file of the shape, without its line end.
inline QByteArray denseLine(DenseShape shape, int i)
{
    QByteArray line;
    line.reserve(8300);
    const QByteArray number = QByteArray::number(i);
    switch (shape) {
    case DenseShape::FightersUnplaced:
    case DenseShape::FightersPlaced: {
        const bool placed = shape == DenseShape::FightersPlaced;
        line = "Fighter,0,0,0,Swarm " + number + ",100,6,1,5,20,15,25,10,5,0,5,10,0,0,";
        // Nose (old number 1), the wings (2, 3) and the rear (4), each slot
        // in turn; location 5 is no fighter's.
        static constexpr std::array<std::string_view, 20> kSlots{"1-0", "1-1", "1-2", "1-3", "1-4", "1-5", "2-0",
                                                                 "2-1", "2-2", "2-3", "2-4", "2-5", "3-0", "3-1",
                                                                 "3-2", "3-3", "3-4", "3-5", "4-0", "4-1"};
        const auto at = [&](int k) {
            const std::string_view s = placed ? kSlots[static_cast<size_t>(k) % kSlots.size()] : "5-0";
            return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
        };
        for (int k = 0; k < 400; ++k)
            line += (k % 5 == 4 ? "Flamer;" : "Small Laser;") + at(k) + ';';
        for (int k = 0; k < 100; ++k)
            line += "AC/20 ammo (5);" + at(k) + ';';
        break;
    }
    case DenseShape::NavalUnplaced:
    case DenseShape::NavalPlaced: {
        const bool placed = shape == DenseShape::NavalPlaced;
        line = "Vhl,0,0,5,Barge " + number + ",300,2,1,10,40,40,40,40,0,0,";
        // Front (old number 0), left (2), right (3), rear (4); ammunition in
        // the body (5). Location 7 is no vehicle's.
        static constexpr std::array<char, 4> kSides{'0', '2', '3', '4'};
        for (int k = 0; k < 50; ++k)
            line += QByteArray(k % 2 == 0 ? "Medium Laser;" : "Large Laser;")
                + (placed ? kSides[static_cast<size_t>(k) % kSides.size()] : '7') + ';';
        static constexpr std::array<std::string_view, 10> kAmmo{
            "Machine Gun ammo (200)", "AC/2 ammo (45)",  "AC/5 ammo (20)",  "AC/10 ammo (10)", "AC/20 ammo (5)",
            "LRM 5 ammo (24)",        "LRM 10 ammo (12)", "LRM 15 ammo (8)", "LRM 20 ammo (6)", "SRM 2 ammo (50)"};
        for (int k = 0; k < 300; ++k) {
            // Mostly the longest name, so that the file comes to its size.
            const std::string_view ammo = k % 7 == 6 ? kAmmo[1 + static_cast<size_t>(k / 7) % (kAmmo.size() - 1)] : kAmmo[0];
            line += QByteArray(ammo.data(), static_cast<qsizetype>(ammo.size())) + ';' + (placed ? '5' : '7') + ';';
        }
        break;
    }
    }
    return line;
}

} // namespace korvath::bench
