#include "core/errorreport.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/indicators.h"
#include "core/numeric.h"
#include "core/prompt.h"
#include "core/ui/widgetindicators.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"
#include "database/ui/mainwindow.h"
#include "gui_app.h"
#include "message_owners.h"
#include "settings_scope.h"
#include "test_support.h"

#include <QCloseEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApp();
        QApplication::setQuitOnLastWindowClosed(false);
        gOpenDBFile.clear();
        gOpenLast = 0;
    }
    void TearDown() override { gOpenDBFile.clear(); }

    ScratchProgramDir dir;
    SettingsScope settings;
    PromptScope prompt;
};

struct Entry {
    const char* name;
    const char* caption; // "-" marks a separator
};

struct MenuCase {
    const char* name;
    const char* caption;
    std::vector<Entry> entries;
};

TEST_F(MainWindow, MenuTreeHasEveryEntryInOrder)
{
    frmMain w;
    const std::vector<MenuCase> menus = {
        {"mnuFile", "&File",
         {{"mnuFileNew", "&New Database"}, {"mnuFileOpne", "&Open Database"}, {"mnuFileSep1", "-"},
          {"mnuFileOpenV2", "&Open V2 Database"}, {"mnuFileUpgDB", "&Upgrade Existing v3 Database"},
          {"mnuFileSep2", "-"}, {"mnuFileExit", "E&xit"}}},
        {"mnuVhl", "&Vehicle",
         {{"mnuVhlNew", "&New Vehicle"}, {"mnuVhlOpen", "&Open Vehicle"}, {"mnuVHlDel", "&Delete Vehicle"},
          {"mnuVHLSep1", "-"}, {"mnuVhlMultiPrint", "Multi-Print"}}},
        {"mnuFighter", "&Fighter",
         {{"mnuFIghterNew", "&New Fighter"}, {"mnuFighterOpen", "&Open Fighter"},
          {"mnuFighterDel", "&Delete Fighter"}, {"mnuFighterSep1", "-"},
          {"mnuFighterMultiPrint", "Multi-Print"}, {"mnuFighterPrintVandrel", "Print Vandrel Sheet"}}},
        {"mnuDropship", "&Dropship", {}},
        {"mnuWarship", "&Warship", {}},
        {"mnuSettings", "&Preferences", {}},
        {"mnuSearch", "&Search", {}},
        {"mnuAbout", "&About", {{"mnuAboutKR", "The Korvath 3.0"}}},
        {"mnuSpecial", "&Special",
         {{"mnuSpecialImport", "&Import tabbed data"}, {"mnuSpecialWriteData", "Write new datafile"},
          {"mnuSpecialNavalWeapons", "Import and Create Naval Weapons"},
          {"mnuSpecialNavalItems", "Import and Create Naval Items"},
          {"mnuSpecialImportOld", "Import Old Weapons.Dat"},
          {"mnuSpecialCreateConvTable", "Create item conversion table"},
          {"mnuSpecialCreateArmor", "Create Armor File"}, {"mnuSpecialCreateInternal", "Create Internal File"},
          {"mnuSpecialArmorArrayCreator", "Display Armor Array Creator"}}},
    };
    const QList<QAction*> top = w.menuBar()->actions();
    ASSERT_EQ(top.size(), static_cast<qsizetype>(menus.size()));
    for (size_t i = 0; i < menus.size(); ++i) {
        const MenuCase& m = menus[i];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(top[i]->objectName(), m.name);
        EXPECT_EQ(top[i]->text(), m.caption);
        const QList<QAction*> entries = top[i]->menu() ? top[i]->menu()->actions() : QList<QAction*>();
        ASSERT_EQ(entries.size(), static_cast<qsizetype>(m.entries.size()));
        for (size_t j = 0; j < m.entries.size(); ++j) {
            EXPECT_EQ(entries[j]->objectName(), m.entries[j].name);
            if (QLatin1String(m.entries[j].caption) == QLatin1String("-"))
                EXPECT_TRUE(entries[j]->isSeparator());
            else
                EXPECT_EQ(entries[j]->text(), m.entries[j].caption);
        }
    }
}

