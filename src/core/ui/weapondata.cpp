/*
 * Builds the modal weapon data window and turns one catalogue entry into the texts it shows.
 * zWeaponDataTexts maps each field of a WeaponRec to a string, with -1 shown as a dash and the
 * range fields as consecutive brackets. zGetWpnData fills the window's labels from those texts for
 * a weapon number that validWeapon accepts. One window at a time is held by a guarded pointer:
 * instance() builds it on demand, Done only hides it, and the close box schedules its deletion and
 * clears the pointer so that the next use builds a fresh window.
 */
#include "weapondata.h"

#include "widgetutil.h"
#include "windowregistry.h"

#include "core/globals.h"
#include "core/names.h"
#include "core/numbertext.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace korvath {

namespace {

QString orDash(int v) { return v == -1 ? QStringLiteral("-") : QString::number(v); }

// The bracket that starts one above the end of the previous one; a bracket of
// one hex shows its single number.
QString bracket(int previousEnd, int end)
{
    // Example: previousEnd 3, end 6 gives "4-6"; previousEnd 6, end 7 gives "7".
    return end == previousEnd + 1 ? QString::number(end) : QStringLiteral("%1-%2").arg(previousEnd + 1).arg(end);
}

} // namespace

WeaponDataTexts zWeaponDataTexts(const WeaponRec& w, const QLocale& locale)
{
    WeaponDataTexts t;
    t.name = w.Name;
    t.type = zWeaponTypeName(w.WpnType);
    t.level = QString::number(w.TechLevel);
    t.base = zTechBaseName(w.TechBase);
    t.tonnage = zNumberText(w.Tonnage, locale);
    t.heat = orDash(w.Heat);
    // Where TotalDamage is set, the text is Damage and DamageUnit joined by a slash; otherwise it
    // is Damage alone, or a dash.
    if (w.TotalDamage != -1)
        t.damage = QStringLiteral("%1/%2").arg(w.Damage).arg(w.DamageUnit);
    else
        t.damage = orDash(w.Damage);
    t.minRange = orDash(w.MinRange);

    // The short bracket always starts at hex 1: ShortRange 3 gives "1-3", and ShortRange 1 gives
    // "1".
    if (w.ShortRange == -1)
        t.shortRange = QStringLiteral("-");
    else
        t.shortRange = bracket(0, w.ShortRange);

    // The medium bracket follows the short one (short 3, medium 6 gives "4-6"); with no short
    // range it starts at 1 (medium 6 gives "1-6").
    if (w.MedRange == -1)
        t.medRange = QStringLiteral("-");
    else if (w.ShortRange != -1)
        t.medRange = bracket(w.ShortRange, w.MedRange);
    else
        t.medRange = QStringLiteral("1-%1").arg(w.MedRange);

    // The long bracket follows the medium one. With no medium range, a range in hexes starts at 1,
    // and any other unit shows the number with the unit lower-cased and pluralised: LongRange 2
    // with RangeUnit "Board" gives "2 boards".
    if (w.LongRange == -1)
        t.longRange = QStringLiteral("-");
    else if (w.MedRange != -1)
        t.longRange = bracket(w.MedRange, w.LongRange);
    else if (w.RangeUnit == QLatin1String("Hex"))
        t.longRange = QStringLiteral("1-%1").arg(w.LongRange);
    else
        t.longRange = QStringLiteral("%1 %2s").arg(w.LongRange).arg(w.RangeUnit.toLower());

    t.shots = orDash(w.Shots);
    t.cv = QString::number(w.CombatValue);
    // A cost of -1 shows "0", not the dash the other fields use.
    t.cost = w.Cost == -1 ? QStringLiteral("0") : QString::number(w.Cost);
    return t;
}

namespace {

// Becomes null by itself once the window is destroyed, so instance() and loaded() treat a deleted
// window as gone.
QPointer<frmWData> gWData;

} // namespace

frmWData& frmWData::instance()
{
    // Built with no parent, so showEvent centres it on the screen unless a parent is set later.
    if (!gWData)
        gWData = new frmWData;
    return *gWData;
}

bool frmWData::loaded() { return !gWData.isNull(); }

