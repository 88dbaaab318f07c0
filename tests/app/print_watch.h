#pragma once
// What the program did from a print's start on, as its events show it, for
// the tests that run the program on a real X server while a Multi-Print
// runs (exit_on_x_test.cpp, database_during_print_on_x_test.cpp): the
// sheets it started (each gives the progress dialog its title, "Printing"
// and the unit's name), the main window's first close (the exit taking
// effect) and from where it came, and every dialog other than the progress
// dialog shown meanwhile (a message the user would have to answer, a file
// dialog): it is recorded and answered, so that the program can go on.
#include "core/ui/progressdialog.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace korvath::test {

class PrintWatch final : public QObject {
public:
    explicit PrintWatch(QWidget* main) : main_(main)
    {
        clock.start();
        qApp->installEventFilter(this);
    }
    ~PrintWatch() override { qApp->removeEventFilter(this); }
    PrintWatch(const PrintWatch&) = delete;
    PrintWatch& operator=(const PrintWatch&) = delete;

    QElapsedTimer clock;
    QStringList sheets;
    int sheetsAtClose = -1;
    qint64 closeAtMs = -1;
    bool closeFromWindowSystem = false;
    // The dialogs' titles, and their texts (a message box's; empty for
    // others), as they were shown.
    QStringList dialogs;
    QStringList texts;
    // Answers a dialog as soon as it is up; where it is not given, or
    // answers false, the dialog is closed at once.
    std::function<bool(QDialog*)> answer;
    // Dialogs are watched from the first sheet on; set, from the start (work
    // that is no print: an import).
    bool fromStart = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            if (auto* progress = qobject_cast<frmProg*>(watched);
                progress && progress->windowTitle().startsWith(QLatin1String("Printing ")))
                sheets << progress->windowTitle();
            break;
        case QEvent::Close:
            if (watched == main_ && sheetsAtClose < 0) {
                sheetsAtClose = static_cast<int>(sheets.size());
                closeAtMs = clock.elapsed();
                closeFromWindowSystem = event->spontaneous();
            }
            break;
        case QEvent::Show:
            if (auto* dialog = qobject_cast<QDialog*>(watched);
                dialog && (fromStart || !sheets.isEmpty()) && !qobject_cast<frmProg*>(dialog)) {
                dialogs << dialog->windowTitle();
                auto* box = qobject_cast<QMessageBox*>(dialog);
                texts << (box ? box->text() : QString());
                QPointer<QDialog> up(dialog);
                QTimer::singleShot(0, [this, up] {
                    if (up && !(answer && answer(up)))
                        up->done(0);
                });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* main_;
};

} // namespace korvath::test