TEST_F(MainWindow, CommandsOfLaterWorkAreShownButDisabled)
{
    frmMain w;
    for (const char* name :
         {"mnuFileNew", "mnuFileOpne", "mnuFileOpenV2", "mnuFileUpgDB", "mnuVhlNew", "mnuVhlOpen", "mnuVHlDel",
          "mnuVhlMultiPrint", "mnuFIghterNew", "mnuFighterOpen", "mnuFighterDel", "mnuFighterMultiPrint",
          "mnuSearch", "butVHLNew", "butVHLOpen", "butVHLDel", "butNewFtr",
          "butOpenFtr", "butDelFtr"}) {
        SCOPED_TRACE(name);
        QAction* a = w.command(name);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible());
        EXPECT_FALSE(a->isEnabled());
    }
    EXPECT_TRUE(w.command("mnuFileExit")->isEnabled());
    EXPECT_FALSE(w.command("mnuFighterPrintVandrel")->isVisible());
    EXPECT_FALSE(w.command("mnuFighterPrintVandrel")->isEnabled());
    EXPECT_FALSE(w.menu("mnuDropship")->menuAction()->isVisible());
    EXPECT_FALSE(w.menu("mnuWarship")->menuAction()->isVisible());
}

TEST_F(MainWindow, BoundCommandIsEnabledAndRunsFromMenuAndToolbar)
{
    frmMain w;
    int runs = 0;
    w.bindCommand("mnuVhlNew", [&] { ++runs; });
    w.bindCommand("butVHLNew", [&] { runs += 10; });
    EXPECT_TRUE(w.command("mnuVhlNew")->isEnabled());
    w.command("mnuVhlNew")->trigger();
    w.TBarMain_ButtonClick(w.command("butVHLNew"));
    EXPECT_EQ(runs, 11);
}

TEST_F(MainWindow, ToolbarHasFifteenButtonsDispatchedByKey)
{
    frmMain w;
    w.show();
    struct Button {
        const char* key;
        const char* tooltip;
    };
    const Button buttons[] = {
        {"butVHLNew", "New Vehicle"},   {"butVHLOpen", "Open Vehicle"}, {"butVHLDel", "Delete Vehicle"}, {"", ""},
        {"butNewFtr", "New Fighter"},   {"butOpenFtr", "Open Fighter"}, {"butDelFtr", "Delete Fighter"}, {"", ""},
        {"butNewDS", "New Dropship"},   {"butOpenDS", "Open Dropship"}, {"butDelDS", "Delete Dropship"}, {"", ""},
        {"butNewWar", ""},              {"butOpenWar", ""},             {"butDelWar", ""},
    };
    const QList<QAction*> actions = w.TBarMain()->actions();
    ASSERT_EQ(actions.size(), 15);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i + 1);
        if (!*buttons[i].key) {
            EXPECT_TRUE(actions[i]->isSeparator());
            continue;
        }
        EXPECT_EQ(actions[i]->objectName(), buttons[i].key);
        EXPECT_FALSE(actions[i]->icon().isNull());
        if (*buttons[i].tooltip)
            EXPECT_EQ(actions[i]->toolTip(), buttons[i].tooltip);
        else
            EXPECT_TRUE(actions[i]->toolTip().isEmpty() || actions[i]->toolTip() == actions[i]->text());
    }

    // The dropship and warship buttons answer that the feature is not there,
    // clicked with the mouse.
    for (const char* key : {"butNewDS", "butOpenDS", "butDelDS", "butNewWar", "butOpenWar", "butDelWar"}) {
        SCOPED_TRACE(key);
        prompt.fake.shown.clear();
        QWidget* button = w.TBarMain()->widgetForAction(w.command(key));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(prompt.fake.shown.size(), 1u);
        EXPECT_EQ(prompt.fake.shown[0].icon, UserPrompt::Icon::Information);
        EXPECT_EQ(prompt.fake.shown[0].title, "Not Implemented");
        EXPECT_EQ(prompt.fake.shown[0].text, "This feature is not yet implemented.");
    }

    // A key that matches no button does nothing.
    prompt.fake.shown.clear();
    QAction stray("stray");
    stray.setObjectName("butNoSuchButton");
    w.TBarMain_ButtonClick(&stray);
    EXPECT_TRUE(prompt.fake.shown.empty());
}

