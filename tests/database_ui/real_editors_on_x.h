#pragma once
// The main window and the real editors (real_editors.h) on a real X server,
// for the child halves of the tests there (x_session.h): the user's clicks
// and keys go through the X server, and where the keyboard is, is the window
// system's word (x_window.h).
#include "real_editors.h"

#include "x_session.h"
#include "x_window.h"

#include "core/ui/windowservices.h"

#include <QAbstractNativeEventFilter>
#include <QProcess>

#if KORVATH_HAVE_XCB

namespace korvath::test {

// The key presses the X server has sent the program.
class XKeyPresses final : public QAbstractNativeEventFilter {
public:
    XKeyPresses() { qApp->installNativeEventFilter(this); }
    ~XKeyPresses() override { qApp->removeNativeEventFilter(this); }
    XKeyPresses(const XKeyPresses&) = delete;
    XKeyPresses& operator=(const XKeyPresses&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type == "xcb_generic_event_t"
            && (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_PRESS)
            ++count;
        return false;
    }

    int count = 0;
};

class RealEditorsOnX : public RealEditors {
protected:
    void SetUp() override
    {
        if (!onXSession())
            GTEST_SKIP() << "the child half of a test on a real X server, run on a display of its own";
        ensureGuiApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The on-screen services, as the program puts them in force at its
        // start (the fixture's prompt replaces the message boxes).
        installWindowServices();
        setPrompt(&prompts.fake);
        RealEditors::SetUp();
    }

    // The user clicks into the window, beside its controls: under the
    // stand-in window manager the only way a window gets the keyboard.
    void makeActive(QWidget* window) override
    {
        // Limits for a machine under heavy load: they end only a failing
        // test sooner.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, static_cast<int>(timeLimitMs(30000))));
        clickInto(window);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return xFocus() == xWindow(window) && QApplication::activeWindow() == window; },
            timeLimitMs(30000)));
    }

    static void clickInto(QWidget* window)
    {
        // The main window's toolbar holds its buttons on the left; an editor
        // has a margin round its controls.
        const QPoint inside = qobject_cast<frmMain*>(window) ? QPoint(window->width() - 3, window->height() - 3)
                                                             : QPoint(2, 2);
        ASSERT_TRUE(xClick(window->mapToGlobal(inside)));
    }

    static QPoint centreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }
};

} // namespace korvath::test

#endif
