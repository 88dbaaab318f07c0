#pragma once
// Window tests on a real X server: where the keyboard goes is the window
// system's decision (and the window manager's), which the offscreen platform
// of the other window tests only imitates.
//
// A test of this kind has two halves. The parent (an ordinary test) starts a
// virtual X server and a window manager on it and runs the child half of the
// same test program on that display, in a process of its own; the child half
// (kept out of the list of tests, CHILD_TESTS in tests/CMakeLists.txt) shows
// the program's windows there and types and clicks through the X server, as
// the user's keyboard and mouse would.
#include <QPoint>
#include <QProcess>
#include <QString>

#include <memory>

namespace korvath::test {

class XSession {
public:
    enum class Manager {
        // support/x_standin.cpp: maps every window, never grants an
        // activation; a click into a window gives it the keyboard.
        StandIn,
        // The same stand-in, activating every window it maps but one shown
        // without activation (Qt::WA_ShowWithoutActivating), which it puts
        // under the window that has the keyboard.
        StandInActivatingNewWindows,
        // openbox, as a desktop's window manager, with the settings of
        // support/openbox-rc.xml (a known theme and title bar: the close
        // box last on the right; Alt+F4 closes the active window).
        Openbox,
    };

    explicit XSession(Manager manager);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Why the session could not start (a program missing); empty when it
    // runs. The parent skips its test then, naming it.
    QString unavailable() const { return unavailable_; }

    struct Child {
        bool ended = false;
        int exitCode = -1;
        QString output;
        // The child ran its one test and it passed.
        bool passed() const;
    };
    // Runs the tests of this program that filter names (--gtest_filter) on
    // the display, in a process of their own, and waits for them at most
    // limitMs (stretched for the sanitizers).
    Child runChild(const QString& filter, qint64 limitMs) const;

private:
    QString unavailable_;
    QString display_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> manager_;
};

// The parent half of a test: runs the child half that filter names on a
// display of its own under the window manager, waiting at most limitMs, and
// fails the test with the child's output unless the child passed; skips the
// test, saying why, where no session can start. The child's lines that
// start with "measured:" are shown either way. The caller has made the
// test program's application object.
void runChildHalf(XSession::Manager manager, const QString& filter, qint64 limitMs);

// In the child half: whether it runs on a display of an XSession (else it
// skips).
bool onXSession();

// The user's keyboard and mouse, through the X server's test extension
// (support/x_standin.cpp): a click at a place on the screen, answered once
// the X server has taken it; and keys typed gapMs apart ({Tab}, {Alt+c},
// {Alt+F4}, {wait N}, plain characters, {hold KEY N} a key held down N ms),
// started at once and typed while the caller's event loop runs. The number
// of key presses the keys make (Shift and Alt included) is what the X server
// sends on, besides the repeats of a held key.
bool xClick(QPoint global);
// Waits until the window manager has handled every input the X server gave
// it before, and sent on what it sends for it (the close request of a close
// box or of Alt+F4), at most limitMs; false where it did not answer.
bool xWindowManagerSettled(int limitMs);
std::unique_ptr<QProcess> xType(int gapMs, const QString& keys);
int xKeyPresses(const QString& keys);

} // namespace korvath::test
