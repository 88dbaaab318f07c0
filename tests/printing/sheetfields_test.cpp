// Every text of a sheet stays inside its field: read back from the PDF,
// no word box crosses a ruling of a picture it stands on (a framed
// picture's frame is one of them), nor leaves the printable area. The rulings are found in the sheet
// pictures themselves (long straight runs of ink), so a text that runs over
// a column line is caught whatever the layout code believes.
#include "pdf_helpers.h"
#include "sheet_fixture.h"

#include "printing/fightersheet.h"
#include "printing/pdfsurface.h"
#include "printing/vehiclesheets.h"

#include "core/globals.h"
#include "fighter/fighter.h"
#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace korvath;
using namespace korvath::printing;

namespace {

// A straight line of a picture at least this long (twips) is a ruling.
constexpr double kRulingLength = 300;
// How far a word box may reach over a ruling (twips): anti-aliased edges.
constexpr double kTolerance = 8;

// The rulings of a sheet picture as thin rectangles in twips from its
// top-left corner: every horizontal or vertical run of dark pixels at least
// kRulingLength long. Light fills (shaded bands, row stripes) are no ink.
const std::vector<QRectF>& rulingsOf(const QString& file, QSizeF twips)
{
    static QHash<QString, std::vector<QRectF>> cache;
    const QString key = file + QString::number(twips.width()) + 'x' + QString::number(twips.height());
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    std::vector<QRectF> out;
    const QImage img = QImage(QStringLiteral(KORVATH_PROGRAM_DIR "/krp/") + file, "PNG").convertToFormat(QImage::Format_Grayscale8);
    if (!img.isNull()) {
        const double sx = twips.width() / img.width(), sy = twips.height() / img.height();
        auto dark = [&](int x, int y) { return img.constScanLine(y)[x] < 215; };
        // Runs along one direction: lines of the given length, dark(i, j)
        // for position j on line i, each run kept as rect(i, from, to).
        auto runs = [&](int lines, int length, int minRun, auto darkAt, auto rect) {
            for (int i = 0; i < lines; ++i)
                for (int j = 0; j < length;) {
                    int end = j;
                    while (end < length && darkAt(i, end))
                        ++end;
                    if (end - j >= minRun)
                        out.push_back(rect(i, j, end));
                    j = end + 1;
                }
        };
        runs(img.height(), img.width(), int(kRulingLength / sx), [&](int y, int x) { return dark(x, y); },
             [&](int y, int from, int to) { return QRectF(from * sx, y * sy, (to - from) * sx, sy); });
        runs(img.width(), img.height(), int(kRulingLength / sy), [&](int x, int y) { return dark(x, y); },
             [&](int x, int from, int to) { return QRectF(x * sx, from * sy, sx, (to - from) * sy); });
    }
    return *cache.insert(key, out);
}

QString describe(const QRectF& r)
{
    return QStringLiteral("(%1, %2)-(%3, %4)")
        .arg(qRound(r.left()))
        .arg(qRound(r.top()))
        .arg(qRound(r.right()))
        .arg(qRound(r.bottom()));
}

// The words of the page that leave their field, each with the reason.
QStringList wordsOutOfField(const test::PdfPage& page, const std::vector<SurfaceOp>& pictures, const SheetArea& area)
{
    QStringList faults;
    const QRectF printable(area.L, area.T, area.W, area.H);
    for (const test::PdfWord& w : page.words) {
        const QRectF box(test::pointsToTwips(w.box.topLeft()), test::pointsToTwips(w.box.bottomRight()));
        const QRectF inner = box.adjusted(kTolerance, kTolerance, -kTolerance, -kTolerance);
        const QString where = w.text + QStringLiteral(" at ") + describe(box);
        if (!printable.contains(inner))
            faults << where + QStringLiteral(" leaves the printable area");
        for (const SurfaceOp& p : pictures) {
            if (!p.rect.intersects(inner))
                continue;
            for (const QRectF& r : rulingsOf(p.picture, p.rect.size()))
                if (r.translated(p.rect.topLeft()).intersects(inner)) {
                    faults << where + QStringLiteral(" crosses a ruling of ") + p.picture + QStringLiteral(" at ")
                            + describe(r.translated(p.rect.topLeft()));
                    break;
                }
        }
    }
    return faults;
}

class SheetFields : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::ensureGuiApp();
        test::loadReferenceData();
    }

    // Prints one sheet into a PDF and on a recording target with the same
    // faces; answers the words that leave their field.
    QStringList check(const std::function<SheetOutcome(SheetTarget&)>& print, const QString& file)
    {
        const QString pdf = dir.filePath(file + QStringLiteral(".pdf"));
        FunctionTarget toPdf(
            [&pdf] { return std::make_unique<PainterSurface>(QPageSize::Letter, PainterSurface::saveAs(pdf)); });
        EXPECT_EQ(print(toPdf), SheetOutcome::Printed) << file.toStdString();
        recorded.families = QFontDatabase::families();
        EXPECT_EQ(print(recorded), SheetOutcome::Printed) << file.toStdString();
        last = recorded.surfaces().empty() ? nullptr : recorded.surfaces().back();
        const auto pages = test::pdfPages(pdf);
        if (pages.size() != 1 || !last)
            return {QStringLiteral("no page: ") + test::lastToolError()};
        words = pages[0].words;
        return wordsOutOfField(pages[0], last->pictures(), last->area());
    }

    // The words of the last page joined by blanks.
    QString pageText() const
    {
        QString out;
        for (const test::PdfWord& w : words)
            out += w.text + QLatin1Char(' ');
        return out;
    }

    test::PromptScope prompts;
    QTemporaryDir dir;
    RecordingTarget recorded;
    const RecordingSurface* last = nullptr;
    std::vector<test::PdfWord> words;
};

