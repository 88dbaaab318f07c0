/*
 * Builds the fighter sheet's label arrays with their fixed offsets and captions. FighterSheet
 * later fills in the variable captions by index and places each label relative to its picture. The
 * element counts and order set here are what those indexes rely on: 13 data lines, 21 velocity
 * labels, 7 armor captions, 31 heat rows, 4 weapon headings and 20 weapon lines.
 */
#include "printing/fightercanvas.h"

#include <array>

namespace korvath::printing {

namespace {

// Every label starts at 8.25 points, plain unless bold is given, with an empty caption unless one
// is passed.
CanvasLabel at(double left, double top, bool bold = false, const char* caption = "")
{
    return CanvasLabel{left, top, bold, 8.25, QString::fromLatin1(caption)};
}

} // namespace

FighterCanvas::FighterCanvas()
{
    // The data block, by element: type line, technology, thrust, structure,
    // heat sinks, pilot heading, three pilot lines, hits heading, hit track,
    // tonnage, overthrust.
    const std::array<std::array<double, 2>, 13> data{{{480, 240},
                                                      {480, 840},
                                                      {480, 1080},
                                                      {480, 1560},
                                                      {480, 2160},
                                                      {480, 3480},
                                                      {480, 3840},
                                                      {480, 4080},
                                                      {480, 4320},
                                                      {480, 4680},
                                                      {480, 4920},
                                                      {480, 600},
                                                      {480, 1320}}};
    for (const auto& [left, top] : data)
        lAeroData.push_back(at(left, top));

    // Elements 0 to 4 are the column headings; the turn numbers follow as 5 to 19 and the fuel
    // points as 20.
    lAeroVelo = {at(4080, 420, true, "Fuel"), at(3240, 840, true, "End V"), at(2280, 840, true, "Thrust"),
                 at(1440, 840, true, "Beg. V"), at(480, 840, true, "Turn #")};
    // The turn rows are not evenly spaced.
    const std::array<double, 15> turns{1230, 1650, 2070, 2490, 2895, 3315, 3735, 4155,
                                       4590, 5010, 5430, 5850, 6255, 6690, 7095};
    for (size_t k = 0; k < turns.size(); ++k) {
        lAeroVelo.push_back(at(480, turns[k], true));
        // Turn rows are captioned 1 to 15 by their position in the list.
        lAeroVelo.back().Caption = QString::number(k + 1);
    }
    lAeroVelo.push_back(at(4080, 840)); // the fuel points

    LAeroArmDesc = {at(3360, 600, false, "Nose"),      at(840, 1950, false, "Left Wing"),
                    at(3480, 1920, false, "Right Wing"), at(840, 4920, false, "Fuselage"),
                    at(960, 600, false, "Cockpit"),      at(2460, 5300, false, "Engine"),
                    at(240, 120, true, "Armor Diagram")};
    // The heading is bold and larger than the 8.25-point location names.
    LAeroArmDesc.back().FontSize = 9.75;

    struct Heat {
        double top;
        const char* caption;
    };
    // Heat rows run from 30 at the top down to 00, about 225 twips apart, all at left 420.
    const Heat heat[31] = {{585, "30    Automatic Shutdown"},
                           {810, "29"},
                           {1050, "28    Ammo Explosion 8+"},
                           {1275, "27    Pilot Damage 9+"},
                           {1500, "26    Shutdown 10+"},
                           {1710, "25    Round move, no thrust 10+"},
                           {1935, "24    +4 To-Hit"},
                           {2175, "23    Ammo Explosion 6+"},
                           {2385, "22    Shutdown 8+"},
                           {2625, "21    Pilot Damage 6+"},
                           {2835, "20    Round move, no thrust 8+"},
                           {3060, "19    Ammo Explosion 4+"},
                           {3285, "18    Shutdown 6+"},
                           {3510, "17    +3 To-Hit"},
                           {3735, "16"},
                           {3960, "15    Round move, no thrust 6+"},
                           {4200, "14    Shutdown 4+"},
                           {4425, "13    +2 To-Hit"},
                           {4650, "12"},
                           {4860, "11"},
                           {5100, "10    Round move 6+"},
                           {5310, "09"},
                           {5550, "08    +1 To-Hit"},
                           {5775, "07"},
                           {6000, "06"},
                           {6225, "05    Round move 5+"},
                           {6450, "04"},
                           {6675, "03"},
                           {6900, "02"},
                           {7125, "01"},
                           {7350, "00"}};
    for (const Heat& h : heat)
        lAeroHeat.push_back(at(420, h.top, false, h.caption));

    // The headings go in the order Nose, Right Wing, Left Wing, Rear, the same order in which the
    // sheet fills the weapon lines.
    lAeroWeapDesc = {at(3480, 720, false, "Nose Weapons"), at(3480, 2760, false, "Right Wing Weapons"),
                     at(3480, 4800, false, "Left Wing Weapons"), at(3480, 6720, false, "Rear Weapons")};

    // Six lines under each wing and nose heading, two under the rear's,
    // 240 apart.
    for (double first : {960.0, 3000.0, 5040.0, 6960.0}) {
        // Each group's first line sits 240 below its heading (720 to 960, 2760 to 3000 and so on),
        // giving 6 + 6 + 6 + 2 = 20 dashed lines whose captions the sheet replaces with slot
        // texts.
        const int lines = first == 6960.0 ? 2 : 6;
        for (int k = 0; k < lines; ++k)
            lAeroWeap.push_back(at(3120, first + 240.0 * k, false, "---------------"));
    }
}

} // namespace korvath::printing
