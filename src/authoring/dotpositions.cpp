#include "dotpositions.h"

#include <initializer_list>

namespace korvath::authoring {
namespace {

// A row of n circles from x0 in steps of dx (negative to walk leftwards).
void row(DotList& out, int y, int x0, int dx, int n)
{
    for (int i = 0; i < n; ++i)
        out.emplace_back(x0 + dx * i, y);
}

void xs(DotList& out, int y, std::initializer_list<int> xValues)
{
    for (int x : xValues)
        out.emplace_back(x, y);
}

// A column of n circles from y0 in steps of dy.
void column(DotList& out, int x, int y0, int dy, int n)
{
    for (int i = 0; i < n; ++i)
        out.emplace_back(x, y0 + dy * i);
}

// Left and right side lists mirror each other point by point.
DotList mirrorX(const DotList& in, int sum)
{
    DotList out;
    for (const QPoint& p : in)
        out.emplace_back(sum - p.x(), p.y());
    return out;
}

DotList mirrorY(const DotList& in, int sum, size_t count)
{
    DotList out;
    for (size_t i = 0; i < count && i < in.size(); ++i)
        out.emplace_back(in[i].x(), sum - in[i].y());
    return out;
}

// Five internal-structure circles per row, rows top to bottom.
DotList block(int x0, int dx, int cols, std::initializer_list<int> rows)
{
    DotList out;
    for (int y : rows)
        row(out, y, x0, dx, cols);
    return out;
}

// ---------------------------------------------------------------------------
// Ground vehicle sheet (layouts 0, 1, 2): 239 x 367 units, centre line x 119.
SheetDots makeGround()
{
    SheetDots s{DotSheet::Ground, 239, 367, {}, {}};

    // Front: rows of nine from the middle outward, then the outer columns
    // (the track fronts), each left circle followed by its mirror image.
    DotList& front = s.armor[0];
    const int mid[9] = {119, 111, 127, 103, 135, 95, 143, 87, 151};
    for (int y = 25; y <= 89; y += 8)
        for (int x : mid)
            front.emplace_back(x, y);
    for (int k = 0; k < 7; ++k)
        front.emplace_back(mid[k], 97);
    DotList outer;
    xs(outer, 17, {55, 63, 71});
    for (int y = 25; y <= 41; y += 8)
        row(outer, y, 47, 8, 5);
    for (const QPoint& p : outer) {
        front.push_back(p);
        front.emplace_back(238 - p.x(), p.y());
    }

    // Left side: a wide band behind the front, then a narrow band along the
    // hull to the rear corner.
    DotList& left = s.armor[1];
    for (int y = 96; y <= 160; y += 8)
        row(left, y, 34, 8, 6);
    for (int y = 168; y <= 312; y += 8)
        row(left, y, 26, 8, 3);
    s.armor[2] = mirrorX(left, 238);

    DotList& rear = s.armor[3];
    row(rear, 316, 51, 8, 18);
    for (int y = 324; y <= 340; y += 8)
        row(rear, y, 43, 8, 20);

    // Turret: a block with a window in the middle for its internal structure.
    DotList& turret = s.armor[4];
    for (int y = 152; y <= 176; y += 8)
        row(turret, y, 87, 8, 9);
    for (int y = 184; y <= 200; y += 8)
        xs(turret, y, {87, 95, 143, 151});
    row(turret, 208, 87, 8, 9);
    row(turret, 216, 111, 8, 3);

    s.internal[0] = block(102, 8, 5, {120, 128});
    s.internal[1] = block(54, 8, 2, {176, 184, 192, 200, 208});
    s.internal[2] = mirrorX(s.internal[1], 237);
    s.internal[3] = block(102, 8, 5, {293, 301});
    s.internal[4] = block(103, 8, 5, {188, 196});
    return s;
}

// ---------------------------------------------------------------------------
// Ground vehicle sheet with a secondary turret (layouts 9, 10, 11):
// 240 x 383 units, centre line x 121.
SheetDots makeSecTurret()
{
    SheetDots s{DotSheet::SecTurret, 240, 383, {}, {}};

    DotList& front = s.armor[0];
    row(front, 19, 89, 8, 9);
    row(front, 27, 81, 8, 11);
    row(front, 35, 73, 8, 13);
    for (int y = 43; y <= 75; y += 8)
        row(front, y, 65, 8, 15);

    // The left side list is the fixed list that the armor array creator
    // mirrors to the right side (x becomes 242 - x).
    DotList& left = s.armor[1];
    for (int y = 86; y <= 184; y += 7)
        row(left, y, 37, 7, 5);
    for (int y = 191; y <= 205; y += 7)
        row(left, y, 30, 7, 4);
    for (int y = 212; y <= 233; y += 7)
        row(left, y, 30, 7, 3);
    column(left, 30, 156, 7, 5);
    column(left, 72, 107, 7, 5);
    for (int y = 142; y <= 184; y += 7)
        row(left, y, 72, 7, 2);
    s.armor[2] = mirrorX(left, 242);

    DotList& rear = s.armor[3];
    xs(rear, 311, {45, 53, 189, 197});
    row(rear, 319, 45, 8, 7);
    row(rear, 319, 149, 8, 7);
    for (int y = 327; y <= 359; y += 8)
        row(rear, y, 45, 8, 20);

    DotList& turret = s.armor[4];
    row(turret, 103, 97, 8, 7);
    for (int y = 111; y <= 135; y += 8)
        row(turret, y, 89, 8, 9);
    for (int y = 143; y <= 159; y += 8)
        xs(turret, y, {89, 97, 145, 153});
    for (int y = 167; y <= 191; y += 8)
        row(turret, y, 89, 8, 9);

    DotList& sec = s.armor[5];
    row(sec, 207, 97, 8, 7);
    row(sec, 215, 81, 8, 11);
    row(sec, 223, 81, 8, 11);
    xs(sec, 231, {81, 89, 97, 145, 153, 161});
    xs(sec, 239, {81, 89, 97, 145, 153, 161});
    row(sec, 247, 81, 8, 11);
    row(sec, 255, 81, 8, 11);
    row(sec, 263, 89, 8, 9);

    s.internal[0] = block(105, 8, 5, {86, 94});
    s.internal[1] = block(49, 8, 2, {246, 254, 262, 270, 278});
    s.internal[2] = mirrorX(s.internal[1], 242);
    s.internal[3] = block(105, 8, 5, {311, 319});
    s.internal[4] = block(107, 7, 5, {147, 155});
    s.internal[5] = block(107, 7, 5, {231, 239});
    return s;
}

// ---------------------------------------------------------------------------
// V.T.O.L. sheet without chin turret (layout 3): 231 x 353 units, centre
// line x 116. Location 4 is the rotor.
const int kVtolMid[10] = {112, 120, 104, 128, 96, 136, 88, 144, 80, 152};

void vtolNoseRow(DotList& out, int y, int n)
{
    for (int k = 0; k < n; ++k)
        out.emplace_back(kVtolMid[k], y);
}

SheetDots makeVtol()
{
    SheetDots s{DotSheet::Vtol, 231, 353, {}, {}};

    DotList& nose = s.armor[0];
    vtolNoseRow(nose, 27, 2);
    vtolNoseRow(nose, 35, 6);
    vtolNoseRow(nose, 43, 8);
    vtolNoseRow(nose, 51, 8);
    vtolNoseRow(nose, 59, 6);
    vtolNoseRow(nose, 67, 4);
    vtolNoseRow(nose, 75, 4);

    DotList& left = s.armor[1];
    for (int y = 140; y <= 212; y += 8)
        row(left, y, 64, 8, 3);
    s.armor[2] = mirrorX(left, 232);

    DotList& tail = s.armor[3];
    for (int y = 279; y <= 327; y += 8)
        row(tail, y, 108, 8, 3);

    xs(s.armor[4], 124, {16, 216});

    s.internal[0] = {{116, 87}, {108, 98}, {124, 98}};
    s.internal[1] = {{98, 150}, {98, 160}, {98, 170}};
    s.internal[2] = mirrorX(s.internal[1], 232);
    s.internal[3] = {{108, 222}, {124, 222}, {116, 232}};
    s.internal[4] = {{116, 124}, {62, 124}, {164, 124}};
    return s;
}

// ---------------------------------------------------------------------------
// V.T.O.L. sheet with chin turret (layout 8): 231 x 381 units, centre line
// x 116. Location 4 is the chin turret, location 5 the rotor.
SheetDots makeVtolChin()
{
    SheetDots s{DotSheet::VtolChin, 231, 381, {}, {}};

    DotList& nose = s.armor[0];
    nose.emplace_back(116, 63);
    vtolNoseRow(nose, 71, 4);
    vtolNoseRow(nose, 79, 6);
    vtolNoseRow(nose, 87, 8);
    for (int y = 95; y <= 119; y += 8)
        vtolNoseRow(nose, y, 10);
    vtolNoseRow(nose, 127, 6);

    DotList& left = s.armor[1];
    for (int y = 172; y <= 276; y += 8)
        row(left, y, 44, 8, 5);
    row(left, 284, 52, 8, 4);
    s.armor[2] = mirrorX(left, 232);

    DotList& tail = s.armor[3];
    for (int y = 296; y <= 360; y += 8)
        row(tail, y, 104, 8, 4);

    DotList& chin = s.armor[4];
    row(chin, 45, 76, 8, 11);
    row(chin, 53, 76, 8, 11);

    xs(s.armor[5], 156, {16, 215});

    s.internal[0] = {{116, 137}, {108, 147}, {124, 147}};
    s.internal[1] = {{96, 182}, {96, 194}, {96, 206}};
    s.internal[2] = mirrorX(s.internal[1], 232);
    s.internal[3] = {{108, 259}, {124, 259}, {116, 269}};
    s.internal[4] = {{110, 26}, {116, 26}, {122, 26}};
    s.internal[5] = {{63, 156}, {116, 156}, {169, 156}};
    return s;
}

// ---------------------------------------------------------------------------
// Naval sheet (hydrofoil, naval ship, submarine; layouts 4, 5, 6):
// 658 x 331 units, laid lengthwise with the bow at the right and the sides
// along the top (left) and the bottom (right); centre line y 165.
SheetDots makeNaval()
{
    SheetDots s{DotSheet::Naval, 658, 331, {}, {}};

    // Bow: columns that shorten toward the tip.
    DotList& bow = s.armor[0];
    const int halfRows[8] = {11, 10, 9, 8, 7, 5, 4, 1};
    for (int j = -11; j <= 11; ++j)
        for (int i = 0; i < 8; ++i)
            if (j >= -halfRows[i] && j <= halfRows[i])
                bow.emplace_back(558 + 9 * i, 165 + 9 * j);

    DotList& left = s.armor[1];
    for (int y = 71; y <= 107; y += 9)
        row(left, y, 529, -9, 35);
    row(left, 116, 367, -9, 17);
    // The right side holds the mirror images of the first 177 points only.
    s.armor[2] = mirrorY(left, 330, 177);

    // Stern: the transom with both quarters.
    DotList& stern = s.armor[3];
    row(stern, 62, 37, 9, 12);
    for (int j = -10; j <= 10; ++j) {
        row(stern, 165 + 9 * j, 37, 9, 4);
        if (j == 0)
            stern.emplace_back(73, 165);
    }
    row(stern, 268, 37, 9, 12);

    // Turret: rounded block with a window for its internal structure.
    DotList& turret = s.armor[4];
    auto turretRow = [&](int y, int from, int to) {
        for (int i = from; i <= to; ++i)
            turret.emplace_back(348 + 9 * i, y);
    };
    turretRow(129, 2, 13);
    turretRow(137, 1, 14);
    turretRow(145, 0, 15);
    for (int y = 153; y <= 177; y += 8) {
        turretRow(y, 0, 3);
        turretRow(y, 12, 15);
    }
    turretRow(185, 0, 15);
    turretRow(193, 1, 14);
    turretRow(201, 2, 13);

    DotList& bowIs = s.internal[0];
    for (int x = 511; x <= 544; x += 11)
        column(bowIs, x, 135, 12, 6);
    xs(bowIs, 123, {533});
    xs(bowIs, 207, {533});
    xs(bowIs, 123, {544});
    xs(bowIs, 207, {544});
    xs(bowIs, 111, {544});
    xs(bowIs, 219, {544});

    s.internal[1] = block(190, 9, 15, {127, 136});
    s.internal[2] = mirrorY(s.internal[1], 328, s.internal[1].size());
    s.internal[3] = block(141, 9, 3, {125, 134, 143, 152, 161, 170, 179, 188, 197, 206});
    s.internal[4] = block(384, 7, 10, {157, 165, 173});
    return s;
}

const std::array<SheetDots, 5>& allSheets()
{
    static const std::array<SheetDots, 5> sheets{makeGround(), makeVtol(), makeNaval(), makeVtolChin(),
                                                 makeSecTurret()};
    return sheets;
}

std::optional<QString> answer(bool armor, int16_t location, int16_t index, int16_t layout)
{
    if (location < 0 || location > 5)
        return std::nullopt;
    if (location == 5 && layout != 8 && (layout < 9 || layout > 11))
        return std::nullopt;
    const SheetDots& s = sheetDots(sheetForLayout(layout));
    const DotList& list = armor ? s.armor[location] : s.internal[location];
    if (list.empty())
        return std::nullopt;
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return QString();
    const QPoint& p = list[static_cast<size_t>(index)];
    return QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y());
}

} // namespace

DotSheet sheetForLayout(int layout)
{
    if (layout == 3)
        return DotSheet::Vtol;
    if (layout >= 4 && layout <= 6)
        return DotSheet::Naval;
    if (layout == 8)
        return DotSheet::VtolChin;
    if (layout >= 9 && layout <= 11)
        return DotSheet::SecTurret;
    return DotSheet::Ground;
}

const SheetDots& sheetDots(DotSheet sheet)
{
    return allSheets()[static_cast<size_t>(sheet)];
}

std::optional<QString> zGetArmorDotPos(int16_t location, int16_t index, int16_t layout)
{
    return answer(true, location, index, layout);
}

std::optional<QString> zGetInternalDotPos(int16_t location, int16_t index, int16_t layout)
{
    return answer(false, location, index, layout);
}

} // namespace korvath::authoring