// The most armor the vehicle editor's armor box allows: 100 tons of heavy
// ferro, 2,000 points, on the sheet's locations.
void maximumArmor(Vehicle& v, const std::vector<int16_t>& locations, bool sidesOnly)
{
    v.SetArmorType(3);
    v.SetArmorTonnage(100);
    const int16_t total = v.ArmorPoints;
    for (int16_t loc = 0; loc <= 5; ++loc)
        v.SetArmorLoc(loc, 0);
    if (sidesOnly) {
        v.SetArmorLoc(1, int16_t(total / 2));
        v.SetArmorLoc(2, int16_t(total - total / 2));
        return;
    }
    const int16_t share = int16_t(total / int(locations.size()));
    for (size_t k = 0; k < locations.size(); ++k)
        v.SetArmorLoc(locations[k], int16_t(k == 0 ? total - share * int(locations.size() - 1) : share));
}

struct VehicleSheet {
    const char* file;
    int16_t type;
    int16_t tons;
    bool turret, secondary, mini;
    std::vector<int16_t> locations; // those with circles on the sheet
};

const std::vector<VehicleSheet>& vehicleSheets()
{
    static const std::vector<VehicleSheet> sheets = {
        {"ground", 0, 100, false, false, false, {0, 1, 2, 3}},
        {"ground-turret", 1, 80, true, false, false, {0, 1, 2, 3, 4}},
        {"ground-two-turrets", 2, 50, true, true, false, {0, 1, 2, 3, 4, 5}},
        {"hydrofoil", 4, 100, true, false, false, {0, 1, 2, 3, 4}},
        {"naval", 5, 300, false, false, false, {0, 1, 2, 3}},
        {"submarine", 6, 300, true, true, false, {0, 1, 2, 3, 4, 5}},
        {"vtol", 3, 30, false, false, false, {0, 1, 2, 3, 5}},
        {"vtol-chin-turret", 3, 30, true, false, false, {0, 1, 2, 3, 4, 5}},
        {"double-ground", 0, 100, true, true, true, {0, 1, 2, 3, 4, 5}},
        {"double-vtol", 3, 30, true, false, true, {0, 1, 2, 3, 4, 5}},
    };
    return sheets;
}

SheetOutcome printVehicle(const Vehicle& v, bool mini, SheetTarget& target)
{
    const CrewTexts crew{QStringLiteral("Mara Voss"), QStringLiteral("4"), QStringLiteral("3")};
    return mini ? PrintVehicleMini(v, crew, target) : PrintVehicle(v, crew, target);
}

