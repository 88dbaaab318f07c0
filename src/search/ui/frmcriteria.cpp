/*
 * Builds the modal dialog in which the user makes one search criterion. It covers unit kind and
 * type, tech base and levels, tonnage and speed each with a comparison, and extra items moved
 * between two lists. Widgets are placed in twips and turned into pixels. Choices cascade: the kind
 * fills the type list, and the type decides whether the base is locked to Clan, which items are
 * offered and which tonnages are listed. Each step runs from the user's signals and is also called
 * directly by the code. criterion() reads the widgets, and wCancel tells the caller whether Done
 * or Cancel ended the dialog.
 */
#include "search/ui/frmcriteria.h"

#include "core/numeric.h"
#include "core/prompt.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"

#include "search/ui/searchwidgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace korvath::search {
namespace {

// The narrow width ends before the Additional Selection frame, which starts at 5520 twips, so that
// frame shows only at the wide width.
constexpr int kNarrowTwips = 5460;
constexpr int kWideTwips = 8800;

// Positions and sizes are given in twips and turned into pixels by twipsRect.
void place(QWidget* w, int left, int top, int width, int height) { w->setGeometry(twipsRect(left, top, width, height)); }

// A 3D panel with its caption above its buttons and list.
QFrame* panel(QWidget* parent, const QString& name, const QString& caption)
{
    // The raised frame fills its own background, so the fixed colour set below is drawn behind its
    // buttons and list.
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, QColor(128, 152, 176));
    p->setPalette(pal);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    p->setFont(font);
    auto* label = new QLabel(caption, p);
    label->setObjectName(name + QStringLiteral("Caption"));
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, p->palette().color(QPalette::ButtonText));
    label->setPalette(lp);
    place(label, 120, 60, 2055, 240);
    return p;
}


} // namespace

