#include "printing/fightersheet.h"

#include "printing/fighterblocks.h"
#include "printing/fightercanvas.h"
#include "printing/textfit.h"

#include "core/indicators.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "fighter/fighter.h"
#include "fighter/fightercopy.h"

#include <array>
#include <cmath>

namespace korvath::printing {

namespace {

constexpr double kSheetUnit = 15; // twips per armor table unit
// The weapon chart's ruled lines end this far inside the heat chart's right
// edge.
constexpr double kWeaponLineRightMargin = 140;
// The data picture's boxes and ruled lines end this far inside its right
// edge; its texts end there too.
constexpr double kDataRightMargin = 420;
// Where each armor diagram caption must end (twips from the diagram's left
// edge), in caption order: Nose, Left Wing, Right Wing, Fuselage, Cockpit,
// Engine, "Armor Diagram". Captions left of the fighter end short of its
// outline (the nose's side, the tail fin), the others short of the
// picture's edge.
constexpr std::array<double, 7> kArmorCaptionRight{4785, 2010, 4785, 1770, 2160, 4785, 4785};

class FighterSheet {
public:
    FighterSheet(SheetJob& job, const Fighter& ftr) : j_(job), ftr_(ftr) {}

    void run()
    {
        j_.step(QStringLiteral("Loading resources..."), 20);
        loadPictures();
        j_.step(QStringLiteral("Printing resources..."), 30);
        paintPictures();
        fillCaptions();
        j_.step(QStringLiteral("Printing data..."), 40);
        printData();
        j_.step(QStringLiteral("Printing velocity chart..."), 50);
        j_.placeRange(o_.velocity, c_.lAeroVelo, 0, 20);
        j_.step(QStringLiteral("Printing heat/weapon chart..."), 60);
        // The heat scale first; the chart is laid over it with an AND, so
        // the texts stay visible.
        j_.placeRange(o_.heat, c_.lAeroHeat, 0, 30);
        j_.paint(c_.picAeroHeat, o_.heat, {kFighterHeatWidth, kFighterChartHeight}, Blend::And);
        j_.step(QStringLiteral("Printing weapon description data..."), 70);
        printWeaponHeadings();
        j_.step(QStringLiteral("Printing weapon data..."), 80);
        printWeaponLines();
        j_.step(QStringLiteral("Printing armor..."), 90);
        printArmor();
        j_.step(QStringLiteral("Finished printing..."), 100);
    }

private:
    void loadPictures()
    {
        j_.canvas().PicLogo.load(gAeroPrintHeader == 0 ? QStringLiteral("alg001.krp") : QStringLiteral("alg002.krp"));
        c_.picAeroData.load(QStringLiteral("dt003.krp"));
        c_.picAeroVelo.load(QStringLiteral("avl001.krp"));
        c_.picAeroHeat.load(QStringLiteral("ahw001.krp"));
        c_.picAeroArmor.load(QStringLiteral("ad004.krp"));
    }

    void paintPictures()
    {
        const SheetArea a = j_.area();
        // Header and product line are centred on the printable width.
        o_.header = {SheetJob::whole(a.W / 2 - kFighterHeaderWidth / 2), SheetJob::whole(a.T)};
        j_.paint(j_.canvas().PicLogo, o_.header, {kFighterHeaderWidth, kFighterHeaderHeight});
        c_.lAeroProdData.Caption = productLine();
        j_.setSize(6);
        const double width = j_.textWidth(c_.lAeroProdData.Caption);
        o_.productLine = {SheetJob::whole(a.W / 2 - width / 2), SheetJob::whole(o_.header.y() + kFighterHeaderHeight + 50)};
        j_.place(o_.productLine, c_.lAeroProdData);
        // The middle row allows for the product line's height at 8 points,
        // though it printed at 6.
        j_.setSize(8);
        const double m = SheetJob::whole(o_.productLine.y() + j_.textHeight(c_.lAeroProdData.Caption) + 100);
        o_.data = {SheetJob::whole(a.L), m};
        o_.armor = {SheetJob::whole(a.W - kFighterArmorWidth - 25), m};
        o_.velocity = {SheetJob::whole(a.L), SheetJob::whole(a.H - kFighterChartHeight)};
        o_.heat = {SheetJob::whole(a.W - kFighterHeatWidth - 25), SheetJob::whole(a.H - kFighterChartHeight)};
        j_.paint(c_.picAeroData, o_.data, {kFighterDataWidth, kFighterDataHeight});
        j_.paint(c_.picAeroVelo, o_.velocity, {kFighterVelocityWidth, kFighterChartHeight});
        j_.paint(c_.picAeroArmor, o_.armor, {kFighterArmorWidth, kFighterArmorHeight});
    }