Vehicle designFor(const VehicleSheet& s, const QString& name)
{
    Vehicle v = test::sheetVehicle(name, s.type, s.tons, s.turret, s.secondary);
    test::mountNamed(v, QStringLiteral("Medium Laser"), 0, 2);
    test::mountNamed(v, QStringLiteral("LRM 10"), s.turret ? 4 : 0);
    test::mountNamed(v, QStringLiteral("LRM 10 Ammo"), 99, 2);
    return v;
}

// A fighter at the most armor its editor allows (50 tons of ferro-aluminum)
// with the name given, shown in its Primary configuration.
std::unique_ptr<Fighter> fighterNamed(const QString& name, bool maximumArmor)
{
    auto made = std::make_unique<Fighter>();
    Fighter& f = *made;
    f.Name = name;
    f.FighterType = ftrtype::Omni;
    f.OmniCurrentConfig = 1;
    f.TechBase = 0;
    f.Tonnage = 100;
    f.CruiseSpeed = 5;
    f.FlankSpeed = 8;
    f.SIRating = 10;
    f.HeatSinks = 20;
    f.HeatSinkType = 1;
    f.FuelTonnage = 5;
    if (maximumArmor) {
        f.ArmorType = 1;
        f.FrontArmor = 300;
        f.LeftArmor = 150;
        f.RightArmor = 150;
        f.FuselageArmor = 150;
        f.CPArmor = 20;
        f.EngineArmor = 126;
    } else {
        f.FrontArmor = 20;
        f.LeftArmor = 15;
        f.RightArmor = 15;
        f.FuselageArmor = 20;
        f.CPArmor = 8;
        f.EngineArmor = 10;
    }
    return made;
}

} // namespace

TEST_F(SheetFields, EveryTextStaysInsideItsFieldAtMaximumArmor)
{
    for (const VehicleSheet& s : vehicleSheets())
        for (bool sidesOnly : {false, true}) {
            Vehicle v = designFor(s, QStringLiteral("Warden Patrol Ship"));
            maximumArmor(v, s.locations, sidesOnly);
            const QString file = QString::fromLatin1(s.file) + (sidesOnly ? "-sides" : "-even");
            const QStringList faults = check([&](SheetTarget& t) { return printVehicle(v, s.mini, t); }, file);
            EXPECT_TRUE(faults.isEmpty()) << file.toStdString() << ":\n" << faults.join('\n').toStdString();
            // The notes are on the page, whole.
            EXPECT_TRUE(pageText().contains(QStringLiteral("(+"))) << file.toStdString();
        }
    const auto f = fighterNamed(QStringLiteral("Drevan"), true);
    const QStringList faults = check([&](SheetTarget& t) { return PrintFighter(*f, t); }, "fighter");
    EXPECT_TRUE(faults.isEmpty()) << "fighter:\n" << faults.join('\n').toStdString();
    EXPECT_TRUE(pageText().contains(QStringLiteral("(+"))) << pageText().toStdString();
}

// The smallest size a text fitted to its field prints at; a text that does
// not fit even then is cut with an ellipsis.
constexpr double kSmallestFitted = 4;

// The texts of the last page printed below the smallest size.
QStringList tooSmall(const RecordingSurface& page)
{
    QStringList out;
    for (const SurfaceOp& t : page.texts())
        if (t.points < kSmallestFitted)
            out << t.text + QStringLiteral(" at ") + QString::number(t.points);
    return out;
}

