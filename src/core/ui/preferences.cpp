/*
 * Builds the Preferences dialog from design-unit rectangles, fills its lists and colour panels
 * from the settings globals, and writes them back on Done. The constructor lays out four tab pages
 * with small placing helpers and wires the base lists so that choosing a tech base refills the
 * lists that depend on it. It then calls zLoadSettings, which selects each base before its level
 * and type because a base change clears those lists. zSaveSettings writes each key to the settings
 * store and only then updates its global, stopping at the first failure. Colours are stored as
 * integers with red in the lowest byte, converted by zSettingColor and zSettingColorValue.
 */
#include "preferences.h"

#include "widgetutil.h"
#include "windowregistry.h"

#include "core/errorreport.h"
#include "core/names.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

namespace korvath {
namespace {

// Controls on a tab page are placed as on the tab control; the page starts
// below the tab strip.
constexpr int kTabStrip = 360;

// Page controls are given their top in the tab control's frame, and subtracting the strip moves
// them into the page's own frame: a top of 480 becomes 120.
QRect pageRect(int left, int top, int width, int height)
{
    return twipsRect(left, top - kTabStrip, width, height);
}

// Names and positions a new widget and hands it back, so creation, naming and placement read as
// one expression.
template <class W>
W* place(W* w, const char* name, const QRect& r)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(r);
    return w;
}

QLabel* caption(QWidget* page, const char* name, const char* text, int left, int top, int width)
{
    auto* l = place(new QLabel(QString::fromLatin1(text), page), name, pageRect(left, top, width, 255));
    // A caption the screen's face draws wider than its design keeps it whole.
    l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
    return l;
}

QCheckBox* option(QWidget* page, const char* name, const QString& text, int top, int width, int height)
{
    // Every option starts 120 in from the page's left. The box grows, and never shrinks, to fit
    // its text in both directions.
    auto* b = place(new QCheckBox(text, page), name, pageRect(120, top, width, height));
    b->resize(std::max(b->width(), b->sizeHint().width()), std::max(b->height(), b->sizeHint().height()));
    return b;
}

QComboBox* dropDown(QWidget* page, const char* name, int top)
{
    // Every drop-down sits in the right-hand column at 2160 with the same size, beside the caption
    // placed at the same top. It is not editable, so only listed entries can be chosen.
    auto* c = place(new QComboBox(page), name, pageRect(2160, top, 2415, 315));
    c->setEditable(false);
    return c;
}

// Selects position index when the list holds it, else the first entry.
void selectOrFirst(QComboBox* list, int index)
{
    // A negative or too large stored index, for example 5 in a two-entry base list, selects entry
    // 0 instead of leaving the list blank.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : 0);
}

// Selects the first entry whose text is the level, else the first entry.
void selectLevel(QComboBox* list, int16_t level)
{
    for (int i = 0; i < list->count(); ++i) {
        // Entries are compared as numbers: a stored level 1 against a list holding only "2" and
        // "3" finds no match and falls back to "2".
        if (list->itemText(i).toInt() == level) {
            list->setCurrentIndex(i);
            return;
        }
    }
    list->setCurrentIndex(0);
}

// Refills a level list for a tech base: Inner Sphere 1 to 3, Clan 2 and 3.
void fillLevels(QComboBox* list, int base)
{
    list->clear();
    // Any base other than 0 gets only 2 and 3. The refill resets the selection to the first entry,
    // so a level chosen earlier is lost.
    if (base == 0)
        list->addItem(QStringLiteral("1"));
    list->addItems({QStringLiteral("2"), QStringLiteral("3")});
    list->setCurrentIndex(0);
}

int16_t ticked(const QCheckBox* b) { return b->isChecked() ? 1 : 0; }

} // namespace