TEST_F(MainWindow, SpecialMenuOnlyWithItsLineInTheOptionsFile)
{
    struct Case {
        const char* parm; // nullptr: no file
        bool shown;
    };
    const Case cases[] = {{nullptr, false}, {"Ignore Version\n", false}, {"Special Menu \n", false},
                          {"special menu\r\n", true}, {"Special Menu", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm ? c.parm : "no parm.txt");
        QFile::remove(dir.file("parm.txt"));
        if (c.parm)
            dir.write("parm.txt", c.parm);
        frmMain w;
        QAction* special = w.menu("mnuSpecial")->menuAction();
        EXPECT_EQ(special->isVisible(), c.shown);
        EXPECT_EQ(special->isEnabled(), c.shown);
        // The authoring commands stay disabled until they are bound.
        EXPECT_FALSE(w.command("mnuSpecialImport")->isEnabled());
    }
}

TEST_F(MainWindow, CaptionNamesTheOpenDatabase)
{
    frmMain w;
    EXPECT_EQ(w.windowTitle(), "The Korvath 3.0 - ");
    gOpenDBFile = "/srv/units/mine.krd";
    w.zSetCaption();
    EXPECT_EQ(w.windowTitle(), "The Korvath 3.0 - /srv/units/mine.krd");
    EXPECT_EQ(w.command("mnuAboutKR")->text(), "The Korvath 3.0");
}

TEST_F(MainWindow, WideLowWindowNearTheTopLeftCorner)
{
    frmMain w;
    // 500 twips, to the pixel.
    EXPECT_NEAR(w.leftTwips(), 500, 15);
    EXPECT_NEAR(w.topTwips(), 500, 15);
    EXPECT_EQ(w.width(), twipsToPixels(10020));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "fixed size";
    EXPECT_TRUE(w.PBarMainProg()->isHidden());
    EXPECT_TRUE(w.LProgInfo()->isHidden());
    EXPECT_EQ(w.PBarMainProg()->maximum(), 100);
    EXPECT_EQ(w.LProgInfo()->text(), "Label1");
}

// A stand-in editor window: answers its close question as told.
class FakeEditor : public QWidget {
public:
    FakeEditor(const char* name, bool saved, QStringList* closed) : closed_(closed)
    {
        setObjectName(name);
        setProperty("wSaved", saved ? -1 : 0);
        registerWindow(this);
    }
    bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        *closed_ << objectName() + (refuseClose ? " stays" : "");
        if (refuseClose)
            e->ignore();
        else
            e->accept();
    }

private:
    QStringList* closed_;
};