TEST_F(SheetFields, AFiftyCharacterNameFitsItsFieldOnEverySheet)
{
    // A name of ordinary words fits at a smaller size, whole; 50 'W's do not fit even at
    // 4 points and are cut there with an ellipsis.
    const struct {
        QString name;
        bool whole;
    } names[] = {{QStringLiteral("Thornwick TRK-9 Mobile Missile Platform MkII Grand"), true},
                 {QString(50, QLatin1Char('W')), false}};
    const QString ellipsis(QChar(0x2026));
    for (const auto& [name, whole] : names) {
        ASSERT_EQ(name.size(), 50);
        for (const VehicleSheet& s : vehicleSheets()) {
            const Vehicle v = designFor(s, name);
            const QString file = QString::fromLatin1(s.file) + "-name";
            const QStringList faults = check([&](SheetTarget& t) { return printVehicle(v, s.mini, t); }, file);
            EXPECT_TRUE(faults.isEmpty()) << file.toStdString() << ":\n" << faults.join('\n').toStdString();
            ASSERT_TRUE(last);
            EXPECT_TRUE(tooSmall(*last).isEmpty()) << file.toStdString() << ": " << tooSmall(*last).join(", ").toStdString();
            if (whole) {
                // Every word of the name is on the page, once per copy.
                for (const QString& word : name.split(' '))
                    EXPECT_EQ(int(test::findWords({0, 0, words}, word).size()), s.mini ? 2 : 1)
                        << file.toStdString() << ": " << word.toStdString();
                const SurfaceOp* printed = last->findText(name);
                ASSERT_TRUE(printed) << file.toStdString();
                EXPECT_LE(printed->points, 8) << file.toStdString();
            } else {
                int cut = 0;
                for (const SurfaceOp& t : last->texts())
                    if (t.text.startsWith(QStringLiteral("WWWW")) && t.text.endsWith(ellipsis)) {
                        EXPECT_EQ(t.points, kSmallestFitted) << file.toStdString();
                        ++cut;
                    }
                EXPECT_EQ(cut, s.mini ? 2 : 1) << file.toStdString();
            }
        }
        const auto f = fighterNamed(name, false);
        const QStringList faults = check([&](SheetTarget& t) { return PrintFighter(*f, t); }, "fighter-name");
        EXPECT_TRUE(faults.isEmpty()) << "fighter:\n" << faults.join('\n').toStdString();
        ASSERT_TRUE(last);
        EXPECT_TRUE(tooSmall(*last).isEmpty()) << tooSmall(*last).join(", ").toStdString();
        if (whole) {
            for (const QString& word : name.split(' '))
                EXPECT_EQ(int(test::findWords({0, 0, words}, word).size()), 1) << word.toStdString();
            EXPECT_TRUE(last->findText(QStringLiteral("Type: ") + name + QStringLiteral(" - Primary")));
        } else {
            EXPECT_TRUE(last->allText().contains(QStringLiteral("Type: WWWW"))) << last->allText().toStdString();
            EXPECT_TRUE(last->allText().contains(ellipsis));
        }
    }
}

// The crew texts of Print Vehicle have no length limit: a 600-character
// pilot name (and long skills) is cut with an ellipsis at its field's edge
// on every vehicle sheet, never printed over the column rule or below the
// smallest size.
TEST_F(SheetFields, ALongPilotNameIsCutAtItsFieldsEdge)
{
    QString pilot;
    while (pilot.size() < 600)
        pilot += QStringLiteral("Mara Voss ");
    pilot.truncate(600);
    const CrewTexts crew{pilot, QString(80, QLatin1Char('4')), QString(80, QLatin1Char('3'))};
    const QString ellipsis(QChar(0x2026));
    for (const VehicleSheet& s : vehicleSheets()) {
        const Vehicle v = designFor(s, QStringLiteral("Gorvane"));
        const QString file = QString::fromLatin1(s.file) + "-pilot";
        const QStringList faults = check(
            [&](SheetTarget& t) { return s.mini ? PrintVehicleMini(v, crew, t) : PrintVehicle(v, crew, t); }, file);
        EXPECT_TRUE(faults.isEmpty()) << file.toStdString() << ":\n" << faults.join('\n').toStdString();
        ASSERT_TRUE(last);
        EXPECT_TRUE(tooSmall(*last).isEmpty()) << file.toStdString() << ": " << tooSmall(*last).join(", ").toStdString();
        int cut = 0;
        for (const SurfaceOp& t : last->texts())
            if (t.text.contains(QStringLiteral("Mara Voss"))) {
                EXPECT_TRUE(t.text.endsWith(ellipsis)) << file.toStdString();
                EXPECT_EQ(t.points, kSmallestFitted) << file.toStdString();
                ++cut;
            }
        EXPECT_EQ(cut, s.mini ? 2 : 1) << file.toStdString();
    }
}