// Red comes from the lowest byte, green from the next and blue from the third; the top byte is
// ignored. For example, 0x00FF8000 gives red 0, green 128 and blue 255.
QColor zSettingColor(int32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

int32_t zSettingColorValue(const QColor& colour)
{
    // Packs the colour the other way round. Alpha is dropped, so
    // zSettingColor(zSettingColorValue(c)) gives back c's RGB as an opaque colour.
    return static_cast<int32_t>(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

ColorPanel::ColorPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    // The colour lives in the palette's Window role, which autoFillBackground paints, and colour()
    // reads it back from there.
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
}

QColor ColorPanel::colour() const { return palette().color(QPalette::Window); }

void ColorPanel::setColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void ColorPanel::mousePressEvent(QMouseEvent* e)
{
    // Only a left press with a callback set calls it. The press is accepted either way, so it does
    // not reach the parent page.
    if (e->button() == Qt::LeftButton && clicked)
        clicked();
    e->accept();
}

frmSet::frmSet(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSet"));
    setWindowTitle(QStringLiteral("Preferences"));
    setModal(true);
    // Deleted when closed, which frees the window that showModal creates with new; each opening is
    // a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(designFont());
    // Not centred: the client area opens at its design place on the screen.
    setGeometry(twipsRect(3225, 2520, 5280, 3000));
    setFixedSize(size());

    SSTab1 = place(new QTabWidget(this), "SSTab1", twipsRect(120, 120, 5055, 2295));
    fitTabsToDesign(SSTab1);
    // Pages are added in order, so tab indices 0 to 3 are General, Vehicle, Fighter and Colors.
    // The tab control takes ownership of each page.
    auto page = [this](const char* text) {
        auto* p = new QWidget;
        SSTab1->addTab(p, QString::fromLatin1(text));
        return p;
    };
    QWidget* general = page("General");
    QWidget* vehicle = page("Vehicle");
    QWidget* fighter = page("Fighter");
    QWidget* colors = page("Colors");

    CBoxOpenLast = option(general, "CBoxOpenLast", QStringLiteral("Open last database on startup"), 600, 3255, 255);
    CBoxSuppressGift = option(general, "CBoxSuppressGift", QStringLiteral("Suppress 'Gift' message"), 960, 2535, 255);
    CBoxUseAltAeroHeader = option(general, "CBoxUseAltAeroHeader",
                                  QStringLiteral("Use 'printer friendly' fighter header"), 1320, 2775, 195);
    CBoxExpandSel = option(general, "CBoxExpandSel", QStringLiteral("Always expand \"selected\" equipment"), 1560,
                           3135, 315);

    // Each defaults page: tech base, tech level and type, a label and a list
    // on each row.
    auto defaults = [](QWidget* page, std::array<const char*, 3> labels, std::array<const char*, 3> lists,
                       std::array<QComboBox**, 3> out) {
        const char* captions[] = {"Default Tech Base:", "Default Tech Level:", "Default Type:"};
        const int tops[] = {480, 960, 1440};
        // Each row writes its combo box through the matching out pointer, so the lists of names
        // and of pointers must be in the same order.
        for (size_t row = 0; row < 3; ++row) {
            caption(page, labels[row], captions[row], 120, tops[row], 1935);
            *out[row] = dropDown(page, lists[row], tops[row]);
        }
    };
    defaults(vehicle, {"Label2", "Label3", "Label1"}, {"cmboDefVHLBase", "cmboDefVHLLevel", "cmboDefVHL"},
             {&cmboDefVHLBase, &cmboDefVHLLevel, &cmboDefVHL});
    defaults(fighter, {"Label5", "Label6", "Label4"}, {"cmboDefFTRBase", "cmboDefFTRLevel", "cmboDefFTR"},
             {&cmboDefFTRBase, &cmboDefFTRLevel, &cmboDefFTR});

    caption(colors, "Label7", "Activated editbox color", 120, 480, 1935);
    caption(colors, "Label8", "DeActivated editbox color", 120, 840, 1935);
    caption(colors, "Label9", "Text color", 3240, 480, 1215);
    caption(colors, "Label10", "Text color", 3240, 840, 1215);
    const int panelLeft[4] = {2160, 2640, 2160, 2640};
    const int panelTop[4] = {480, 480, 840, 840};
    // Panels 0 and 2 share the left column, 1 and 3 the right. The starting white and black are
    // replaced by zLoadSettings.
    for (int i = 0; i < 4; ++i) {
        auto* p = new ColorPanel(colors);
        p->setObjectName(QStringLiteral("pnlColor%1").arg(i));
        p->setGeometry(pageRect(panelLeft[i], panelTop[i], 375, 255));
        p->setColour(i % 2 == 0 ? Qt::white : Qt::black);
        // The index is captured by value, so each panel reports its own slot to pnlColor_Click.
        p->clicked = [this, i] { pnlColor_Click(i); };
        pnlColor[static_cast<size_t>(i)] = p;
    }

    PButCancel = place(new QPushButton(QStringLiteral("&Cancel"), this), "PButCancel", twipsRect(240, 2520, 1215, 375));
    PButDone = place(new QPushButton(QStringLiteral("&Done"), this), "PButDone", twipsRect(3840, 2520, 1215, 375));
    // Neither button is the window's default button: Enter presses neither.
    for (QPushButton* b : {PButCancel, PButDone}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(PButDone, &QPushButton::clicked, this, [this] { PButDone_Click(); });
    connect(PButCancel, &QPushButton::clicked, this, [this] { PButCancel_Click(); });
    setTabOrder(SSTab1, PButDone);
    setTabOrder(PButDone, PButCancel);

    CommonDialog1 = new QColorDialog(Qt::black, this);
    CommonDialog1->setObjectName(QStringLiteral("CommonDialog1"));
    // The toolkit's own colour dialog is used instead of the platform's. It is owned by this
    // window and reused for every panel.
    CommonDialog1->setOption(QColorDialog::DontUseNativeDialog);

    // Load: the fixed lists with their first entries, then the settings.
    cmboDefVHL->addItems({zVehicleTypeName(0), zVehicleTypeName(1), zVehicleTypeName(2), zVehicleTypeName(3),
                          zVehicleTypeName(4), zVehicleTypeName(5), zVehicleTypeName(6), zVehicleTypeName(7)});
    cmboDefVHL->setCurrentIndex(0);
    const QStringList bases = {QStringLiteral("Inner Sphere"), QStringLiteral("Clan")};
    cmboDefVHLBase->addItems(bases);
    cmboDefVHLBase->setCurrentIndex(0);
    // Called directly because the base signal is not yet connected. It fills the level list, and
    // for fighters the type list, before zLoadSettings selects entries in them.
    cmboDefVHLBase_Click();
    cmboDefFTRBase->addItems(bases);
    cmboDefFTRBase->setCurrentIndex(0);
    cmboDefFTRBase_Click();
    // Connected before zLoadSettings, so selecting a stored base there refills the dependent
    // lists. When the index does not change, no signal fires and the lists filled above stand.
    connect(cmboDefVHLBase, &QComboBox::currentIndexChanged, this, [this] { cmboDefVHLBase_Click(); });
    connect(cmboDefFTRBase, &QComboBox::currentIndexChanged, this, [this] { cmboDefFTRBase_Click(); });
    zLoadSettings();

    SSTab1->setCurrentIndex(0);
    registerWindow(this);
}

void frmSet::showModal(QWidget* parent)
{
    auto* w = new frmSet(parent);
    // exec blocks until the window closes, after which WA_DeleteOnClose disposes of it, so w is
    // not touched afterwards.
    w->exec();
}

void frmSet::cmboDefVHLBase_Click() { fillLevels(cmboDefVHLLevel, cmboDefVHLBase->currentIndex()); }

void frmSet::cmboDefFTRBase_Click()
{
    const int base = cmboDefFTRBase->currentIndex();
    fillLevels(cmboDefFTRLevel, base);
    cmboDefFTR->clear();
    cmboDefFTR->addItems({QStringLiteral("Conventional"), QStringLiteral("Aerospace")});
    // Omni-Fighter is offered only for base 1.
    if (base == 1)
        cmboDefFTR->addItem(QStringLiteral("Omni-Fighter"));
    cmboDefFTR->setCurrentIndex(0);
}

void frmSet::zLoadSettings()
{
    CBoxOpenLast->setChecked(gOpenLast == 1);
    CBoxSuppressGift->setChecked(gGiftMessage == 1);
    CBoxUseAltAeroHeader->setChecked(gAeroPrintHeader == 1);
    selectOrFirst(cmboDefVHLBase, gDefVhlBase);
    selectOrFirst(cmboDefVHL, gDefVhlType);
    CBoxExpandSel->setChecked(gExpandSel == 1);
    // Selected after the base, because a base change refills this list.
    selectLevel(cmboDefVHLLevel, gDefVhlLevel);
    // The fighter base must be selected before its type and level, since a base change clears and
    // refills both. For example, a stored base 1 with type 2 selects Omni-Fighter only because the
    // Clan list was built first.
    selectOrFirst(cmboDefFTRBase, gDefFtrBase);
    selectOrFirst(cmboDefFTR, gDefFtrType);
    selectLevel(cmboDefFTRLevel, gDefFtrLevel);
    pnlColor[0]->setColour(zSettingColor(gActiveEditColor));
    pnlColor[1]->setColour(zSettingColor(gActiveTextColor));
    pnlColor[2]->setColour(zSettingColor(gDeActiveEditColor));
    pnlColor[3]->setColour(zSettingColor(gDeActiveTextColor));
}

void frmSet::pnlColor_Click(int i)
{
    // An index outside 0 to 3 would run past pnlColor, so it is ignored.
    if (i < 0 || i > 3)
        return;
    // The dialog starts from the colour chosen last since the window opened
    // (black at first). Cancel keeps the panel, and the last choice, as they
    // were.
    CommonDialog1->setCurrentColor(lastChosen_);
    if (CommonDialog1->exec() != QDialog::Accepted)
        return;
    lastChosen_ = CommonDialog1->selectedColor();
    pnlColor[static_cast<size_t>(i)]->setColour(lastChosen_);
}

bool frmSet::zSaveSettings()
{
    const QString general = QStringLiteral("General");
    const QString vehicle = QStringLiteral("Vehicle");
    const QString fighter = QStringLiteral("Fighter");
    struct Step {
        // The section is held by reference to the local strings above, which outlive the loop.
        const QString& section;
        const char* key;
        int32_t value;
        std::function<void(int32_t)> store;
    };
    // to16 narrows each value to 16 bits before it is stored in a 16-bit global.
    auto to16 = [](int16_t& global) { return [&global](int32_t v) { global = static_cast<int16_t>(v); }; };
    auto to32 = [](int32_t& global) { return [&global](int32_t v) { global = v; }; };
    // Levels are saved as the number in the entry's text, not as its index, so an empty list saves
    // 0. The order here is the order in which the keys reach the store.
    const Step steps[] = {
        {general, "OpenLast", ticked(CBoxOpenLast), to16(gOpenLast)},
        {vehicle, "Type", cmboDefVHL->currentIndex(), to16(gDefVhlType)},
        {vehicle, "Base", cmboDefVHLBase->currentIndex(), to16(gDefVhlBase)},
        {vehicle, "Level", cmboDefVHLLevel->currentText().toInt(), to16(gDefVhlLevel)},
        {fighter, "Type", cmboDefFTR->currentIndex(), to16(gDefFtrType)},
        {fighter, "Base", cmboDefFTRBase->currentIndex(), to16(gDefFtrBase)},
        {fighter, "Level", cmboDefFTRLevel->currentText().toInt(), to16(gDefFtrLevel)},
        {general, "GiftMessage", ticked(CBoxSuppressGift), to16(gGiftMessage)},
        {general, "AeroPrintHeader", ticked(CBoxUseAltAeroHeader), to16(gAeroPrintHeader)},
        {general, "ExpandSel", ticked(CBoxExpandSel), to16(gExpandSel)},
        {general, "ActiveEdit", zSettingColorValue(pnlColor[0]->colour()), to32(gActiveEditColor)},
        {general, "ActiveText", zSettingColorValue(pnlColor[1]->colour()), to32(gActiveTextColor)},
        {general, "DeActiveEdit", zSettingColorValue(pnlColor[2]->colour()), to32(gDeActiveEditColor)},
        {general, "DeActiveText", zSettingColorValue(pnlColor[3]->colour()), to32(gDeActiveTextColor)},
    };
    for (const Step& s : steps) {
        // Key by key: a store that fails part-way keeps the earlier keys and
        // values, and the failure is reported rather than passed over.
        if (!zSaveSetting(s.section, QString::fromLatin1(s.key), QString::number(s.value))) {
            zHandleError(QStringLiteral("zSaveSettings"),
                         ErrorInfo(err::PathFileAccessError, errorDescription(err::PathFileAccessError)
                                                                 + QStringLiteral(": the settings store (")
                                                                 + s.section + QLatin1Char('/')
                                                                 + QString::fromLatin1(s.key) + QLatin1Char(')')));
            return false;
        }
        // A global is updated only after its key is stored. After a failure, the globals match the
        // store up to the failing key and keep their old values from there on.
        s.store(s.value);
    }
    return true;
}

void frmSet::PButDone_Click()
{
    // On failure the window stays open with the user's choices, so Done can be tried again or
    // Cancel pressed.
    if (zSaveSettings())
        close();
}

void frmSet::PButCancel_Click() { close(); }

void frmSet::keyPressEvent(QKeyEvent* e)
{
    // The window has no cancel button: Escape does not close it.
    if (e->key() == Qt::Key_Escape) {
        // Ignored rather than passed to QDialog, whose Escape handling would call reject and close
        // the window.
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace korvath
