#pragma once
// A QApplication for window tests (create it before anything makes a
// QCoreApplication).
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace korvath::test {

inline void ensureGuiApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "korvath-window-tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Runs check on the next modal window once it is up (a message box, a file
// dialog); the check answers or closes it.
inline void onNextModal(std::function<void(QWidget*)> check)
{
    QTimer::singleShot(0, [check] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            onNextModal(check);
            return;
        }
        check(w);
    });
}

// Accepts dialog as its OK (Open) button does. A message box it shows
// meanwhile (a file dialog's "File not found") is read and closed, and a
// dialog still open after that is cancelled. Answers the message's text,
// empty where none was shown.
inline QString acceptReadingItsMessage(QDialog* dialog)
{
    QString told;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&told] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(0);
    dialog->accept();
    closer.stop();
    if (dialog->isVisible())
        dialog->reject();
    return told;
}

// Where a dialog of that size opens centred over owner: the place the
// toolkit gives a plain dialog that belongs to owner.
inline QPoint placeOverOwner(QWidget* owner, const QSize& size)
{
    QDialog reference(owner);
    reference.setFixedSize(size);
    reference.show();
    const QPoint place = reference.pos();
    reference.hide();
    return place;
}

// The control Tab moves to from w: the next visible control in the focus
// chain that takes focus by Tab (a tab widget's pages are skipped over).
inline QWidget* nextTabStop(QWidget* w)
{
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
        if ((n->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && n->isVisible() && n->isEnabled()
            && !w->isAncestorOf(n))
            return n;
    return nullptr;
}

} // namespace korvath::test
