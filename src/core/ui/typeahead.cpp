#include "core/ui/typeahead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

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
    connect(window, &QObject::destroyed, self, [self] {
        self->held_.clear();
        self->finish();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, self, &TypeAhead::focusWindowChanged);
    QTimer::singleShot(kHandOnMs, self, &TypeAhead::finish);
    // The keys held so far go on at once where the window has the focus
    // already, else as soon as it has.
    self->focusWindowChanged();
}

bool TypeAhead::targetHasFocus() const
{
    return target_ && QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == target_->windowHandle();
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
    if (!target_ || !target_->isVisible())
        return;
    // Through the window, as the window system would deliver it: the
    // window passes it to its focused control.
    QObject* to = target_->windowHandle() ? static_cast<QObject*>(target_->windowHandle()) : target_.data();
    std::unique_ptr<QEvent> copy(key.clone());
    relaying_ = true;
    QCoreApplication::sendEvent(to, copy.get());
    relaying_ = false;
}

void TypeAhead::relayHeld()
{
    // A key relayed may run code that ends the hand-on (a Return that closes
    // the window): take the keys out first.
    const std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(held_);
    held_.clear();
    for (const auto& key : keys)
        relay(*key);
}

void TypeAhead::focusWindowChanged()
{
    if (!target_)
        return;
    // Once the window had the focus, the user moving on to another one
    // ends the hand-on; before, the focus passing through the main window
    // is the window manager's doing.
    if (targetHasFocus()) {
        targetWasActive_ = true;
        // The window system has told the window that it is active: a Tab now
        // gives the next box the focus as it does for a key typed there.
        relayHeld();
    } else if (targetWasActive_) {
        finish();
    }
}

bool TypeAhead::eventFilter(QObject* receiver, QEvent* event)
{
    if (finished_ || relaying_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The user points somewhere: what is typed from now on is meant
        // for where the user points.
        if (target_)
            finish();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        break;
    default:
        return false;
    }
    // Keys go on in the order typed: while any wait for the window to have
    // the focus, every later key waits behind them.
    const bool passOn = targetHasFocus() && held_.empty();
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

void TypeAhead::finish()
{
    if (finished_)
        return;
    finished_ = true;
    qApp->removeEventFilter(this);
    // What still waits goes to the window as it stands: no key typed for it
    // is lost.
    relayHeld();
    if (leaving_)
        leaving_.release()->deleteLater();
    // Only a running hand-on finishes, and it owns itself.
    deleteLater();
}

} // namespace korvath
