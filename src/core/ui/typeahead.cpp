#include "core/ui/typeahead.h"

#include "core/prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcutEvent>
#include <QWindow>

#include <algorithm>

namespace korvath {

TypeAhead::TypeAhead() { qApp->installEventFilter(this); }

TypeAhead::~TypeAhead()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TypeAhead::keep(std::unique_ptr<QWidget> leaving) { leaving_ = std::move(leaving); }

void TypeAhead::handTo(std::unique_ptr<TypeAhead> keys, QWidget* window)
{
    if (!keys || !window)
        return;
    TypeAhead* self = keys.release();
    self->target_ = window;
    // Nothing is handed to a window that goes.
    connect(window, &QObject::destroyed, self, &TypeAhead::finish);
    connect(qApp, &QGuiApplication::focusWindowChanged, self, &TypeAhead::focusWindowChanged);
    // The keys held so far go on at once where the window is active
    // already, else as soon as it is: there is no time limit, as a window
    // manager may take any time to activate the window, and a key handed to
    // a window that is not active lands in the wrong box (a Tab there moves
    // on without selecting the next box's text).
    self->focusWindowChanged();
}

bool TypeAhead::targetActive() const
{
    // Active as the window system shows it: the toolkit names a window active
    // once the window system has given it the keyboard, not once it asked for
    // it (followWindowSystemFocus(), in force from the program's start).
    return target_ && target_->isVisible() && QApplication::activeWindow() == target_;
}

bool TypeAhead::inTarget(const QWidget* widget) const
{
    // A control of the window, or a popup of one of them (a list's drop-down).
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == target_)
            return true;
    return false;
}

bool TypeAhead::addressedToTarget(QObject* receiver) const
{
    if (!target_)
        return false;
    if (receiver->isWidgetType())
        return static_cast<QWidget*>(receiver)->window() == target_;
    return receiver == target_->windowHandle();
}

void TypeAhead::relay(const QKeyEvent& key)
{
    // Through the window, as the window system would deliver it: the
    // window passes it to its focused control.
    QObject* to = target_->windowHandle() ? static_cast<QObject*>(target_->windowHandle()) : target_.data();
    std::unique_ptr<QEvent> copy(key.clone());
    relaying_ = true;
    QCoreApplication::sendEvent(to, copy.get());
    relaying_ = false;
    // A key that opened a modal window (Alt+C and its question) ran an event
    // loop in which the hand-on may have ended: it goes only once the key
    // is through.
    if (finished_)
        deleteLater();
}

void TypeAhead::relayHeld()
{
    // A key relayed may run code that ends the hand-on (a Return that closes
    // the window, Alt and a button's letter that opens a message): take the
    // keys out first, and stop as soon as the window is no longer active.
    std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(held_);
    held_.clear();
    size_t next = 0;
    while (next < keys.size() && !finished_ && targetActive())
        relay(*keys[next++]);
    // What the window could not take any more waits, or is dropped below.
    held_.insert(held_.begin(), std::make_move_iterator(keys.begin() + static_cast<std::ptrdiff_t>(next)),
                 std::make_move_iterator(keys.end()));
    if (finished_)
        dropHeld();
}

void TypeAhead::focusWindowChanged()
{
    if (!target_ || finished_)
        return;
    if (targetActive()) {
        // The window system has told the window that it is active: a Tab now
        // gives the next box the focus as it does for a key typed there.
        targetWasActive_ = true;
        relayHeld();
        return;
    }
    // Once the window was active, the user moving on to another one ends
    // the hand-on. Before, the focus passing through the window left and its
    // owner (the main window) is the window manager's doing, and none at all
    // (another program's, or none while windows come and go) says nothing;
    // any other window of the program was chosen by the user. A modal
    // window (a message) must be answered first: the keys are not held from
    // it.
    QWindow* now = QGuiApplication::focusWindow();
    QWindow* modal = QGuiApplication::modalWindow();
    if (targetWasActive_ || (modal && modal != target_->windowHandle()) || (now && !passedThrough(now)))
        finish();
}

bool TypeAhead::passedThrough(const QWindow* window) const
{
    if (!leaving_)
        return false;
    if (window == leaving_->windowHandle())
        return true;
    const QWidget* owner = leaving_->parentWidget() ? leaving_->parentWidget()->window() : nullptr;
    return owner && window == owner->windowHandle();
}

void TypeAhead::activateTarget()
{
    if (!target_ || targetActive())
        return;
    // Asked of the window system, so that the keyboard follows where the
    // window manager grants it; where it does not answer (stopped, or
    // refusing), the program itself treats the window the user chose as the
    // active one.
    target_->activateWindow();
    if (QApplication::activeWindow() != target_)
        QApplication::setActiveWindow(target_);
    focusWindowChanged();
}

bool TypeAhead::eventFilter(QObject* receiver, QEvent* event)
{
    if (finished_ || relaying_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The user points somewhere: into the new window, which is then
        // active and takes the keys typed before the click, or elsewhere,
        // where what is typed from now on is meant to go.
        if (target_ && receiver->isWidgetType()) {
            if (inTarget(static_cast<QWidget*>(receiver)))
                activateTarget();
            else
                finish();
        }
        return false;
    case QEvent::Close:
        // The window closing (or asking whether it may) ends the hand-on:
        // its question takes keys as usual.
        if (receiver == target_)
            finish();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        break;
    default:
        return false;
    }
    // Keys go on in the order typed: while any wait for the window to be
    // active, every later key waits behind them.
    const bool passOn = targetActive() && held_.empty();
    if (passOn && addressedToTarget(receiver)) {
        // The window takes keys itself now; everything typed before has
        // reached it already, in order.
        if (event->type() != QEvent::ShortcutOverride)
            finish();
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // A key on its way to the new window is no shortcut of the window
        // it happens to be addressed to: it comes as a key press, taken
        // below.
        event->accept();
        return true;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (passOn)
        relay(key);
    else
        held_.emplace_back(key.clone());
    return true;
}

void TypeAhead::dropHeld()
{
    // Keys that never reached the window are not handed to another one: they
    // are dropped, and the user hears it once.
    const bool lost = std::any_of(held_.begin(), held_.end(),
                                  [](const auto& key) { return key->type() == QEvent::KeyPress; });
    held_.clear();
    if (lost)
        prompt().beep();
}

void TypeAhead::finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (qApp)
        qApp->removeEventFilter(this);
    dropHeld();
    if (leaving_)
        leaving_.release()->deleteLater();
    // Only a running hand-on finishes, and it owns itself; while it relays a
    // key, it goes once the key is through (relay()).
    if (!relaying_)
        deleteLater();
}

namespace {

// Clicks a button at once when its own, unambiguous letter is typed. An
// ambiguous letter (two buttons share it) keeps the toolkit's way: it moves
// the focus between them.
class ActAtOnce final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void buttonsActOnTheirLetterAtOnce(QWidget* window)
{
    auto* filter = new ActAtOnce(window);
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        button->installEventFilter(filter);
}

void selectBoxEnteredByTab(QWidget* window)
{
    auto* box = qobject_cast<QLineEdit*>(window->focusWidget());
    if (box && !box->hasSelectedText() && box->inputMask().isEmpty())
        box->selectAll();
}

void takeTypedNumbers(const std::vector<NumberBoxEntry>& boxes)
{
    for (const NumberBoxEntry& entry : boxes) {
        QLineEdit* box = entry.box;
        if (box && box->isEnabled() && !box->isReadOnly() && !box->isHidden() && box->text() != QString::number(entry.held()))
            entry.leave();
    }
}

} // namespace korvath
