// Questions about an editor open over that editor, also when a command of
// the main window asks them.
#include "real_editors.h"

#include "message_owners.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace korvath;

namespace {

using EditorQuestions = test::RealEditors;

// File -> Exit and the main window's close box ask "Save?" about each unsaved
// editor, newest first, each over its own editor (File -> Exit asked it over
// the main window, whose command was running).
TEST_F(EditorQuestions, ExitAsksSaveOverTheEditorItIsAbout)
{
    openNew("mnuVhlNew");
    openNew("mnuFIghterNew");
    const auto vehicles = editors<frmVhl>();
    const auto fighters = editors<frmFtr>();
    ASSERT_EQ(vehicles.size(), 1u);
    ASSERT_EQ(fighters.size(), 1u);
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
        ASSERT_EQ(owners.owners.size(), 2u);
        EXPECT_EQ(owners.owners[0], fighters[0]);
        EXPECT_EQ(owners.owners[1], vehicles[0]);
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(fighters[0]->isVisible());
        EXPECT_TRUE(vehicles[0]->isVisible());
    }
}

} // namespace
