#include "workrefusal.h"

#include "core/work.h"
#include "messageboxprompt.h"
#include "progressdialog.h"
#include "widgetindicators.h"
#include "widgetutil.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace korvath {
namespace {

// How often the refusal looks whether the work it names still runs.
constexpr int kWorkEndedCheckMs = 100;

QPointer<QMessageBox> gRefusal;
QPointer<QTimer> gWorkEnded; // looks, while the refusal is up, whether the work has ended

// The work's progress window, where it is on the screen: the Cancel the
// refusal may send the user to.
frmProg* shownProgress()
{
    frmProg* progress = widgetIndicators().progressDialog();
    return progress && progress->isVisible() ? progress : nullptr;
}

// The refusal's words for the work that runs, true to the windows on the
// screen now.
QString refusalText(const RunningWork& work) { return workRunningText(work, shownProgress() != nullptr); }

// andWait: the window system's activation is waited for (zFocusWindow),
// which lets events run; not inside another window's loop, where an event
// let through could answer that window.
void showRefusal(const RunningWork& work, bool andWait = true)
{
    // One message, whatever the number of commands refused: the last
    // refusal's text, in front. It belongs to the main window; closing it
    // hides it until the next refusal.
    QWidget* home = zMessageHome();
    if (gRefusal && gRefusal->parentWidget() != home)
        delete gRefusal.data();
    if (!gRefusal) {
        gRefusal = new QMessageBox(QMessageBox::Information, workRunningTitle(), QString(), QMessageBox::Ok, home);
        gRefusal->setTextFormat(Qt::PlainText);
        // Modal, it would hold the work and the program's exit until it is
        // answered.
        gRefusal->setWindowModality(Qt::NonModal);
        // Once the work has ended, what it says no longer holds; while it
        // runs, its Cancel is named only while its progress window is up (a
        // work may close one and open another, as an import that waits for
        // another program's lock does). Looked at only while the message is
        // up.
        gWorkEnded = new QTimer(gRefusal);
        gWorkEnded->setInterval(kWorkEndedCheckMs);
        QObject::connect(gWorkEnded, &QTimer::timeout, gRefusal, [] {
            const std::optional<RunningWork> work = zRunningWork();
            if (gRefusal->isVisible() && work) {
                if (const QString text = refusalText(*work); text != gRefusal->text())
                    gRefusal->setText(text);
                return;
            }
            gWorkEnded->stop();
            gRefusal->close();
        });
    }
    gWorkEnded->start();
    gRefusal->setText(refusalText(work));
    // The message sends the user to the work's progress window: it comes to
    // the front as well, should the window clicked into for the refused
    // command (an editor, raised by the window manager) have covered it and
    // its Cancel. The message comes over it.
    if (frmProg* progress = shownProgress())
        progress->raise();
    gRefusal->show();
    if (andWait) {
        zFocusWindow(gRefusal);
    } else {
        gRefusal->raise();
        gRefusal->activateWindow();
    }
}

class WorkGuard final : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !receiver->isWidgetType())
            return false;
        auto* dialog = qobject_cast<QDialog*>(receiver);
        // A dialog that waits for an answer: modal (exec() makes it so).
        if (!dialog || !dialog->isModal() || !zEventsRunBeneathWork())
            return false;
        const std::optional<RunningWork> work = zRunningWork();
        if (!work)
            return false;
        // Shown now, its modal loop would hold the work beneath it. The
        // window system never gets it; its loop ends at once, as if it
        // had been cancelled, and the window is whole again for its next
        // use.
        // The refusal is said once the show is over: it is a window of its
        // own.
        dialog->setAttribute(Qt::WA_DontShowOnScreen, true);
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->done(QDialog::Rejected);
            dialog->setAttribute(Qt::WA_DontShowOnScreen, false);
            if (const std::optional<RunningWork> running = zRunningWork())
                showRefusal(*running, false);
        });
        return false;
    }
};

} // namespace

bool zRefuseWhileWorkRuns()
{
    const std::optional<RunningWork> work = zRunningWork();
    if (!work)
        return false;
    showRefusal(*work);
    return true;
}

bool zRefuseWhileDatabaseBusy(bool busy)
{
    if (!busy)
        return false;
    zRefuseWhileWorkRuns();
    return true;
}

void installWorkGuard()
{
    static WorkGuard* guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new WorkGuard;
    guard->setParent(qApp);
    qApp->installEventFilter(guard);
}

} // namespace korvath