TEST_F(MainWindow, ExitClosesWindowsNewestFirstAndStoresLastDB)
{
    gOpenLast = 1;
    gOpenDBFile = "/srv/units/mine.krd";
    QStringList closed;
    frmMain w;
    w.show();
    FakeEditor older("frmVhl", true, &closed);
    FakeEditor dialog("frmVOpen", true, &closed); // a hidden dialog
    FakeEditor newer("frmFtr", false, &closed);
    older.show();
    newer.show();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(closed, QStringList({"frmFtr", "frmVOpen", "frmVhl"}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(SettingsScope::get("General/LastDB").toString(), "/srv/units/mine.krd");
}

TEST_F(MainWindow, EditorThatStaysOpenCancelsTheExitButTheWalkGoesOn)
{
    gOpenLast = 1;
    gOpenDBFile = "/srv/units/mine.krd";
    QStringList closed;
    frmMain w;
    w.show();
    FakeEditor older("frmVhl", true, &closed);
    FakeEditor unsaved("frmFtr", false, &closed);
    FakeEditor newer("frmVhl", true, &closed);
    unsaved.refuseClose = true;
    older.show();
    unsaved.show();
    newer.show();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible()) << "the main window stays open";
    EXPECT_TRUE(unsaved.isVisible());
    EXPECT_FALSE(older.isVisible());
    EXPECT_FALSE(newer.isVisible());
    EXPECT_EQ(closed, QStringList({"frmVhl", "frmFtr stays", "frmVhl"}));
    EXPECT_EQ(SettingsScope::get("General/LastDB").toString(), "/srv/units/mine.krd")
        << "LastDB is stored even when the exit is cancelled";

    // The user answers No the second time: the program can end.
    unsaved.refuseClose = false;
    closed.clear();
    w.command("mnuFileExit")->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(closed.value(0), "frmFtr");
}

// Exit asked for while work runs beneath it (work that lets the window's
// events run): the main window stays until the work has returned, and then
// goes. Work with a progress dialog is stopped as its Cancel would stop it,
// at its next look, also when it opens another dialog after the exit came;
// work without one is waited for. Either way of asking (File -> Exit, the
// window's close) alike. The exit once closed the windows under the work,
// which ran on to its end with no window, and the program with it.
TEST_F(MainWindow, ExitDuringWorkStopsItOrWaitsForItThenCloses)
{
    setIndicators(&widgetIndicators());
    struct Case {
        const char* how;
        bool progress; // the work shows the progress dialog
    };
    const Case cases[] = {{"menu", true}, {"close", true}, {"menu", false}, {"close", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.progress ? ", with a progress dialog" : ", without one"));
        frmMain w;
        w.show();
        const auto exit = [&] {
            if (QLatin1String(c.how) == QLatin1String("menu"))
                w.command(QStringLiteral("mnuFileExit"))->trigger();
            else
                w.close();
        };
        constexpr int kSteps = 40;
        int steps = 0;
        bool visibleAfterExit = false, waiting = false, stillVisibleAtTheEnd = false;
        bool scheduled = false, exited = false;
        // The work: two stages of steps, each step letting the window's
        // events run; the exit comes during the third step.
        for (int stage = 0; stage < 2; ++stage) {
            if (c.progress)
                zOpenProgress(QStringLiteral("Stage"), QString(), kSteps);
            for (int i = 0; i < kSteps; ++i, ++steps) {
                if (steps == 2 && !scheduled) {
                    scheduled = true;
                    QTimer::singleShot(0, [&] {
                        exit();
                        exited = true;
                        visibleAfterExit = w.isVisible();
                        waiting = w.exitWaitsForWork();
                    });
                }
                const bool goOn = c.progress ? zUpdateProgress(QString(), static_cast<int16_t>(i)) != kFalse
                                             : (zDoEvents(), true);
                if (!goOn)
                    break;
            }
            if (c.progress)
                zCloseProgress();
        }
        stillVisibleAtTheEnd = w.isVisible();
        ASSERT_TRUE(exited);
        EXPECT_TRUE(visibleAfterExit) << "no window closed under the work";
        EXPECT_TRUE(waiting);
        EXPECT_TRUE(stillVisibleAtTheEnd);
        if (c.progress)
            EXPECT_LE(steps, 4) << "each stage stopped at its first look after the exit";
        else
            EXPECT_EQ(steps, 2 * kSteps) << "the work without a Cancel ran to its end";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, static_cast<int>(timeLimitMs(5000))));
        EXPECT_FALSE(w.exitWaitsForWork());
        EXPECT_FALSE(widgetIndicators().cancellingEveryProgress());
    }
    setIndicators(nullptr);
}

TEST_F(MainWindow, LastDBIsStoredOnlyWhenOpenLastIsOne)
{
    struct Case {
        int16_t openLast;
        const char* open;
        bool stored;
    };
    const Case cases[] = {{1, "/srv/units/mine.krd", true}, {1, "", true}, {0, "/srv/units/mine.krd", false},
                          {2, "/srv/units/mine.krd", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.openLast) + " " + c.open);
        SettingsScope::set("General/LastDB", "earlier.krd");
        gOpenLast = c.openLast;
        gOpenDBFile = c.open;
        frmMain w;
        w.show();
        EXPECT_TRUE(w.close());
        EXPECT_EQ(SettingsScope::get("General/LastDB").toString(), c.stored ? c.open : "earlier.krd");
    }
}

