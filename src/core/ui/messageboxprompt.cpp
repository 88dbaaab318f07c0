#include "messageboxprompt.h"

#include "widgetutil.h"
#include "workrefusal.h"

#include "core/work.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWindow>

#include <optional>

namespace korvath {
namespace {

QMessageBox::Icon boxIcon(UserPrompt::Icon icon)
{
    switch (icon) {
    case UserPrompt::Icon::Information: return QMessageBox::Information;
    case UserPrompt::Icon::Question: return QMessageBox::Question;
    case UserPrompt::Icon::Warning: return QMessageBox::Warning;
    case UserPrompt::Icon::Critical: return QMessageBox::Critical;
    case UserPrompt::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(UserPrompt::Buttons buttons)
{
    switch (buttons) {
    case UserPrompt::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case UserPrompt::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case UserPrompt::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case UserPrompt::Buttons::Ok: break;
    }
    return QMessageBox::Ok;
}

QPointer<QWidget> gHome;
QPointer<QWidget> gCommandWindow;

QWidget* shown(QWidget* w) { return w && w->isVisible() ? w : nullptr; }

bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Lets a question's window take a key only when it is pressed anew once the
// question has been on the screen for kQuestionReadingMs: from the moment the
// window system shows it (it may give it the keyboard a few ms after the key
// that asked it, while the user is still typing). A key pressed earlier is
// dropped with a beep. A key held down answers nothing either: the window
// system's auto-repeat of it is dropped, whenever it comes, so that a key
// that was down when the question came (Return that chose a row in a list,
// "n" typed on after Alt+C), held past the reading time, does not answer
// it. Its release passes: nothing in the box acts on the release of a key
// whose press it did not take (a button clicks as Space is released only
// where it took Space's press). Escape follows the same rule: it would
// answer Cancel. A modifier alone passes; it answers nothing.
class KeysBeforeReading final : public QObject {
public:
    explicit KeysBeforeReading(QWidget& box) : box_(box) { qApp->installEventFilter(this); }
    ~KeysBeforeReading() override { qApp->removeEventFilter(this); }
    KeysBeforeReading(const KeysBeforeReading&) = delete;
    KeysBeforeReading& operator=(const KeysBeforeReading&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (receiver == &box_)
                shown_.start();
            return false;
        case QEvent::Expose:
            // On the screen: the time to read it starts now.
            if (!exposed_ && box_.windowHandle() && receiver == box_.windowHandle() && box_.windowHandle()->isExposed()) {
                exposed_ = true;
                shown_.start();
            }
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            break;
        default:
            return false;
        }
        const bool toBox = receiver->isWidgetType() ? static_cast<QWidget*>(receiver)->window() == &box_
                                                     : receiver == box_.windowHandle();
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!toBox || isModifier(key->key()))
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            if (pressedAnew(*key))
                return false;
            // Not a shortcut either (a button's letter with Alt): the key
            // comes as a key press, dropped below.
            event->accept();
            return true;
        case QEvent::KeyPress:
            if (pressedAnew(*key))
                return false;
            // One beep for a key pressed too early, none for each repeat.
            if (!repeated(*key))
                prompt().beep();
            return true;
        default:
            // A release: its time tells the window system's repeat where
            // the press that comes with it is not marked as one.
            released_[key->key()] = key->timestamp();
            return false;
        }
    }

private:
    // The window system's repeat of a held key: flagged as one, or, where the
    // flag was missed, a press at the very time of the same key's release
    // (a repeat comes as the two, sent together).
    bool repeated(const QKeyEvent& key) const
    {
        if (key.isAutoRepeat())
            return true;
        const auto released = released_.constFind(key.key());
        return key.timestamp() != 0 && released != released_.cend() && *released == key.timestamp();
    }

    bool pressedAnew(const QKeyEvent& key) const
    {
        return shown_.isValid() && shown_.elapsed() >= kQuestionReadingMs && !repeated(key);
    }

    QWidget& box_;
    QElapsedTimer shown_;
    bool exposed_ = false;
    // When each key was last released.
    QHash<int, quint64> released_;
};

} // namespace

QWidget* zMessageOwner()
{
    for (QWidget* candidate : {QApplication::activeModalWidget(), gCommandWindow.data(), QApplication::activeWindow(),
                               gHome.data()})
        if (QWidget* w = shown(candidate))
            return w->window();
    return nullptr;
}

QWidget* zCommandWindow()
{
    for (QWidget* candidate : {gCommandWindow.data(), gHome.data()})
        if (QWidget* w = shown(candidate))
            return w->window();
    return nullptr;
}

void setMessageHome(QWidget* window) { gHome = window; }

QWidget* zMessageHome() { return gHome.data(); }

CommandWindowScope::CommandWindowScope(QWidget* window) : previous_(gCommandWindow)
{
    if (window)
        gCommandWindow = window;
}

CommandWindowScope::~CommandWindowScope() { gCommandWindow = previous_; }

UserPrompt::Answer zAskAbout(QWidget* window, UserPrompt::Icon icon, const QString& title, const QString& text,
                             UserPrompt::Buttons buttons)
{
    // The user sees which window the question is about.
    zFocusWindow(window);
    CommandWindowScope over(window);
    return prompt().message(icon, title, text, buttons);
}

UserPrompt::Answer zAskSave(QWidget* editor, const QString& text)
{
    const WorkAtStake stake;
    return zAskAbout(editor, UserPrompt::Icon::Question, QStringLiteral("Save?"), text,
                     UserPrompt::Buttons::YesNoCancel);
}

UserPrompt::Answer MessageBoxPrompt::message(Icon icon, const QString& title, const QString& text, Buttons buttons)
{
    // Over the window the message belongs to; the focus goes back to it
    // afterwards.
    QWidget* owner = zMessageOwner();
    if (zEventsRunBeneathWork()) {
        // A command of another window, run through the events that long
        // work lets through: no window of it may wait over the work. A
        // message that asks nothing shows without waiting; a question is
        // refused, naming the work, and answered with what leaves
        // everything as it is.
        if (buttons == Buttons::Ok) {
            auto* box = new QMessageBox(boxIcon(icon), title, text, QMessageBox::Ok, owner);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setTextFormat(Qt::PlainText);
            box->setWindowModality(Qt::NonModal);
            box->show();
            return Answer::Ok;
        }
        zRefuseWhileWorkRuns();
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
    QMessageBox box(boxIcon(icon), title, text, boxButtons(buttons), owner);
    box.setTextFormat(Qt::PlainText);
    // The first button is the default, as in every question of the program.
    box.setDefaultButton(buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? QMessageBox::Yes
                                                                                      : QMessageBox::Ok);
    std::optional<KeysBeforeReading> reading;
    if (zWorkAtStake())
        reading.emplace(box);
    const int answer = zExecOver(box, owner);
    switch (answer) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

void MessageBoxPrompt::beep() { QApplication::beep(); }

} // namespace korvath
