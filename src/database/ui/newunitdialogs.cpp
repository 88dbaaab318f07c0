#include "database/ui/newunitdialogs.h"

#include "core/numeric.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/ui/typeahead.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace korvath {
namespace {

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& place)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(place);
    return l;
}

// A drop-down list that takes no typed text.
QComboBox* dropDown(QWidget* parent, const QString& name, const QRect& place)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(false);
    c->setGeometry(place);
    return c;
}

// Selects entry index when the list has it; otherwise the selection stays.
void selectIfPresent(QComboBox* c, int index)
{
    if (index >= 0 && index < c->count())
        c->setCurrentIndex(index);
}

} // namespace

NewUnitDialog::NewUnitDialog(const QString& name, const QString& caption, const QString& typeLabel,
                             const Layout& layout, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    setFixedSize(twipsToPixels(3990), twipsToPixels(2370));

    label(this, QStringLiteral("Label1"), QStringLiteral("Technology Base:"), twipsRect(120, 120, 1455, 255));
    label(this, QStringLiteral("Label2"), QStringLiteral("Technology Level:"), twipsRect(120, 720, 1455, 255));
    label(this, QStringLiteral("Label3"), typeLabel, twipsRect(120, 1320, layout.labelWidth3, 255));
    base_ = dropDown(this, QStringLiteral("cmboBase"), twipsRect(layout.comboLeft, 120, layout.comboWidth, 315));
    level_ = dropDown(this, QStringLiteral("cmboLevel"), twipsRect(layout.comboLeft, 720, layout.comboWidth, 315));
    type_ = dropDown(this, QStringLiteral("cmboType"), twipsRect(layout.comboLeft, 1320, layout.comboWidth, 315));

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(twipsRect(120, 1800 - 15, 3720, 30));

    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("PButCancel"));
    cancel_->setGeometry(twipsRect(120, 1920, layout.buttonWidth, 375));
    create_ = new QPushButton(QStringLiteral("C&reate"), this);
    create_->setObjectName(QStringLiteral("PButCreate"));
    create_->setGeometry(twipsRect(layout.createLeft, 1920, layout.buttonWidth, 375));
    for (QPushButton* b : {cancel_, create_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(create_, &QPushButton::clicked, this, &NewUnitDialog::PButCreate_Click);
    // Create by its letter acts at once, as a click does: what the user types
    // right after it is meant for the new editor, and would otherwise go to
    // this dialog's lists while the button showed itself pressed.
    buttonsActOnTheirLetterAtOnce(this);
    connect(cancel_, &QPushButton::clicked, this, &NewUnitDialog::PButCancel_Click);
    fitLabels(layout.comboLeft);
    base_->addItems({QStringLiteral("Inner Sphere"), QStringLiteral("Clan")});
    connect(base_, &QComboBox::currentIndexChanged, this, [this] { cmboBase_Click(); });
    registerWindow(this);
}

void NewUnitDialog::fitLabels(int comboLeftTwips)
{
    // The labels keep their places; when the screen's font needs more room
    // than the design gave them, the lists, the buttons on the right and the
    // window move over by what is missing.
    int widest = 0;
    for (QLabel* l : findChildren<QLabel*>())
        widest = std::max(widest, l->x() + l->sizeHint().width());
    const int shift = widest + twipsToPixels(105) - twipsToPixels(comboLeftTwips);
    if (shift <= 0)
        return;
    for (QLabel* l : findChildren<QLabel*>())
        l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
    for (QWidget* w : std::initializer_list<QWidget*>{base_, level_, type_, create_})
        w->move(w->x() + shift, w->y());
    if (auto* line = findChild<QFrame*>(QStringLiteral("Line1")))
        line->resize(line->width() + shift, line->height());
    setFixedSize(width() + shift, height());
}

int16_t NewUnitDialog::techBase() const { return static_cast<int16_t>(base_->currentIndex()); }
int16_t NewUnitDialog::techLevel() const { return static_cast<int16_t>(level_->currentText().toInt()); }
int16_t NewUnitDialog::unitType() const { return static_cast<int16_t>(type_->currentIndex()); }

bool NewUnitDialog::showModal()
{
    // Over its window, which takes the focus straight from this dialog as it
    // goes: the keys typed right after Create then never fall into a moment
    // when no window of the program has the focus.
    zExecOver(*this, parentWidget());
    return wCancel == kFalse;
}

void NewUnitDialog::selectLevel(int16_t level)
{
    for (int i = 0; i < level_->count(); ++i) {
        if (level_->itemText(i).toInt() == level) {
            level_->setCurrentIndex(i);
            return;
        }
    }
}

void NewUnitDialog::closeEvent(QCloseEvent* event)
{
    // No close box: the window system's close request is refused.
    if (isVisible())
        event->ignore();
}

void NewUnitDialog::PButCreate_Click()
{
    if (!canCreate())
        return;
    wCancel = kFalse;
    QDialog::done(Accepted);
}

void NewUnitDialog::PButCancel_Click()
{
    wCancel = kTrue;
    QDialog::done(Rejected);
}

frmNVhl::frmNVhl(QWidget* parent)
    : NewUnitDialog(QStringLiteral("frmNVhl"), QStringLiteral("New Vehicle"), QStringLiteral("Vehicle Type:"),
                    Layout{1335, 1680, 2175, 1335, 2520}, parent)
{
    cmboBase_Click();
    type_->addItems({QStringLiteral("Tracked"), QStringLiteral("Wheeled"), QStringLiteral("Hover"),
                     QStringLiteral("V.T.O.L."), QStringLiteral("Hydrofoil"), QStringLiteral("Naval Ship"),
                     QStringLiteral("Submarine"), QStringLiteral("Super Heavy Tank")});
    type_->setCurrentIndex(0);
    zCenterOnOwner(this);
    // The user's defaults; a stored position the list does not have leaves
    // the first entry selected.
    selectIfPresent(base_, gDefVhlBase);
    selectIfPresent(type_, gDefVhlType);
    selectLevel(gDefVhlLevel);
    setTabOrder(base_, level_);
    setTabOrder(level_, type_);
    setTabOrder(type_, PButCancel());
    setTabOrder(PButCancel(), PButCreate());
}

void frmNVhl::cmboBase_Click()
{
    level_->clear();
    if (base_->currentIndex() == 0)
        level_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    else
        level_->addItems({QStringLiteral("2"), QStringLiteral("3")});
    level_->setCurrentIndex(0);
}

bool frmNVhl::canCreate()
{
    if (type_->currentText() == QLatin1String("Super Heavy Tank")) {
        QString refusal;
        if (level_->currentText() != QLatin1String("3"))
            refusal = QStringLiteral("You must set the tech level to 3 if you want to create a Super Heavy Tank.");
        else if (base_->currentText() == QLatin1String("Clan"))
            refusal = QStringLiteral("Clan Super Heavy Tanks are not allowed. This tank must be an Inner Sphere vehicle.");
        if (!refusal.isEmpty()) {
            prompt().message(UserPrompt::Icon::Information, QStringLiteral("Unable to create vehicle"), refusal);
            return false;
        }
    }
    return true;
}

frmNFtr::frmNFtr(QWidget* parent)
    : NewUnitDialog(QStringLiteral("frmNFtr"), QStringLiteral("New Fighter"), QStringLiteral("Fighter Type:"),
                    Layout{1575, 1800, 2055, 1455, 2400}, parent)
{
    cmboBase_Click();
    zCenterOnOwner(this);
    selectIfPresent(base_, gDefFtrBase);
    selectIfPresent(type_, gDefFtrType);
    selectLevel(gDefFtrLevel);
    setTabOrder(base_, level_);
    setTabOrder(level_, type_);
    setTabOrder(type_, PButCreate());
    setTabOrder(PButCreate(), PButCancel());
}

void frmNFtr::cmboBase_Click()
{
    level_->clear();
    type_->clear();
    const bool clan = base_->currentIndex() == 1;
    if (clan)
        level_->addItems({QStringLiteral("2"), QStringLiteral("3")});
    else
        level_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    level_->setCurrentIndex(0);
    type_->addItems({QStringLiteral("Conventional"), QStringLiteral("Aerospace")});
    if (clan)
        type_->addItem(QStringLiteral("Omni-Fighter"));
    type_->setCurrentIndex(0);
}

} // namespace korvath
