// Open Vehicle with every row of a large database chosen, in the real
// editors: once editors fill the screen, the user is asked before more are
// opened; what follows Yes comes under a progress dialog whose Cancel stops
// it. Open Fighter chooses one fighter however many rows are picked.
#include "progress_watch.h"
#include "real_editors.h"

#include "core/indicators.h"
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "database/ui/unitlistdialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <string>

using namespace korvath;

namespace {

constexpr int kUnits = 120;

class OpenMany : public test::RealEditors {
protected:
    void SetUp() override
    {
        RealEditors::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(openManyUnits(kUnits));
        setIndicators(&widgetIndicators());
    }
    void TearDown() override
    {
        setIndicators(nullptr);
        RealEditors::TearDown();
    }

    // The menu entry clicked with the mouse, every row of the list chosen
    // with Ctrl+A, and Return.
    void openEveryRow(const char* menuName, const char* entry)
    {
        bool listed = false;
        test::onNextModal([&](QWidget* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>();
            ASSERT_NE(list, nullptr);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(0)).center());
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
            listed = true;
            QTest::keyClick(list, Qt::Key_Return);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "Return left the list open";
                static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
            }
        });
        QMenu* menu = main->menu(QLatin1String(menuName));
        QAction* action = main->command(QLatin1String(entry));
        ASSERT_TRUE(menu && action);
        QTest::mouseClick(main->menuBar(), Qt::LeftButton, {}, main->menuBar()->actionGeometry(menu->menuAction()).center());
        ASSERT_EQ(QApplication::activePopupWidget(), menu);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        EXPECT_TRUE(listed);
    }

    // How many editors a screenful is, with the main window where it
    // stands: Vehicle -> Open of every row, answered No; the editors are
    // closed again.
    int measureScreenful()
    {
        prompts.fake.answers = {UserPrompt::Answer::No};
        openEveryRow("mnuVhl", "mnuVhlOpen");
        const auto first = editors<frmVhl>();
        const int screenful = static_cast<int>(first.size());
        for (frmVhl* e : first)
            delete e;
        EXPECT_GT(screenful, 4);
        return screenful;
    }

    static QString question(int open, int others)
    {
        return QStringLiteral("%1 of the %2 vehicles you chose are open, and their editors fill the screen. Open the "
                              "other %3 as well?")
            .arg(open)
            .arg(kUnits)
            .arg(others);
    }
};

// No: the editors that fill the screen stay, each at a place of its own in
// the cascade, and no more are made.
TEST_F(OpenMany, EveryVehicleChosenAsksOnceTheScreenIsFullAndNoOpensNoMore)
{
    prompts.fake.answers = {UserPrompt::Answer::No};
    openEveryRow("mnuVhl", "mnuVhlOpen");
    const auto opened = editors<frmVhl>();
    ASSERT_GT(opened.size(), 1u);
    ASSERT_LT(opened.size(), size_t(kUnits));
    const int n = static_cast<int>(opened.size());
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Open Vehicle"));
    EXPECT_EQ(prompts.fake.shown[0].text, question(n, kUnits - n));
    EXPECT_EQ(prompts.fake.shown[0].buttons, UserPrompt::Buttons::YesNo);
    EXPECT_FALSE(prompts.fake.shown[0].atStake) << "No or Yes, nothing is lost";
    // A screenful: every editor at its own place, and one more would start
    // the cascade again at its first.
    QSet<QPoint> places;
    for (frmVhl* e : opened)
        places.insert(e->pos());
    EXPECT_EQ(places.size(), n);
    EXPECT_TRUE(main->screenFullOfEditorsFor(opened.back()));
    EXPECT_EQ(opened.front()->vhl->Name, QStringLiteral("Convoy 001"));
}