frmCriteria::frmCriteria(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmCriteria"));
    setWindowTitle(QStringLiteral("New Criteria"));
    setModal(true);
    setFont(designFont());

    auto* frame1 = new QGroupBox(QStringLiteral("Movement Type"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    place(frame1, 120, 120, 2535, 1455);
    moveType_[0] = new QRadioButton(QStringLiteral("Vehicle"), frame1);
    moveType_[1] = new QRadioButton(QStringLiteral("Fighter"), frame1);
    place(moveType_[0], 120, 240, 1935, 255);
    place(moveType_[1], 120, 600, 1935, 195);
    movementType_ = new QComboBox(frame1);
    movementType_->setObjectName(QStringLiteral("cmboMovementType"));
    place(movementType_, 120, 960, 2295, 315);

    auto* frame2 = new QGroupBox(QStringLiteral("Technology"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    place(frame2, 120, 1680, 2535, 1815);
    base_[0] = new QCheckBox(QStringLiteral("Inner Sphere"), frame2);
    base_[1] = new QCheckBox(QStringLiteral("Clan"), frame2);
    place(base_[0], 120, 360, 1935, 195);
    place(base_[1], 120, 600, 2055, 195);
    // The level boxes are 240 twips apart: Level 1 at 960 and Level 3 at 1440.
    for (int i = 0; i < 3; ++i) {
        level_[static_cast<size_t>(i)] = new QCheckBox(QStringLiteral("Level %1").arg(i + 1), frame2);
        place(level_[static_cast<size_t>(i)], 120, 960 + 240 * i, 2055, 195);
    }

    auto* frame4 = new QGroupBox(QStringLiteral("Structure"), this);
    frame4->setObjectName(QStringLiteral("Frame4"));
    place(frame4, 2760, 120, 2535, 3375);
    QFrame* tonnagePanel = panel(frame4, QStringLiteral("SSPanel1"), QStringLiteral("Tonnage"));
    place(tonnagePanel, 120, 360, 2295, 1215);
    QFrame* speedPanel = panel(frame4, QStringLiteral("SSPanel2"), QStringLiteral("Cruise Speed"));
    place(speedPanel, 120, 1920, 2295, 1215);
    const QStringList cmpNames{QStringLiteral("Less Than"), QStringLiteral("Equal To"), QStringLiteral("Greater Than")};
    // Both panels use the same positions inside them, because each comparison button is a child of
    // its own panel.
    for (int i = 0; i < 3; ++i) {
        tonnageCmp_[static_cast<size_t>(i)] = new QRadioButton(cmpNames[i], tonnagePanel);
        speedCmp_[static_cast<size_t>(i)] = new QRadioButton(cmpNames[i], speedPanel);
        place(tonnageCmp_[static_cast<size_t>(i)], 120, 360 + 240 * i, 1575, 195);
        place(speedCmp_[static_cast<size_t>(i)], 120, 360 + 240 * i, 1575, 195);
    }
    tonnageCmp_[1]->setChecked(true);
    speedCmp_[1]->setChecked(true);
    tonnage_ = new QComboBox(tonnagePanel);
    tonnage_->setObjectName(QStringLiteral("cmboTonnage"));
    place(tonnage_, 1480, 480, 735, 315);
    speed_ = new QComboBox(speedPanel);
    speed_->setObjectName(QStringLiteral("cmboSpeed"));
    place(speed_, 1480, 480, 735, 315);

    auto* frame3 = new QGroupBox(QStringLiteral("Additional Selection"), this);
    frame3->setObjectName(QStringLiteral("Frame3"));
    place(frame3, 5520, 120, 3135, 3375);
    auto* label1 = new QLabel(QStringLiteral("Available Items"), frame3);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->move(twipsToPixels(240), twipsToPixels(360));
    label1->adjustSize();
    avail_ = new QListWidget(frame3);
    avail_->setObjectName(QStringLiteral("LBoxAvail"));
    place(avail_, 120, 600, 2895, 1035);
    auto* label2 = new QLabel(QStringLiteral("Selected Items"), frame3);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->move(twipsToPixels(240), twipsToPixels(1920));
    label2->adjustSize();
    sel_ = new QListWidget(frame3);
    sel_->setObjectName(QStringLiteral("LBoxSel"));
    place(sel_, 120, 2160, 2895, 1035);

    advanced_ = plainButton(this, QStringLiteral("PButAdvanced"), QStringLiteral("&Advanced"));
    help_ = plainButton(this, QStringLiteral("PButHelp"), QStringLiteral("&Help"));
    cancel_ = plainButton(this, QStringLiteral("PButCancel"), QStringLiteral("&Cancel"));
    done_ = plainButton(this, QStringLiteral("PButDone"), QStringLiteral("&Done"));
    place(advanced_, 120, 3600, 1095, 375);
    place(help_, 1440, 3600, 1095, 375);
    place(cancel_, 2880, 3600, 1095, 375);
    place(done_, 4080, 3600, 1095, 375);

    // setTabOrder(a, b) makes b follow a, so chaining neighbouring pairs gives focus the sequence
    // written here.
    const QList<QWidget*> order{moveType_[0], moveType_[1], movementType_, base_[0], base_[1], level_[0],
                                level_[1], level_[2], advanced_, done_, avail_, sel_, tonnageCmp_[0],
                                tonnageCmp_[1], tonnageCmp_[2], speedCmp_[2], speedCmp_[1], speedCmp_[0],
                                speed_, tonnage_, cancel_, help_};
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(moveType_[0], &QRadioButton::clicked, this, &frmCriteria::RButMoveType_Click);
    connect(moveType_[1], &QRadioButton::clicked, this, &frmCriteria::RButMoveType_Click);
    // A user's choice in a list runs its step even when the entry does not
    // change; choices made by the code call the step themselves.
    connect(movementType_, &QComboBox::activated, this, &frmCriteria::cmboMovementType_Click);
    connect(tonnage_, &QComboBox::activated, this, &frmCriteria::cmboTonnage_Click);
    connect(speed_, &QComboBox::activated, this, &frmCriteria::cmboSpeed_Click);
    connect(avail_, &QListWidget::itemDoubleClicked, this, &frmCriteria::LBoxAvail_DblClick);
    connect(sel_, &QListWidget::itemDoubleClicked, this, &frmCriteria::LBoxSel_DblClick);
    connect(advanced_, &QPushButton::clicked, this, &frmCriteria::PButAdvanced_Click);
    connect(help_, &QPushButton::clicked, this, &frmCriteria::PButHelp_Click);
    connect(done_, &QPushButton::clicked, this, &frmCriteria::PButDone_Click);
    connect(cancel_, &QPushButton::clicked, this, &frmCriteria::PButCancel_Click);

    // Loading: narrow, at its designed place, "Vehicle" with "All Vehicles",
    // both lists at "Any".
    moveType_[0]->setChecked(true);
    // The window opens at its designed place; setOuterWidth then makes the narrow width the outer
    // width.
    setGeometry(twipsToPixels(1275), twipsToPixels(3255), twipsToPixels(kNarrowTwips), twipsToPixels(4080));
    setOuterWidth(kNarrowTwips);
    // This must come after Vehicle is checked, because kind() reads that button. The call fills
    // the types, which in turn fill the extra items and the tonnages.
    GetMovementTypes();
    // The speed entries are "Any" and then 1 to 20, so an entry's index is its speed. criterion()
    // takes the index directly, with 0 meaning any.
    speed_->addItem(QStringLiteral("Any"));
    for (int i = 1; i <= 20; ++i)
        speed_->addItem(QString::number(i));
    speed_->setCurrentIndex(0);
    cmboSpeed_Click();
    wCancel = kFalse;
    registerWindow(this);
}

void frmCriteria::showModal() { exec(); }

int16_t frmCriteria::kind() const { return moveType_[0]->isChecked() ? kKindVehicle : kKindFighter; }

SearchCritRec frmCriteria::criterion() const
{
    SearchCritRec c;
    const auto cmp = [](const std::array<QRadioButton*, 3>& b) -> int16_t {
        return b[0]->isChecked() ? kLessThan : b[1]->isChecked() ? kEqualTo : kGreaterThan;
    };
    // The tonnage entries are "Any", 5, 10, and so on, so the index times 5 is the tonnage: index
    // 3 gives 15, and index 0 gives 0, shown as any.
    c.Tonnage = static_cast<int16_t>(tonnage_->currentIndex() * 5);
    c.TonnageCmp = cmp(tonnageCmp_);
    c.Speed = static_cast<int16_t>(speed_->currentIndex());
    c.SpeedCmp = cmp(speedCmp_);
    c.Kind = kind();
    // The first type entry becomes -1, which zFillCritList shows as every unit of the kind; entry
    // k becomes type k-1.
    c.UnitType = static_cast<int16_t>(movementType_->currentIndex() - 1);
    for (size_t i = 0; i < 2; ++i)
        c.TechBase[i] = flag(base_[i]->isChecked());
    for (size_t i = 0; i < 3; ++i)
        c.TechLevel[i] = flag(level_[i]->isChecked());
    // ExtraItems always holds at least one text. With nothing selected that text stays empty;
    // otherwise the first selected item replaces it and the others follow.
    c.ExtraItems = QStringList{QString()};
    for (int i = 0; i < sel_->count(); ++i) {
        if (c.ExtraItems.first().isEmpty())
            c.ExtraItems.first() = sel_->item(i)->text();
        else
            c.ExtraItems << sel_->item(i)->text();
    }
    return c;
}

void frmCriteria::GetMovementTypes()
{
    movementType_->clear();
    movementType_->addItems(unitTypeEntries(kind()));
    // Setting the index does not emit activated, so the next step of the cascade is called here.
    movementType_->setCurrentIndex(0);
    cmboMovementType_Click();
}

void frmCriteria::GetExtraItems()
{
    avail_->clear();
    sel_->clear();
    // Both lists are emptied first, so items selected for the former kind or type are dropped.
    avail_->addItems(offeredItems(kind(), movementType_->currentIndex()));
}

void frmCriteria::GetTonnages()
{
    tonnage_->clear();
    tonnage_->addItem(QStringLiteral("Any"));
    // The entries run in steps of 5 up to top: a top of 23 lists 5 to 20, and a top under 5 leaves
    // only "Any".
    const int16_t top = tonnageMaximum(kind(), movementType_->currentIndex());
    for (int t = 5; t <= top; t += 5)
        tonnage_->addItem(QString::number(t));
    tonnage_->setCurrentIndex(0);
    cmboTonnage_Click();
}

void frmCriteria::RButMoveType_Click() { GetMovementTypes(); }

void frmCriteria::cmboMovementType_Click()
{
    // A type for which forcesClan holds sets the base to Clan alone and locks both boxes. Any
    // other type unlocks them and keeps their checks.
    if (forcesClan(kind(), movementType_->currentIndex())) {
        base_[0]->setChecked(false);
        base_[1]->setChecked(true);
        base_[0]->setEnabled(false);
        base_[1]->setEnabled(false);
    } else {
        base_[0]->setEnabled(true);
        base_[1]->setEnabled(true);
    }
    GetExtraItems();
    GetTonnages();
}

void frmCriteria::cmboTonnage_Click()
{
    // The comparisons are disabled while "Any" (index 0) is chosen; the checked one stays checked.
    for (QRadioButton* b : tonnageCmp_)
        b->setEnabled(tonnage_->currentIndex() != 0);
}

void frmCriteria::cmboSpeed_Click()
{
    for (QRadioButton* b : speedCmp_)
        b->setEnabled(speed_->currentIndex() != 0);
}

void frmCriteria::LBoxAvail_DblClick()
{
    QListWidgetItem* item = avail_->currentItem();
    // A double-click acts only on a current item that is selected. The item is moved, not copied,
    // so each item is in one list at a time.
    if (!item || !item->isSelected())
        return;
    sel_->addItem(avail_->takeItem(avail_->row(item)));
}

void frmCriteria::LBoxSel_DblClick()
{
    QListWidgetItem* item = sel_->currentItem();
    if (!item || !item->isSelected())
        return;
    avail_->addItem(sel_->takeItem(sel_->row(item)));
}

void frmCriteria::ResetControls()
{
    avail_->clear();
    sel_->clear();
    moveType_[0]->setChecked(true);
    base_[0]->setChecked(true);
    base_[1]->setChecked(false);
    level_[0]->setChecked(true);
    level_[1]->setChecked(false);
    level_[2]->setChecked(false);
}

void frmCriteria::setOuterWidth(int twips)
{
    outerWidthTwips_ = twips;
    // The outer width less what the frame takes (nothing before the first
    // showing).
    const int frame = frameGeometry().width() - width();
    // The width is at least one pixel, so a frame wider than the target still leaves a valid size.
    resize(std::max(1, twipsToPixels(twips) - frame), height());
}

void frmCriteria::PButAdvanced_Click()
{
    // Each click switches between the narrow and the wide width.
    setOuterWidth(outerWidthTwips_ == kNarrowTwips ? kWideTwips : kNarrowTwips);
    // A window whose right edge would pass the screen moves left until its right edge meets the
    // screen's. A left of 4000 twips at 8800 wide on a 12000-twip screen moves to 3200.
    const int left = pixelsToTwips(frameGeometry().x());
    if (left + outerWidthTwips_ > screenWidthTwips())
        move(twipsToPixels(screenWidthTwips() - outerWidthTwips_), frameGeometry().y());
    // Done keeps a 240-twip margin to the right edge, and Cancel sits 120 twips to its left.
    // Narrow gives Done at 4125 and Cancel at 2910; wide gives 7465 and 6250.
    const int doneLeft = outerWidthTwips_ - 1095 - 240;
    place(done_, doneLeft, 3600, 1095, 375);
    place(cancel_, doneLeft - 1095 - 120, 3600, 1095, 375);
}

void frmCriteria::PButHelp_Click()
{
    prompt().message(UserPrompt::Icon::Information, QStringLiteral("How does this work?"), criteriaHelpText());
}

void frmCriteria::PButDone_Click()
{
    // The dialog stays open after either message, so an accepted criterion always has at least one
    // base and one level.
    if (!base_[0]->isChecked() && !base_[1]->isChecked()) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("No Tech Base Chosen"),
                         QStringLiteral("You have not chosen a technology base to search."));
        return;
    }
    if (!level_[0]->isChecked() && !level_[1]->isChecked() && !level_[2]->isChecked()) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("No Tech Level Chosen"),
                         QStringLiteral("You have not chosen a technology level to search."));
        return;
    }
    // wCancel is set before the dialog closes, so the caller of exec reads the outcome.
    wCancel = kFalse;
    QDialog::done(Accepted);
}

void frmCriteria::PButCancel_Click()
{
    wCancel = kTrue;
    QDialog::done(Rejected);
}

void frmCriteria::keyPressEvent(QKeyEvent* event)
{
    // When ignoreEnterAndEscape answers true, QDialog never sees the key. QDialog's own handling
    // would otherwise accept the dialog on Enter and reject it on Escape.
    if (!ignoreEnterAndEscape(event))
        QDialog::keyPressEvent(event);
}

void frmCriteria::closeEvent(QCloseEvent* event)
{
    // The dialog offers no close box; a close by the system counts as
    // Cancel.
    wCancel = kTrue;
    QDialog::closeEvent(event);
}

} // namespace korvath::search