frmWData::frmWData(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmWData"));
    setWindowTitle(QStringLiteral("Weapon Data"));
    setModal(true);
    setFixedSize(twipsToPixels(3405), twipsToPixels(5340));
    // Laid out in twips for a narrow 8-point face, as the editors are.
    setFont(designFont());

    // The caption's geometry is set before its sizeHint is compared, so the check measures against
    // the design width.
    auto caption = [this](const char* text, int l, int t, int w, int h) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setGeometry(twipsRect(l, t, w, h));
        // A caption longer than its design width takes the room up to its
        // right-aligned value.
        if (label->sizeHint().width() > label->width())
            label->resize(label->sizeHint().width(), label->height());
        return label;
    };
    // Values show "*" until zGetWpnData fills them. Plain text keeps a name with markup characters
    // shown literally.
    auto value = [this](const char* name, int l, int t, int w, int h) {
        auto* label = new QLabel(QStringLiteral("*"), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(twipsRect(l, t, w, h));
        return label;
    };

    LWpnName = value("LWpnName", 120, 120, 3135, 375);
    LWpnName->setAlignment(Qt::AlignCenter);
    LWpnName->setWordWrap(true);
    QFont bold = LWpnName->font();
    bold.setBold(true);
    LWpnName->setFont(bold);

    caption("Type:", 120, 600, 975, 255);
    LType = value("LType", 1320, 600, 1935, 255);
    caption("Tech Level:", 120, 900, 975, 255);
    LLevel = value("LLevel", 1320, 900, 1935, 255);
    caption("Tech Base:", 120, 1200, 1095, 255);
    LBase = value("LBase", 1320, 1200, 1935, 255);
    caption("Tonnage:", 120, 1560, 1095, 255);
    LTonnage = value("LTonnage", 1320, 1560, 1935, 255);
    caption("Heat:", 120, 1860, 1095, 255);
    LHeat = value("LHeat", 1320, 1860, 1935, 255);
    caption("Damage:", 120, 2160, 1095, 255);
    LDamage = value("LDamage", 1320, 2160, 1935, 255);
    caption("Minimum Range:", 120, 2580, 1215, 255);
    LMin = value("LMin", 1680, 2580, 1575, 255);
    caption("Short Range:", 120, 2880, 1335, 255);
    LShort = value("LShort", 1680, 2880, 1575, 255);
    caption("Medium Range:", 120, 3180, 1335, 255);
    LMed = value("LMed", 1680, 3180, 1575, 255);
    caption("Long Range:", 120, 3480, 1335, 255);
    LLong = value("LLong", 1680, 3480, 1575, 255);
    QLabel* shots = caption("Shots/Ton of ammo:", 120, 3840, 1680, 255);
    // Sized to its text, on the line of its value.
    shots->resize(shots->sizeHint().width(), shots->height());
    LShots = value("LShots", 1800, 3840, 1455, 255);
    caption("CV:", 120, 4140, 1455, 255);
    LCV = value("LCV", 1800, 4140, 1455, 255);
    caption("Cost:", 120, 4440, 1455, 255);
    LCost = value("LCost", 1800, 4440, 1455, 255);

    PButDone = new QPushButton(QStringLiteral("&Done"), this);
    PButDone->setObjectName(QStringLiteral("PButDone"));
    PButDone->setGeometry(twipsRect(1920, 4860, 1335, 375));
    PButDone->setDefault(true);
    // Hiding keeps the window, and the texts it last showed, for the next instance() call.
    connect(PButDone, &QPushButton::clicked, this, [this] { hide(); });

    registerWindow(this);
}

void frmWData::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Over its editor the dialog places itself on the editor's centre.
    if (!parentWidget())
        zCenterForm(this);
}

void frmWData::zGetWpnData(int16_t weaponIdx)
{
    if (!validWeapon(weaponIdx))
        return;
    // Tonnage is formatted in the default locale.
    const WeaponDataTexts t = zWeaponDataTexts(gWeapons[weaponIdx]);
    LWpnName->setText(t.name);
    LType->setText(t.type);
    LLevel->setText(t.level);
    LBase->setText(t.base);
    LTonnage->setText(t.tonnage);
    LHeat->setText(t.heat);
    LDamage->setText(t.damage);
    LMin->setText(t.minRange);
    LShort->setText(t.shortRange);
    LMed->setText(t.medRange);
    LLong->setText(t.longRange);
    LShots->setText(t.shots);
    LCV->setText(t.cv);
    LCost->setText(t.cost);
}

void frmWData::closeEvent(QCloseEvent* e)
{
    // The close box unloads the window; the next use builds a new one.
    e->accept();
    deleteLater();
    // Cleared now because deleteLater only deletes once control returns to the event loop. Without
    // this, an instance() call before then would hand back the closing window.
    gWData = nullptr;
}

} // namespace korvath