// A command's messages open over the main window even when, as the command
// runs, another window is active or none is (a window manager hands the
// focus back some time after a file dialog of the command has closed, and
// may hand it to another window first).
TEST_F(MainWindow, ItsCommandsMessagesOpenOverIt)
{
    frmMain w;
    w.show();
    QWidget editor;
    editor.show();
    MessageOwners owners;
    for (QWidget* active : {static_cast<QWidget*>(nullptr), &editor}) {
        w.bindCommand(QStringLiteral("mnuVhlMultiPrint"), [active] {
            QApplication::setActiveWindow(active);
            korvath::prompt().message(UserPrompt::Icon::Information, "Multi-Print", "Done");
        });
        w.command(QStringLiteral("mnuVhlMultiPrint"))->trigger();
    }
    ASSERT_EQ(owners.owners.size(), 2u);
    EXPECT_EQ(owners.owners[0], &w);
    EXPECT_EQ(owners.owners[1], &w);
    // After the command the active window has its messages again.
    QApplication::setActiveWindow(&editor);
    korvath::prompt().message(UserPrompt::Icon::Information, "Editor", "Note");
    EXPECT_EQ(owners.owners.back(), &editor);
}

TEST_F(MainWindow, CascadePlacesEditorsBelowTheMainWindow)
{
    frmMain w;
    // The origin is taken at load, before the window is shown.
    const int originLeft = w.leftTwips() + 500;
    const int originTop = w.topTwips() + w.heightTwips() + 120;
    EXPECT_EQ(w.mlStartLeft(), originLeft);
    EXPECT_EQ(w.mlStartTop(), originTop);
    w.show();

    QWidget first, second, third;
    for (QWidget* e : {&first, &second, &third})
        e->resize(200, 150);
    w.zSetStartPos(&first);
    EXPECT_NEAR(pixelsToTwips(first.x()), originLeft, 15);
    EXPECT_NEAR(pixelsToTwips(first.y()), originTop, 15);
    w.zSetStartPos(&second);
    EXPECT_NEAR(pixelsToTwips(second.x()), originLeft + 120, 15);
    EXPECT_NEAR(pixelsToTwips(second.y()), originTop + 120, 15);

    // Moving the main window does not move the origin...
    w.move(w.x() + 40, w.y() + 30);
    w.zSetStartPos(&third);
    EXPECT_NEAR(pixelsToTwips(third.x()), originLeft + 240, 15);
    EXPECT_EQ(w.miWinCount(), 3);

    // ...until a window would pass the screen's edge: then the cascade
    // starts again at its first position, below the main window where it
    // stands now, and goes on from there.
    const int movedLeft = w.leftTwips() + 500;
    const int movedTop = w.topTwips() + w.heightTwips() + 120;
    QWidget wide;
    wide.resize(QGuiApplication::primaryScreen()->geometry().width(), 100);
    w.zSetStartPos(&wide);
    EXPECT_EQ(w.mlStartLeft(), movedLeft);
    EXPECT_EQ(w.mlStartTop(), movedTop);
    EXPECT_NEAR(pixelsToTwips(wide.x()), movedLeft, 15);
    EXPECT_NEAR(pixelsToTwips(wide.y()), movedTop, 15);
    EXPECT_EQ(w.miWinCount(), 1);
    QWidget next;
    next.resize(200, 150);
    w.zSetStartPos(&next);
    EXPECT_NEAR(pixelsToTwips(next.x()), movedLeft + 120, 15);
    EXPECT_NEAR(pixelsToTwips(next.y()), movedTop + 120, 15);

    QWidget tall;
    tall.resize(100, QGuiApplication::primaryScreen()->geometry().height());
    w.zSetStartPos(&tall);
    EXPECT_NEAR(pixelsToTwips(tall.y()), movedTop, 15);
    EXPECT_EQ(w.miWinCount(), 1);
}

// A long session: the cascade never leaves the screen nor 16 bits, however
// many editors are placed (at 274 the offset once passed 32,767 twips and
// every later placement failed).
TEST_F(MainWindow, ACascadeOfAThousandEditorsStartsAgainBeforeTheScreensEdge)
{
    frmMain w;
    w.show();
    const int screenRight = screenWidthTwips();
    const int screenBottom = screenHeightTwips();
    for (const QSize size : {QSize(10, 10), QSize(300, 200)}) {
        SCOPED_TRACE(size.width());
        QWidget editor;
        editor.resize(size);
        int restarts = 0;
        QPoint last;
        for (int i = 0; i < 1000; ++i) {
            w.zSetStartPos(&editor);
            const QPoint at(pixelsToTwips(editor.x()), pixelsToTwips(editor.y()));
            if (i > 0 && at.x() < last.x()) {
                ++restarts;
            } else if (i > 0) {
                ASSERT_NEAR(at.x() - last.x(), 120, 15) << "placement " << i;
            }
            ASSERT_LE(at.x() + pixelsToTwips(size.width()), screenRight) << "placement " << i;
            ASSERT_LE(at.y() + pixelsToTwips(size.height()), screenBottom) << "placement " << i;
            ASSERT_LE(w.miWinCount() * 120, 32767);
            last = at;
        }
        EXPECT_GT(restarts, 0);
        EXPECT_TRUE(prompt.fake.shown.empty());
    }
}

