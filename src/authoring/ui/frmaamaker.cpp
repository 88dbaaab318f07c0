/*
 * Lays out the armor array creator's controls at fixed twip positions and wires its two buttons.
 * GO! copies the six entry texts and the walking order into GridEntries unparsed, and
 * gridPointList decides what to accept; a refusal shows as a warning and leaves the output as it
 * was. Make Mid replaces the output with the list from makeMidPointList. The event filter makes
 * the entry boxes select their text on focus, and Escape is swallowed so only the close box ends
 * the modal loop.
 */
#include "frmaamaker.h"

#include "authoring/pointlists.h"

#include "core/prompt.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"
#include "core/version.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace korvath {
namespace {

// The output line holds the longest list the creator makes: the most points
// a list may have, each at most two 22-character numbers, two quotes and
// two commas.
constexpr int kOutputCapacity = authoring::kMaxListPoints * 48;

// Names a child widget and sets its geometry from twips, returning it with its own type so the
// caller keeps a typed pointer.
template <class W>
W* place(W* w, const char* name, int left, int top, int width, int height)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(twipsRect(left, top, width, height));
    return w;
}

} // namespace

frmAAMaker::frmAAMaker(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAAMaker"));
    setWindowTitle(QStringLiteral("Armor Array Creator"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(designFont());
    setFixedSize(twipsToPixels(3300), twipsToPixels(4260));

    const char* captions[] = {"Beginning X:", "Beginning Y:", "X Offset:", "Y Offset:", "X Length:", "Y Length:"};
    // Each caption sits on the row of its box; the boxes are placed 30 twips higher, so TX stands
    // at top 90 beside its caption at 120.
    const int captionTop[] = {120, 480, 1200, 1560, 2040, 2400};
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(QString::fromLatin1(captions[i]), this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        l->setGeometry(twipsRect(120, captionTop[i], 1000, 255));
    }
    auto box = [this](const char* name, const char* text, int left, int top, int width) {
        auto* t = place(new QLineEdit(QString::fromLatin1(text), this), name, left, top - 30, width, 315);
        return t;
    };
    TX = box("TX", "", 1200, 120, 1215);
    TY = box("TY", "", 1200, 480, 1215);
    TXOffset = box("TXOffset", "7", 960, 1200, 735);
    TYOffset = box("TYOffset", "7", 960, 1560, 735);
    TXLen = box("TXLen", "1", 960, 2040, 735);
    TYLen = box("TYLen", "1", 960, 2400, 735);
    RButAlter0 = place(new QRadioButton(QStringLiteral("Walk X"), this), "RButAlter0", 1920, 2040, 1215, 255);
    RButAlter1 = place(new QRadioButton(QStringLiteral("Walk Y"), this), "RButAlter1", 1920, 2400, 1215, 255);
    RButAlter0->setChecked(true);
    PButGo = place(new QPushButton(QStringLiteral("GO!"), this), "PButGo", 120, 2880, 3135, 375);
    TData = box("TData", "", 120, 3390, 3135);
    // Text set beyond this length would be cut by the line edit, so the cap is kMaxListPoints
    // times 48 characters.
    TData->setMaxLength(kOutputCapacity);
    PButMakeMid = place(new QPushButton(QStringLiteral("Make Mid"), this), "PButMakeMid", 120, 3840, 3135, 375);
    // With neither button an auto-default, Enter in a box presses neither GO! nor Make Mid.
    for (QPushButton* b : {PButGo, PButMakeMid})
        b->setAutoDefault(false);

    // Tab cycles through the beginnings, the lengths and "GO!"; the offsets,
    // the walking order, the output and "Make Mid" take the mouse only.
    for (QWidget* w : std::initializer_list<QWidget*>{TXOffset, TYOffset, RButAlter0, RButAlter1, TData, PButMakeMid})
        w->setFocusPolicy(Qt::ClickFocus);
    // Only the five Tab-focusable controls are chained: TX, TY, the two lengths, then GO!.
    setTabOrder(TX, TY);
    setTabOrder(TY, TXLen);
    setTabOrder(TXLen, TYLen);
    setTabOrder(TYLen, PButGo);
    // Entering these boxes selects their whole text, so typing replaces it.
    for (QLineEdit* t : {TX, TY, TXLen, TYLen, TData})
        t->installEventFilter(this);

    connect(PButGo, &QPushButton::clicked, this, [this] { PButGo_Click(); });
    connect(PButMakeMid, &QPushButton::clicked, this, [this] { PButMakeMid_Click(); });

    // Registered so that loadedWindows() lists it like the other forms.
    registerWindow(this);
    zCenterForm(this);
    TX->setFocus();
}

void frmAAMaker::showModal(QWidget* parent)
{
    // WA_DeleteOnClose makes the dialog delete itself when exec ends, so w must not be used after
    // exec returns.
    auto* w = new frmAAMaker(parent);
    w->exec();
}

bool frmAAMaker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            // After the mouse press that gave the focus has placed the caret.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        }
    }
    // Every event still passes to the base filter; the box only gains its delayed select-all.
    return QDialog::eventFilter(watched, event);
}

void frmAAMaker::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Ignoring the key instead of passing it to QDialog keeps reject() from running, which
        // would close the window.
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmAAMaker::PButGo_Click()
{
    authoring::GridEntries e;
    e.beginX = TX->text();
    e.beginY = TY->text();
    e.xOffset = TXOffset->text();
    e.yOffset = TYOffset->text();
    e.xLength = TXLen->text();
    e.yLength = TYLen->text();
    // Walk X is simply the unchecked state of this flag, the radio pair keeping one of the two
    // checked.
    e.walkY = RButAlter1->isChecked();
    // The texts go as typed; parsing and range checks happen in gridPointList, whose refusal text
    // is shown as it comes.
    const authoring::GridOutcome out = authoring::gridPointList(e);
    if (!out.ok) {
        prompt().message(UserPrompt::Icon::Warning, appTitle(), out.refusal, UserPrompt::Buttons::Ok);
        return;
    }
    TData->setText(out.list);
}

void frmAAMaker::PButMakeMid_Click() { TData->setText(authoring::makeMidPointList()); }

} // namespace korvath
