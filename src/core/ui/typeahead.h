#pragma once
// Keys typed while a window is being made. A user who chose Create in a
// dialog starts typing at once; the window system hands the keys to the
// dialog (still focused until its window has left the screen) or to the
// window it gives the focus to next, for as long as the new window is being
// built and until the window manager has activated it. A TypeAhead takes
// those keys from whatever window they are addressed to and hands them, in
// the order typed, to the new window once the window has the focus: each key
// then reaches the control that has the focus at that moment, as if the user
// had typed it into the active window (a Tab moves on into the next box and
// selects its text, the box left hears that it lost the focus).
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QKeyEvent;

namespace korvath {

class TypeAhead final : public QObject {
    Q_OBJECT
public:
    // Holds every key typed from now on, whatever window it is addressed
    // to. Dropping the TypeAhead before handTo() drops the keys.
    TypeAhead();
    ~TypeAhead() override;

    // Keeps the window being left (hidden) until the keys are handed on:
    // the keys typed before the window manager moved the focus away from it
    // still arrive addressed to it, and a window that no longer exists
    // would lose them.
    void keep(std::unique_ptr<QWidget> leaving);

    // Hands the keys held so far to window, and the keys still on their way
    // to other windows after them, until the window takes keys itself, the
    // user clicks or moves to another window, or the window goes. Keys wait
    // until the window has the focus; a click, the window going or the time
    // running out hands on what waits to the window as it stands. Ownership
    // passes to the running hand-on, which ends by itself.
    static void handTo(std::unique_ptr<TypeAhead> keys, QWidget* window);

    // How long keys addressed elsewhere are handed on at most after the
    // window was shown (and how long keys wait for it to have the focus).
    static constexpr int kHandOnMs = 2000;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool addressedToTarget(QObject* receiver) const;
    bool targetHasFocus() const;
    void relay(const QKeyEvent& key);
    void relayHeld();
    void focusWindowChanged();
    void finish();

    std::vector<std::unique_ptr<QKeyEvent>> held_;
    std::unique_ptr<QWidget> leaving_;
    QPointer<QWidget> target_;
    bool targetWasActive_ = false;
    bool relaying_ = false;
    bool finished_ = false;
};

} // namespace korvath
