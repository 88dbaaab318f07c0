// Questions about an editor open over that editor, also when a command of
// the main window asks them.
#include "real_editors.h"

#include "message_owners.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace korvath;

namespace {

class EditorQuestions : public test::RealEditors {
protected:
    // A new vehicle editor and a new fighter editor, both unsaved.
    void openBoth()
    {
        openNew("mnuVhlNew");
        openNew("mnuFIghterNew");
        const auto vehicles = editors<frmVhl>();
        const auto fighters = editors<frmFtr>();
        ASSERT_EQ(vehicles.size(), 1u);
        ASSERT_EQ(fighters.size(), 1u);
        vehicle = vehicles[0];
        fighter = fighters[0];
    }

    QWidget* vehicle = nullptr;
    QWidget* fighter = nullptr;
};

// File -> Exit and the main window's close box ask "Save?" about each unsaved
// editor, newest first, each over its own editor (File -> Exit asked it over
// the main window, whose command was running).
TEST_F(EditorQuestions, ExitAsksSaveOverTheEditorItIsAbout)
{
    ASSERT_NO_FATAL_FAILURE(openBoth());
    struct Way {
        const char* what;
        std::function<void()> exit;
    };
    const Way ways[] = {
        {"File -> Exit", [this] { main->command(QStringLiteral("mnuFileExit"))->trigger(); }},
        {"close box", [this] { main->close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // The user stays in the main window and answers Cancel: both editors
        // stay and the program goes on.
        QApplication::setActiveWindow(main.get());
        test::MessageOwners owners;
        owners.answers = {UserPrompt::Answer::Cancel, UserPrompt::Answer::Cancel};
        way.exit();
        EXPECT_EQ(owners.titles, std::vector<QString>({QStringLiteral("Save?"), QStringLiteral("Save?")}));
        // No discards a design: no key typed before the user could read it
        // answers them.
        EXPECT_EQ(owners.atStake, std::vector<bool>({true, true}));
        ASSERT_EQ(owners.owners.size(), 2u);
        EXPECT_EQ(owners.owners[0], fighter);
        EXPECT_EQ(owners.owners[1], vehicle);
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(fighter->isVisible());
        EXPECT_TRUE(vehicle->isVisible());
    }
}

// An editor the user minimised is shown again (restored and active) before
// Exit asks "Save?" about it: the question is never about a window the user
// cannot see, whichever editors are minimised and whichever window covers
// the place.
TEST_F(EditorQuestions, ExitShowsAMinimisedEditorBeforeAskingAboutIt)
{
    ASSERT_NO_FATAL_FAILURE(openBoth());
    struct Case {
        const char* what;
        bool vehicleMinimised;
        bool fighterMinimised;
    };
    const Case cases[] = {
        {"the vehicle editor minimised", true, false},
        {"the fighter editor minimised", false, true},
        {"both minimised", true, true},
        {"neither", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (QWidget* w : {vehicle, fighter})
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        if (c.vehicleMinimised)
            vehicle->showMinimized();
        if (c.fighterMinimised)
            fighter->showMinimized();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), static_cast<int>(test::timeLimitMs(5000))));
        test::MessageOwners owners;
        owners.answers = {UserPrompt::Answer::Cancel, UserPrompt::Answer::Cancel};
        std::vector<bool> minimisedAsked;
        std::vector<bool> activeAsked;
        owners.whileShown = [&] {
            QWidget* about = owners.owners.back();
            minimisedAsked.push_back(about && about->isMinimized());
            activeAsked.push_back(about && QApplication::activeWindow() == about);
        };
        main->command(QStringLiteral("mnuFileExit"))->trigger();
        ASSERT_EQ(owners.owners, std::vector<QWidget*>({fighter, vehicle}));
        EXPECT_EQ(minimisedAsked, std::vector<bool>({false, false}));
        EXPECT_EQ(activeAsked, std::vector<bool>({true, true}));
        EXPECT_FALSE(vehicle->isMinimized());
        EXPECT_FALSE(fighter->isMinimized());
    }
}

// Exit -> "Save?" -> Yes on a design without a name: the save's refusal opens
// over the editor it is about, as the question did, not over the main window
// whose command runs.
TEST_F(EditorQuestions, TheSavesRefusalAfterExitOpensOverTheEditor)
{
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        SCOPED_TRACE(command);
        openNew(command);
        const auto opened = loadedWindows();
        QWidget* editor = nullptr;
        for (QWidget* w : opened)
            if (qobject_cast<frmVhl*>(w) || qobject_cast<frmFtr*>(w))
                editor = w;
        ASSERT_NE(editor, nullptr);
        QApplication::setActiveWindow(main.get());
        test::MessageOwners owners;
        owners.answers = {UserPrompt::Answer::Yes, UserPrompt::Answer::Ok};
        main->command(QStringLiteral("mnuFileExit"))->trigger();
        EXPECT_EQ(owners.titles, std::vector<QString>({QStringLiteral("Save?"), QStringLiteral("No name")}));
        EXPECT_EQ(owners.atStake, std::vector<bool>({true, false})) << "the refusal answers nothing";
        EXPECT_EQ(owners.owners, std::vector<QWidget*>({editor, editor}));
        EXPECT_TRUE(editor->isVisible()) << "a refused save keeps the editor";
        EXPECT_TRUE(main->isVisible());
        delete editor;
        QCoreApplication::processEvents();
    }
}

} // namespace