// The cascade keeps each editor's whole frame on the screen. When an
// editor is placed it is not shown yet: it has neither the frame the window
// manager gives it nor, when a layout sets its size, that size.
TEST_F(MainWindow, CascadeKeepsTheWholeFrameOfEachEditorOnTheScreen)
{
    frmMain w;
    w.show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A window as wide as the screen starts the cascade again below the
    // main window as it stands framed.
    QWidget wide;
    wide.resize(screen.width(), 10);
    w.zSetStartPos(&wide);
    const int top = twipsToPixels(w.mlStartTop());

    // The frame of a shown window, and what an editor's layout adds.
    QWidget probe;
    probe.resize(100, 100);
    probe.show();
    const int frame = probe.frameGeometry().height() - probe.height();
    ASSERT_GT(frame, 0) << "the test platform gives windows no frame";
    const auto editorOfHeight = [](int height) {
        auto editor = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(editor.get());
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* body = new QWidget;
        body->setFixedSize(300, height);
        layout->addWidget(body);
        return editor;
    };
    const int layoutExtra = [&] {
        auto e = editorOfHeight(100);
        e->layout()->activate();
        return e->height() - 100;
    }();

    // Editors that fit below the main window with their frame, a few pixels
    // to forty to spare: a step or two of the cascade takes each to the
    // bottom edge. Each one is placed new and then shown, as the commands do.
    for (int spare = 0; spare <= 40; ++spare) {
        for (int step = 0; step < 4; ++step) {
            auto editor = editorOfHeight(screen.bottom() + 1 - top - frame - spare - layoutExtra);
            w.zSetStartPos(editor.get());
            editor->show();
            const QRect placed = editor->frameGeometry();
            ASSERT_TRUE(screen.contains(placed))
                << "spare " << spare << ", step " << step << ": frame " << placed.top() << ".." << placed.bottom()
                << " on a screen to " << screen.bottom();
        }
    }
    EXPECT_TRUE(prompt.fake.shown.empty());
}

// The cascade's offset starts again before it leaves 16 bits (at the 274th
// step, 32,880 twips) also on a screen so large that no edge stops the
// cascade first. The test runs itself again in a process with a screen of
// 4,000 pixels a side (60,000 twips).
TEST_F(MainWindow, CascadeStartsAgainBeforeItsOffsetLeavesSixteenBits)
{
    if (qEnvironmentVariableIsSet("KORVATH_LARGE_SCREEN_RUN")) {
        ASSERT_GT(screenWidthTwips(), 32767 + 2000);
        ASSERT_GT(screenHeightTwips(), 32767 + 4000);
        frmMain w;
        w.show();
        QWidget editor;
        editor.resize(10, 10);
        QPoint last;
        int restartedAt = -1;
        for (int i = 0; i < 400; ++i) {
            w.zSetStartPos(&editor);
            ASSERT_TRUE(prompt.fake.shown.empty()) << "placement " << i;
            const QPoint at(pixelsToTwips(editor.x()), pixelsToTwips(editor.y()));
            if (i > 0 && at.x() < last.x() && restartedAt < 0) {
                restartedAt = i;
            } else if (i > 0) {
                ASSERT_NEAR(at.x() - last.x(), 120, 15) << "placement " << i;
            }
            last = at;
        }
        EXPECT_EQ(restartedAt, 274);
        return;
    }
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QFile config(tmp.filePath("screen.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 4000, "height": 4000,)"
                 R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
    env.insert("KORVATH_LARGE_SCREEN_RUN", "1");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MainWindow." + name});
    ASSERT_TRUE(run.waitForFinished(test::timeLimitMs(60000)));
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
