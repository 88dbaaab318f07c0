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

#include <cstdio>
#include <optional>
#include <string>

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
            timeLimitMs(30000)))
            << "the click did not make " << window->metaObject()->className() << " active: "
            << keyboardState(nullptr, clickPlace(window));
    }

    // Where clickInto clicks: the main window's toolbar holds its buttons on
    // the left; an editor has a margin round its controls.
    static QPoint clickPlace(const QWidget* window)
    {
        const QPoint inside = qobject_cast<const frmMain*>(window) ? QPoint(window->width() - 3, window->height() - 3)
                                                                   : QPoint(2, 2);
        return window->mapToGlobal(inside);
    }

    // The click comes once the X server shows the window there: a window
    // manager may map a new window late, move it late, and take a closed
    // one's frame away late, on a busy machine, and a click before that
    // lands in the window below (the main window, or nothing), where the
    // user would not click.
    static void clickInto(QWidget* window)
    {
        QPoint place = clickPlace(window);
        if (!xShowsAt(window, place))
            std::printf("measured: %s not yet shown where it is clicked: %s\n", window->metaObject()->className(),
                        keyboardState(nullptr, place).c_str());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                place = clickPlace(window);
                return xShowsAt(window, place);
            },
            timeLimitMs(30000)))
            << "the X server does not show " << window->metaObject()->className() << " where it is clicked: "
            << keyboardState(nullptr, place);
        ASSERT_TRUE(xClick(place));
    }

    static QPoint centreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

    // Where the keyboard is, for a failing check's message: the window the
    // X server gives it to, the window and control the program names, the
    // windows the X server shows at place (where given), and what editor
    // shows of what was typed (where given).
    static std::string keyboardState(QWidget* editor = nullptr, std::optional<QPoint> place = std::nullopt)
    {
        const auto named = [](const QWidget* w) {
            return w ? std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + '"'
                     : std::string("none");
        };
        const auto ofX = [&](xcb_window_t id) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->testAttribute(Qt::WA_WState_Created) && xWindow(w) == id)
                    return named(w);
            return id == 0 ? std::string("none") : id == 1 ? std::string("the pointer's root") : std::to_string(id);
        };
        std::string s = "X focus: " + ofX(xFocus()) + "; the program's active window: "
                        + named(QApplication::activeWindow()) + ", its focus: "
                        + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                       : std::string("none"));
        if (place) {
            s += "; shown at " + std::to_string(place->x()) + "," + std::to_string(place->y()) + ":";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && xShowsAt(w, *place))
                    s += " " + named(w);
        }
        if (editor) {
            s += "; the editor:";
            for (const std::string& field : typedState(editor))
                s += " " + field;
        }
        return s;
    }
};

} // namespace korvath::test

#endif