// The screenful is the editors on the screen, whatever the cascade's place:
// after editors opened and closed one at a time (the cascade left halfway
// down the screen), the question comes once a screenful is open, counting
// the editors left open from before. (It came at the cascade's next start
// over, with the screen nearly empty.)
TEST_F(OpenMany, TheScreenfulIsTheEditorsOnTheScreen)
{
    int screenful = 0;
    ASSERT_NO_FATAL_FAILURE(screenful = measureScreenful());
    DatabaseCommands* commands = DatabaseCommands::instance();
    ASSERT_NE(commands, nullptr);
    for (int i = 0; i < screenful + screenful / 2; ++i)
        delete commands->zDoVehicleOpen(gVehicles[i % kUnits]);
    ASSERT_TRUE(editors<frmVhl>().empty());
    for (const int before : {0, 3}) {
        SCOPED_TRACE(std::to_string(before) + " editors open before");
        for (int i = 0; i < before; ++i)
            commands->zDoVehicleOpen(gVehicles[kUnits - 1 - i]);
        prompts.fake.shown.clear();
        prompts.fake.answers = {UserPrompt::Answer::No};
        openEveryRow("mnuVhl", "mnuVhlOpen");
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].text.toStdString(),
                  question(screenful - before, kUnits - (screenful - before)).toStdString());
        const auto open = editors<frmVhl>();
        EXPECT_EQ(static_cast<int>(open.size()), screenful);
        for (frmVhl* e : open)
            delete e;
    }
}

// The screenful is what the cascade really has: the editors cascade from
// below the main window where it stood when the cascade began, so a main
// window moved down the screen since the program started changes nothing
// of when the question comes. (The places were counted from below the main
// window where it stood at the question: moved two thirds of the way down,
// it asked after one editor; halfway down, after a few, with most of the
// screen empty.)
TEST_F(OpenMany, TheScreenfulIsTheCascadesPlacesWhereverTheMainWindowWasMovedSince)
{
    int screenful = 0;
    ASSERT_NO_FATAL_FAILURE(screenful = measureScreenful());
    const QRect screen = main->screen()->geometry();
    for (const double down : {0.68, 0.5}) {
        SCOPED_TRACE("main window moved to " + std::to_string(down) + " of the screen's height");
        // The program as it starts, its main window then moved down.
        main.reset();
        main = std::make_unique<frmMain>();
        new DatabaseCommands(*main);
        main->show();
        ASSERT_NO_FATAL_FAILURE(makeActive(main.get()));
        main->move(main->x(), screen.top() + static_cast<int>(screen.height() * down));
        ASSERT_GT(main->y(), screen.top() + screen.height() / 3);
        prompts.fake.shown.clear();
        prompts.fake.answers = {UserPrompt::Answer::No};
        openEveryRow("mnuVhl", "mnuVhlOpen");
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].text.toStdString(),
                  question(screenful, kUnits - screenful).toStdString());
        // Each at a place of its own, and each on the screen.
        const auto open = editors<frmVhl>();
        QSet<QPoint> places;
        for (frmVhl* e : open) {
            places.insert(e->pos());
            EXPECT_TRUE(screen.contains(e->geometry())) << e->x() << "," << e->y();
        }
        EXPECT_EQ(places.size(), static_cast<int>(open.size()));
        for (frmVhl* e : open)
            delete e;
    }
}

// Yes: the others open under a progress dialog; its Cancel, clicked with
// the mouse, stops the opening.
TEST_F(OpenMany, AfterYesTheProgressDialogsCancelStopsTheOpening)
{
    prompts.fake.answers = {UserPrompt::Answer::Yes};
    int screenful = 0;
    test::WhileProgressShows watch([&](frmProg& progress) {
        const int now = static_cast<int>(editors<frmVhl>().size());
        if (!screenful)
            screenful = now;
        if (now >= screenful + 10) {
            watch.stop();
            QTest::mouseClick(progress.PButCancel(), Qt::LeftButton);
        }
    });
    openEveryRow("mnuVhl", "mnuVhlOpen");
    watch.stop();
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    ASSERT_GT(screenful, 0);
    const int n = static_cast<int>(editors<frmVhl>().size());
    EXPECT_GE(n, screenful + 10);
    EXPECT_LE(n, screenful + 11) << "the opening stopped at the Cancel";
    EXPECT_EQ(widgetIndicators().progressDialog(), nullptr);
}

