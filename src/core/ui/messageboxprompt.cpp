#include "messageboxprompt.h"

#include "widgetutil.h"

#include <QApplication>
#include <QMessageBox>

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

} // namespace

QWidget* zMessageOwner()
{
    for (QWidget* candidate : {QApplication::activeModalWidget(), gCommandWindow.data(), QApplication::activeWindow(),
                               gHome.data()})
        if (QWidget* w = shown(candidate))
            return w->window();
    return nullptr;
}

void setMessageHome(QWidget* window) { gHome = window; }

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

UserPrompt::Answer MessageBoxPrompt::message(Icon icon, const QString& title, const QString& text, Buttons buttons)
{
    // Over the window the message belongs to; the focus goes back to it
    // afterwards.
    QWidget* owner = zMessageOwner();
    QMessageBox box(boxIcon(icon), title, text, boxButtons(buttons), owner);
    box.setTextFormat(Qt::PlainText);
    // The first button is the default, as in every question of the program.
    box.setDefaultButton(buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? QMessageBox::Yes
                                                                                      : QMessageBox::Ok);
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