    void fillCaptions()
    {
        const FighterDataCaptions texts = fighterDataCaptions(ftr_);
        for (size_t k = 0; k < texts.data.size(); ++k)
            c_.lAeroData[k].Caption = texts.data[k];
        c_.lAeroData[0].FontBold = true;
        c_.lAeroData[5].FontBold = true;
        c_.lAeroVelo[20].Caption = texts.fuel;

        // The dot rows: structure between its line and the heat-sink line,
        // heat sinks 300 twips under theirs. Dots past the boxes of the data
        // picture are noted after the line instead.
        const CanvasLabel& si = c_.lAeroData[3];
        const CanvasLabel& hs = c_.lAeroData[4];
        structure_ = structureDots(ftr_.SIRating, twips(o_.data + QPointF(si.Left + 45, si.Top + (hs.Top - si.Top) / 2)));
        heatSinks_ = heatSinkDots(heatSinkDotCount(ftr_), twips(o_.data + QPointF(hs.Left + 45, hs.Top + 300)));
        c_.lAeroData[3].Caption += unprintedNote(structure_.unprinted);
        c_.lAeroData[4].Caption += unprintedNote(heatSinks_.unprinted);
    }

    void printData()
    {
        for (const CanvasLabel& l : c_.lAeroData)
            placeWithin(j_, o_.data, l, l.FontBold, kFighterDataWidth - kDataRightMargin);
        for (const QPointF& p : structure_.centres)
            j_.circle(p, kDataDotRadius);
        for (const QPointF& p : heatSinks_.centres)
            j_.circle(p, kDataDotRadius);
    }

    void printWeaponHeadings()
    {
        for (const CanvasLabel& l : c_.lAeroWeapDesc)
            j_.placeAs(o_.heat, l, true);
        j_.setBold(false);
        std::array<QStringList, 4> texts;
        if (!TGenFighterPrintWeapons(ftr_, texts)) {
            zMouseNormal();
            prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Error"), fighterWeaponsErrorText(),
                             UserPrompt::Buttons::Ok);
            j_.cancel();
        }
        // Nose, then Right Wing (location 2), Left Wing (location 1), Rear:
        // each group under its heading.
        int line = 0;
        for (int loc : {0, 2, 1, 3})
            for (const QString& t : texts[static_cast<size_t>(loc)])
                c_.lAeroWeap[static_cast<size_t>(line++)].Caption = t;
    }

    // A line too long for the chart (the armor and computer sharing a
    // wing's first line, a long catalogue name) prints smaller rather than
    // run past the chart and off the printable area.
    void printWeaponLines()
    {
        for (const CanvasLabel& l : c_.lAeroWeap)
            placeWithin(j_, o_.heat, l, l.FontBold, kFighterHeatWidth - kWeaponLineRightMargin);
    }