// What opens after Yes is what was chosen, whatever happens to the lists
// meanwhile: another program deletes the first five vehicles from the file,
// and the file is read again while the editors open. Vehicle -> Open and
// Delete Vehicle chosen meanwhile are refused, with a message that names
// the opening and how to stop it. (The opening read the lists by position as
// it went on: after the file was read again, each later editor held the
// vehicle five places further on, and five chosen vehicles never opened;
// the delete went ahead in the middle of the opening, and a second Open
// list held it while it was up.)
TEST_F(OpenMany, AfterYesWhatOpensIsWhatWasChosen)
{
    prompts.fake.answers = {UserPrompt::Answer::Yes};
    // Leaves each list the commands show with Cancel, noting its title.
    struct LeaveLists : QObject {
        QStringList titles;
        LeaveLists() { qApp->installEventFilter(this); }
        ~LeaveLists() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* list = qobject_cast<UnitListDialog*>(watched);
            if (list && event->type() == QEvent::Show) {
                titles << list->windowTitle();
                QTimer::singleShot(0, list, [list] { list->done(QDialog::Rejected); });
            }
            return false;
        }
    };
    int screenful = 0;
    std::unique_ptr<LeaveLists> lists;
    QString refusal;
    test::WhileProgressShows watch([&](frmProg& progress) {
        const int now = static_cast<int>(editors<frmVhl>().size());
        if (!screenful) {
            screenful = now;
            ASSERT_TRUE(test::writeFile(manyUnitsPath(), manyUnits(kUnits, 6)));
            // The file is read again (as a save of an editor's reads it);
            // a list of Vehicle -> Open or Delete Vehicle that showed
            // would be left with Cancel.
            zDatabase().follow();
            lists = std::make_unique<LeaveLists>();
            for (const char* command : {"mnuVhlOpen", "mnuVHlDel"})
                main->command(QLatin1String(command))->trigger();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    refusal = box->text();
                    box->close();
                }
        }
        if (now >= screenful + 10) {
            watch.stop();
            QTest::mouseClick(progress.PButCancel(), Qt::LeftButton);
        }
    });
    openEveryRow("mnuVhl", "mnuVhlOpen");
    watch.stop();
    ASSERT_GT(screenful, 0);
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->titles, QStringList()) << "a list showed during the opening";
    lists.reset();
    EXPECT_EQ(refusal, QStringLiteral("Open Vehicle is running. Wait until it has finished, or stop it with Cancel "
                                      "in its progress window, and then try again."));
    QStringList opened, chosen;
    for (frmVhl* e : editors<frmVhl>())
        opened << e->vhl->Name;
    for (int i = 1; i <= opened.size(); ++i)
        chosen << QStringLiteral("Convoy %1").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(opened, chosen);
}

// The program's exit during the opening, before the question (no progress
// window yet): the opening stops at once, and the program ends as soon as
// it has. (The main window and the editors open were closed at once, the
// opening went on without a main window to the question, and the program
// ended only after it.)
TEST_F(OpenMany, TheExitBeforeTheQuestionStopsTheOpeningAndThenEndsTheProgram)
{
    prompts.fake.answers = {UserPrompt::Answer::Yes};
    bool unloaded = false;
    QObject::connect(main.get(), &frmMain::unloaded, main.get(), [&] { unloaded = true; });
    // The close box clicked as the third editor comes up: the window
    // system's close request, taken among the events the opening lets run.
    struct CloseAtThird : QObject {
        frmMain& main;
        int shown = 0;
        int shownAfterClose = 0;
        bool mainOpenAfterClose = true;
        explicit CloseAtThird(frmMain& m) : main(m) { qApp->installEventFilter(this); }
        ~CloseAtThird() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Show || !qobject_cast<frmVhl*>(watched))
                return false;
            if (++shown == 3) {
                QCloseEvent close;
                QApplication::sendEvent(&main, &close);
                mainOpenAfterClose = main.isVisible();
            } else if (shown > 3) {
                ++shownAfterClose;
            }
            return false;
        }
    } closer(*main);
    openEveryRow("mnuVhl", "mnuVhlOpen");
    EXPECT_EQ(closer.shown, 3);
    EXPECT_EQ(closer.shownAfterClose, 0) << "the opening went on after the exit";
    EXPECT_TRUE(closer.mainOpenAfterClose) << "the main window closed under the opening";
    EXPECT_TRUE(prompts.fake.shown.empty()) << "the exit asked about the opening";
    // The work has returned: the exit is made.
    EXPECT_TRUE(QTest::qWaitFor([&] { return unloaded; }, static_cast<int>(test::timeLimitMs(5000))))
        << "the program did not end";
}

// The fighter list lets one fighter be chosen for Open: Ctrl+A chooses no
// more, and one editor opens.
TEST_F(OpenMany, OpenFighterWithCtrlAOpensOneFighter)
{
    openEveryRow("mnuFighter", "mnuFighterOpen");
    EXPECT_EQ(editors<frmFtr>().size(), 1u);
    EXPECT_TRUE(prompts.fake.shown.empty());
}

} // namespace
