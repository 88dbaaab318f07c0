#pragma once
// A QApplication for window tests (create it before anything makes a
// QCoreApplication).
#include <QApplication>
#include <QTimer>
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

} // namespace korvath::test