    void printArmor()
    {
        std::array<int, 6> unprinted{};
        bool any = false;
        for (int loc = 0; loc < 6; ++loc) {
            const int n = fighterArmorPoints(ftr_, loc);
            const auto& table = kFighterArmorDots[static_cast<size_t>(loc)];
            for (int d = 0; d < n; ++d) {
                if (static_cast<size_t>(d) >= table.size()) {
                    unprinted[static_cast<size_t>(loc)] = n - d;
                    any = true;
                    break;
                }
                const ArmorDot dot = table[static_cast<size_t>(d)];
                j_.circle(twips(o_.armor + QPointF(dot.x * kSheetUnit, dot.y * kSheetUnit)), kArmorCircleRadius);
            }
        }
        for (int loc = 0; loc < 6; ++loc)
            c_.LAeroArmDesc[static_cast<size_t>(loc)].Caption += unprintedNote(unprinted[static_cast<size_t>(loc)]);
        for (size_t k = 0; k < c_.LAeroArmDesc.size() && k < kArmorCaptionRight.size(); ++k)
            placeWithin(j_, o_.armor, c_.LAeroArmDesc[k], c_.LAeroArmDesc[k].FontBold, kArmorCaptionRight[k]);
        if (any) {
            // Only a warning: the sheet goes on to print.
            zMouseNormal();
            prompt().message(UserPrompt::Icon::Information, unprintedArmorTitle(), unprintedArmorText(),
                             UserPrompt::Buttons::Ok);
            zMouseBusy();
        }
    }

    static QPointF twips(QPointF p) { return {SheetJob::whole(p.x()), SheetJob::whole(p.y())}; }

    SheetJob& j_;
    const Fighter& ftr_;
    FighterCanvas c_;
    FighterSheetOrigins o_;
    DotRow structure_;
    DotRow heatSinks_;
};

} // namespace

QString unprintedArmorTitle() { return QStringLiteral("Unprinted armor"); }

QString unprintedArmorText()
{
    return QStringLiteral("Not all of the armor could be printed on the record sheet. Any unprinted armor is noted on "
                          "the sheet next to the location.");
}

QString fighterWeaponsErrorText()
{
    return QStringLiteral("There was an error while generating the fighter weapons. Aborting printing");
}

namespace {

bool sameList(const Fighter& f, int16_t config)
{
    const int16_t n = f.WeaponCount();
    if (f.WeaponCount(config) != n)
        return false;
    for (int16_t k = 0; k < n; ++k) {
        f.SetFighterWeaponGlobal(k);
        const FtrWeaponEntry working = gCurFtrWeapon;
        f.SetFighterWeaponGlobal(k, config);
        if (!(gCurFtrWeapon == working))
            return false;
    }
    return true;
}

// The configuration a stored omni fighter shows. A stored copy does not keep
// its configuration number, only the list it was showing: the configuration
// whose list that is (Primary first once the base is locked, as the editor
// opens it), else the base.
int16_t shownConfiguration(const Fighter& f)
{
    if (f.OmniCurrentConfig > 0 && f.OmniCurrentConfig < kOmniConfigs)
        return f.OmniCurrentConfig;
    if (f.OmniBaseLocked == 0)
        return 0;
    for (int16_t c = 1; c < kOmniConfigs; ++c)
        if (sameList(f, c))
            return c;
    return 0;
}

} // namespace

std::unique_ptr<Fighter> zFighterPrintCopy(const Fighter& stored)
{
    auto copy = std::make_unique<Fighter>();
    zRemapFighterObjects(*copy, stored);
    // The copy starts on the base configuration: select the one stored was
    // showing, so the sheet's suffix and items agree.
    if (copy->isOmni())
        copy->ChangeOmniConfig(shownConfiguration(stored));
    return copy;
}

std::unique_ptr<Fighter> zFighterEditorCopy(const Fighter& ftr)
{
    auto copy = std::make_unique<Fighter>();
    zRemapFighterObjects(*copy, ftr);
    copy->OmniCurrentConfig = ftr.OmniCurrentConfig;
    return copy;
}

QString unallocatedSkipTitle() { return QStringLiteral("Unallocated equipment"); }

QString unallocatedSkipText(const QString& fighterName)
{
    return QStringLiteral("The fighter \"") + fighterName
        + QStringLiteral("\" has weapons and equipment that are not yet allocated. Its record sheet has not been "
                         "printed.");
}

SheetOutcome PrintFighter(const Fighter& ftr, SheetTarget& target)
{
    SheetJob::Options options;
    options.procedure = QStringLiteral("zPrintFighter");
    SheetJob job(target, ftr.Name, options);
    return job.run([&ftr](SheetJob& j) { FighterSheet(j, ftr).run(); });
}

} // namespace korvath::printing
