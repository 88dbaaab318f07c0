// The busy pointer of the unit lists: held from the command until the list
// is on the screen (its rows painted), and never left on by a command that
// ends without showing it.
#include "real_editors.h"

#include "database/ui/unitlistdialog.h"

#include "core/indicators.h"
#include "core/ui/widgetindicators.h"

#include <QAction>
#include <QTreeWidget>

#include <functional>

using namespace korvath;

namespace {

class BusyPointer : public test::RealEditors {
protected:
    void SetUp() override
    {
        test::RealEditors::SetUp();
        setIndicators(&widgetIndicators());
        zMouseNormal();
    }
    void TearDown() override
    {
        zMouseNormal();
        setIndicators(nullptr);
        test::RealEditors::TearDown();
    }
    test::PromptScope prompts;
};

// Every unit-list command chosen while another database operation runs (an
// import letting window events through): the command is refused, and the
// pointer is as it was, both at once and after the operation. The delete
// commands once brought their list up to date under the busy pointer before
// they looked whether an operation ran, and the pointer stayed busy until a
// list was next shown.
TEST_F(BusyPointer, AUnitListCommandRefusedDuringAnOperationLeavesThePointerAsItWas)
{
    const char* const commands[] = {"mnuVHlDel",      "butVHLDel",  "mnuFighterDel", "butDelFtr",
                                    "mnuVhlOpen",     "butVHLOpen", "mnuFighterOpen", "butOpenFtr"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        zMouseNormal();
        bool ran = false;
        bool busyAfter = true;
        bool listShown = false;
        zDatabase().produceAndOpen([&] {
            ran = zDatabase().busy();
            main->command(QLatin1String(command))->trigger();
            busyAfter = zMouseIsBusy();
            for (const char* list : {"frmVOpen", "frmFOpen"})
                if (auto* w = main->findChild<QWidget*>(QLatin1String(list)))
                    listShown = listShown || w->isVisible();
            return QString();
        }, QStringLiteral("Open V2 Database"));
        EXPECT_TRUE(ran) << "the command came while the operation ran";
        EXPECT_FALSE(busyAfter) << "at the command's end";
        EXPECT_FALSE(listShown);
        QCoreApplication::processEvents();
        EXPECT_FALSE(zMouseIsBusy()) << "after the operation";
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// Watches a list's rows being painted: whether the pointer was busy at the
// first paint.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    int paints = 0;
    bool busyAtFirstPaint = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paints++ == 0)
            busyAtFirstPaint = zMouseIsBusy();
        return false;
    }
};

// The pointer held for a list's showing ends once its rows are painted,
// not when the toolkit has only been told to show it (the window is then
// not on the screen yet): for both lists, at their first showing and at a
// later one. A list hidden before it was painted ends it as it goes.
TEST_F(BusyPointer, HeldForAListUntilItsRowsArePainted)
{
    DatabaseCommands* commands = DatabaseCommands::instance();
    ASSERT_NE(commands, nullptr);
    const std::pair<const char*, std::function<UnitListDialog&()>> lists[] = {
        {"vehicles", [&]() -> UnitListDialog& { return commands->vehicleList(); }},
        {"fighters", [&]() -> UnitListDialog& { return commands->fighterList(); }},
    };
    for (const auto& [name, list] : lists) {
        for (const char* showing : {"first", "later"}) {
            SCOPED_TRACE(std::string(name) + ", " + showing + " showing");
            UnitListDialog& dialog = list(); // holds the pointer until shown
            ASSERT_TRUE(zMouseIsBusy());
            PaintWatch watch(dialog.list()->viewport());
            dialog.show();
            EXPECT_TRUE(zMouseIsBusy()) << "shown, not yet painted";
            EXPECT_TRUE(QTest::qWaitFor([] { return !zMouseIsBusy(); }, static_cast<int>(test::timeLimitMs(5000))));
            EXPECT_GE(watch.paints, 1);
            EXPECT_TRUE(watch.busyAtFirstPaint) << "the pointer ended before the rows were painted";
            dialog.hide();
        }
        SCOPED_TRACE(std::string(name) + ", hidden before it was painted");
        UnitListDialog& dialog = list();
        ASSERT_TRUE(zMouseIsBusy());
        dialog.show();
        dialog.hide();
        EXPECT_FALSE(zMouseIsBusy());
    }
}

} // namespace
