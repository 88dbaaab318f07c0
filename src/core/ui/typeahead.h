#pragma once
// Keys typed while a window is being made. A user who chose Create in a
// dialog starts typing at once; the window system hands the keys to the
// dialog (still focused until its window has left the screen) or to the
// window it gives the focus to next, for as long as the new window is being
// built and until the window manager has activated it, however long that
// takes. A TypeAhead takes those keys from whatever window they are
// addressed to and hands them, in the order typed, to the new window once
// the window is active: each key then reaches the control that has the
// focus at that moment, as if the user had typed it into the active window
// (a Tab moves on into the next box and selects its text, the box left
// hears that it lost the focus). No key typed meanwhile reaches another
// window, and none is handed to the new window while it is not active:
// active as the window system shows it, once it has given the window the
// keyboard (a window manager may grant the window's request for it late, or
// never; followWindowSystemFocus() in windowsystemfocus.h).
//
// Keys that never reach the new window are dropped with one beep: when the
// window closes or goes before it was active, when the user clicks into
// another window or another window of the program than the one left and its
// owner becomes active, or when a modal window (a message) takes the focus. A
// click into the new window makes it active (at least within the program,
// where the window manager does not follow) and hands the keys on.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QWindow;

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

    // Hands the keys held so far to window once it is active, and the keys
    // still on their way to other windows after them, until the window takes
    // keys itself or the user clicks or moves to another window. Until the
    // window is active every key is held, however long that takes. Ownership
    // passes to the running hand-on, which ends by itself.
    static void handTo(std::unique_ptr<TypeAhead> keys, QWidget* window);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool addressedToTarget(QObject* receiver) const;
    bool inTarget(const QWidget* widget) const;
    bool targetActive() const;
    bool passedThrough(const QWindow* window) const;
    void relay(const QKeyEvent& key);
    void relayHeld();
    void focusWindowChanged();
    void activateTarget();
    void dropHeld();
    void finish();

    std::vector<std::unique_ptr<QKeyEvent>> held_;
    std::unique_ptr<QWidget> leaving_;
    QPointer<QWidget> target_;
    bool targetWasActive_ = false;
    bool relaying_ = false;
    bool finished_ = false;
};

// A number box, the number its unit holds for it, and what leaving the box
// does: take its text into the unit (corrected, with a beep, where the
// text is not a number the unit may hold).
struct NumberBoxEntry {
    QLineEdit* box;
    std::function<int()> held;
    std::function<void()> leave;
};

// Takes the text of every number box that shows another number than its
// unit holds, one after the other, as leaving the box would. Text typed into
// a box is taken only when the box loses the focus, and a box can keep the
// focus through a save (Save by its letter) or lose it unheard (moved on by
// a Tab while its window was not active): a save runs this first, so that
// what it stores is what the boxes show. Boxes that cannot be typed into
// (disabled, read-only or hidden) are left as they are.
void takeTypedNumbers(const std::vector<NumberBoxEntry>& boxes);

// After a Tab or Backtab moved the focus in window (its focusNextPrevChild):
// the text box it moved into shows its text selected, so that what is typed
// next replaces it, as a box entered by Tab does in an active window. In a
// window that is not active the box hears nothing of the move and would
// keep its caret where it was ("3" typed after the Tab into a box showing
// "5" made 53).
void selectBoxEnteredByTab(QWidget* window);

// Makes every button of window (push buttons and check boxes) act the moment
// its letter is typed with Alt, as a click does. The toolkit shows the
// button pressed for a moment first and acts afterwards, and what the user
// types meanwhile would land in the control that has the focus before the
// button acted (Alt+C for Close, then "xy": "xy" in the name, then the
// question). Buttons made after the call are not covered.
void buttonsActOnTheirLetterAtOnce(QWidget* window);

} // namespace korvath
