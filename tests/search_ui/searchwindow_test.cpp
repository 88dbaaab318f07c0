// The search window offscreen: databases added, criteria made in the
// criteria dialog, a search, its counts, sorting, opening a vehicle and a
// fighter in their editors, the page guard, and the mended faults (a file
// replaced after it was listed, a file deleted after the search, a second
// search that finds nothing, no second search while units open).
#include "search/ui/frmsrch.h"
#include "search/ui/frmcriteria.h"
#include "search/ui/searchcommand.h"

#include "database/ui/databasecommands.h"
#include "database/ui/editorfactory.h"
#include "database/ui/mainwindow.h"

#include "core/errorreport.h"
#include "core/indicators.h"
#include "core/ui/widgetindicators.h"

#include "gui_app.h"
#include "searchfiles.h"
#include "test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
#define KORVATH_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define KORVATH_HEAP_FROM_SANITIZER 1
#endif
#endif
#ifndef KORVATH_HEAP_FROM_SANITIZER
#include <malloc.h>
#endif

namespace korvath::search {
namespace {

using test::FighterSpec;
using test::onNextModal;
using test::PromptScope;
using test::VehicleSpec;
using Answer = UserPrompt::Answer;

// Stand-in editor windows that keep the unit they were given.
class FakeFactories : public VehicleEditorFactory, public FighterEditorFactory {
public:
    QWidget* createVehicleEditor(std::unique_ptr<Vehicle> vhl, bool) override
    {
        vehicles.push_back(vhl->Name);
        vehicleUnits.push_back(std::move(vhl)); // an editor owns its unit as long as it lives
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("frmVhl"));
        windows.push_back(w);
        return w;
    }
    QWidget* createFighterEditor(std::unique_ptr<Fighter> ftr, bool) override
    {
        fighters.push_back(ftr->Name);
        fighterUnits.push_back(std::move(ftr));
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("frmFtr"));
        windows.push_back(w);
        return w;
    }
    QStringList vehicles;
    QStringList fighters;
    std::vector<QPointer<QWidget>> windows;
    std::vector<std::unique_ptr<Vehicle>> vehicleUnits;
    std::vector<std::unique_ptr<Fighter>> fighterUnits;
};

QStringList column(const QTreeWidget* list, int c)
{
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        out << list->topLevelItem(r)->text(c);
    return out;
}

// The texts of column c of a list read from its model, as the view shows
// them.
QStringList column(const QTreeView* list, int c)
{
    QStringList out;
    const QAbstractItemModel* model = list->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, c).data().toString();
    return out;
}

int rowCount(const QTreeView* list) { return list->model()->rowCount(); }

// The bytes the program's heap holds in use.
size_t heapInUse()
{
#ifdef KORVATH_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// Writes down every change of the pointer with the number of result rows
// listed at that moment, and every sort of the result list.
class PointerLog : public Indicators {
public:
    explicit PointerLog(const QAbstractItemModel* results) : results_(results)
    {
        QObject::connect(results, &QAbstractItemModel::layoutChanged, [this] { events << QStringLiteral("sorted"); });
        setIndicators(this);
    }
    ~PointerLog() override { setIndicators(nullptr); }
    void mouseBusy() override { events << QStringLiteral("busy"); }
    void mouseNormal() override { events << QStringLiteral("normal with %1 rows").arg(results_->rowCount()); }
    QStringList events;
private:
    const QAbstractItemModel* results_;
};

// Notes for each message the pointer's changes made before it, and its title
// with whether the busy pointer was on as it came up.
class PointerAtMessages : public test::FakePrompt {
public:
    explicit PointerAtMessages(const PointerLog& log) : log_(log) {}
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
    {
        before << log_.events.join(QStringLiteral(", "));
        const bool busy = !log_.events.isEmpty() && log_.events.last() == QStringLiteral("busy");
        seen << title + (busy ? QStringLiteral(" under the busy pointer") : QString());
        return FakePrompt::message(icon, title, text, buttons);
    }
    QStringList before;
    QStringList seen;
private:
    const PointerLog& log_;
};

// Fills the criteria dialog when it comes up: kind, type entry, both bases
// and all levels, then Done.
void answerCriteria(bool fighter, int typeEntry)
{
    onNextModal([fighter, typeEntry](QWidget* w) {
        auto* d = qobject_cast<frmCriteria*>(w);
        ASSERT_NE(d, nullptr);
        if (fighter)
            QTest::mouseClick(d->RButMoveType(1), Qt::LeftButton, {}, QPoint(6, 6));
        d->cmboMovementType()->setCurrentIndex(typeEntry);
        emit d->cmboMovementType()->activated(typeEntry);
        for (int i = 0; i < 2; ++i)
            if (d->CBoxBase(i)->isEnabled())
                d->CBoxBase(i)->setChecked(true);
        for (int i = 0; i < 3; ++i)
            d->CBoxLevel(i)->setChecked(true);
        QTest::mouseClick(d->PButDone(), Qt::LeftButton);
    });
}

class SearchWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureGuiApp(); }

    void SetUp() override
    {
        setVehicleEditorFactory(&factories);
        setFighterEditorFactory(&factories);
        main = std::make_unique<frmMain>();
        new DatabaseCommands(*main);
        window = new frmSrch(main.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        a = write("a.krd", test::databaseBytes({{"Heavy", 0, 0, 1, 100, 3}, {"Light", 2, 1, 2, 45, 8}}));
        b = write("b.krd", test::databaseBytes({{"Wheel", 1, 0, 1, 20}}, {{"Ftr", 1, 0, 2, 50, 6}}));
        c = write("c.krd", test::databaseBytes({{"Big", 0, 1, 3, 45, 4}}));
    }

    void TearDown() override
    {
        delete window.data();
        for (auto& w : factories.windows)
            delete w.data();
        main.reset();
        setVehicleEditorFactory(nullptr);
        setFighterEditorFactory(nullptr);
    }

    QString write(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        test::writeFile(path, bytes);
        return path;
    }

    // Near the left edge: a check box or option button answers a click on
    // its box or its caption only.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
    void clickTab(int index)
    {
        QTabBar* bar = window->SSTab1()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    void addCriterion(bool fighter, int typeEntry)
    {
        answerCriteria(fighter, typeEntry);
        click(window->PButAddCrit());
    }
    void selectRows(std::initializer_list<int> rows)
    {
        QTreeView* list = window->lvResult();
        list->clearSelection();
        for (int r : rows) {
            // Within the part of the cell on view: a long path makes the
            // first column wider than the list.
            const QPoint at =
                list->visualRect(list->model()->index(r, 0)).intersected(list->viewport()->rect()).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        }
    }
    int page() const { return window->SSTab1()->currentIndex(); }
    QStringList titles() const
    {
        QStringList out;
        for (const auto& m : prompts.fake.shown)
            out << m.title;
        return out;
    }

    QTemporaryDir dir;
    QString a, b, c;
    PromptScope prompts;
    FakeFactories factories;
    std::unique_ptr<frmMain> main;
    QPointer<frmSrch> window;
};

TEST_F(SearchWindow, FirstShowingAndThePageGuard)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Search"));
    EXPECT_EQ(page(), frmSrch::kPageDatabases);
    EXPECT_EQ(window->lvDB()->topLevelItemCount(), 0);
    EXPECT_EQ(window->lvCriteria()->topLevelItemCount(), 0);
    EXPECT_EQ(rowCount(window->lvResult()), 0);
    EXPECT_FALSE(window->PButSearch()->isEnabled());
    EXPECT_FALSE(window->PButOpenSelected()->isEnabled());
    EXPECT_EQ(window->LMatchCount()->text(), QStringLiteral("Total Matches: 0"));
    EXPECT_EQ(window->LSelectedCount()->text(), QStringLiteral("Total Selected: 0"));
    EXPECT_EQ(window->criteria().size(), 1);
    EXPECT_EQ(window->criteria()[0].Kind, kKindNone);

    // Without a database neither other page can be shown.
    clickTab(frmSrch::kPageCriteria);
    EXPECT_EQ(page(), frmSrch::kPageDatabases);
    clickTab(frmSrch::kPageResults);
    EXPECT_EQ(page(), frmSrch::kPageDatabases);
    EXPECT_EQ(prompts.fake.beeps, 2);

    // With one, Criteria opens, but Results needs criteria and results: the
    // guard goes back to the page that was left.
    window->addDatabase(a);
    clickTab(frmSrch::kPageCriteria);
    EXPECT_EQ(page(), frmSrch::kPageCriteria);
    clickTab(frmSrch::kPageResults);
    EXPECT_EQ(page(), frmSrch::kPageCriteria);
    EXPECT_EQ(prompts.fake.beeps, 3);
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// The database list's headers show whole from the first showing, before a
// database is added ("Vehicles" and "Fighters" were cut to "hicles" and
// "ghters"); so do the other lists' headers.
TEST_F(SearchWindow, ListHeadersShowWholeOnTheFirstShowing)
{
    window->show();
    const QList<QTreeView*> lists{window->lvDB(), window->lvCriteria(), window->lvResult()};
    for (QTreeView* list : lists) {
        const QHeaderView* header = list->header();
        for (int i = 0; i < header->count(); ++i)
            EXPECT_LE(header->sectionSizeHint(i), header->sectionSize(i))
                << list->objectName().toStdString() << ": "
                << header->model()->headerData(i, Qt::Horizontal).toString().toStdString();
    }
}

TEST_F(SearchWindow, DatabaseListRowsDuplicatesAndRemoval)
{
    for (const QString& p : {a, b, c})
        window->addDatabase(p);
    EXPECT_EQ(column(window->lvDB(), 0), (QStringList{a, b, c}));
    const QTreeWidgetItem* row = window->lvDB()->topLevelItem(0);
    EXPECT_EQ(row->text(1), QStringLiteral("2"));
    EXPECT_EQ(row->text(2), QStringLiteral("50%/50%"));
    EXPECT_EQ(row->text(3), QStringLiteral("0"));
    EXPECT_EQ(row->text(4), QStringLiteral("N/A"));

    // The same file under another spelling is refused.
    ASSERT_TRUE(QFile::link(a, dir.filePath(QStringLiteral("link.krd"))));
    window->addDatabase(dir.filePath(QStringLiteral("link.krd")));
    window->addDatabase(dir.path() + QStringLiteral("/./a.krd"));
    EXPECT_EQ(titles(), (QStringList{"Database on list", "Database on list"}));
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("That database is already on your list."));
    EXPECT_EQ(window->lvDB()->topLevelItemCount(), 3);

    // No keeps the list; Yes removes the selected row.
    window->lvDB()->topLevelItem(1)->setSelected(true);
    prompts.fake.answers = {Answer::No};
    click(window->PButRemoveDB());
    EXPECT_EQ(window->lvDB()->topLevelItemCount(), 3);
    click(window->PButRemoveDB());
    EXPECT_EQ(prompts.fake.shown.back().title, QStringLiteral("Remove from list?"));
    EXPECT_TRUE(prompts.fake.shown.back().atStake);
    EXPECT_EQ(prompts.fake.shown.back().text,
              QStringLiteral("Are you sure you want to remove the select databases from the search list?"));
    EXPECT_EQ(column(window->lvDB(), 0), (QStringList{a, c}));
}

TEST_F(SearchWindow, AddChoosesAFileInTheDialog)
{
    onNextModal([this](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open"));
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Database Files (*.krd *.KRD)")});
        dialog->selectFile(c);
        static_cast<QDialog*>(dialog)->accept();
    });
    click(window->PButAddDB());
    EXPECT_EQ(column(window->lvDB(), 0), QStringList{c});
}

// A database chosen in Add's dialog from behind a folder the user may not
// look into is not the dialog's "File not found": the dialog passes it on,
// and the check tells the folder's refusal; nothing is added. Root may look
// into any folder: run as an unprivileged user.
TEST_F(SearchWindow, AddTellsADatabaseBehindAFolderTheUserMayNotLookInto)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may look into any folder: run as an unprivileged user";
    const QString folder = QFileInfo(c).absolutePath() + QStringLiteral("/shut");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString hidden = folder + QStringLiteral("/units.krd");
    ASSERT_TRUE(QFile::copy(c, hidden));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0), 0);
    QString told;
    onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(hidden);
        told = test::acceptReadingItsMessage(dialog);
    });
    click(window->PButAddDB());
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(told.toStdString(), "");
    ASSERT_FALSE(prompts.fake.shown.empty());
    EXPECT_EQ(prompts.fake.shown.back().title, QStringLiteral("Not opened"));
    EXPECT_EQ(prompts.fake.shown.back().text,
              zRefusalText(hidden, QStringLiteral("opened"),
                           QStringLiteral("you may not open the folder '") + folder + QLatin1Char('\''),
                           NotDone::Opened, QString()));
    EXPECT_EQ(window->lvDB()->topLevelItemCount(), 0);
}

// From a program folder the user cannot write (an installed copy), Add
// starts where Open Database starts: the folder of the user's default
// database, not the program's own folder.
TEST_F(SearchWindow, AddStartsInTheDefaultDatabasesFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder: run as an unprivileged user";
    test::ScratchProgramDir program;
    test::UserFoldersScope folders;
    const test::ReadOnlyFolderScope readOnly(program.path());
    ASSERT_TRUE(readOnly.made());
    ASSERT_TRUE(QDir().mkpath(folders.dataFolder()));
    QString started;
    onNextModal([&started](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        started = dialog->directory().absolutePath();
        static_cast<QDialog*>(dialog)->reject();
    });
    click(window->PButAddDB());
    EXPECT_EQ(started, folders.dataFolder());
    EXPECT_EQ(window->lvDB()->topLevelItemCount(), 0);
}

TEST_F(SearchWindow, CriteriaAddAndRemove)
{
    window->addDatabase(a);
    addCriterion(false, 1); // tracked
    EXPECT_TRUE(window->PButSearch()->isEnabled());
    addCriterion(true, 0); // every fighter
    ASSERT_EQ(window->lvCriteria()->topLevelItemCount(), 2);
    EXPECT_EQ(column(window->lvCriteria(), 0), (QStringList{"Vehicle: Tracked", "All Fighters"}));
    EXPECT_EQ(window->lvCriteria()->topLevelItem(1)->text(1), QStringLiteral("I.S. or Clan"));
    EXPECT_EQ(window->lvCriteria()->topLevelItem(1)->text(2), QStringLiteral("Level 1,2,3"));

    // A cancelled dialog adds nothing.
    onNextModal([](QWidget* w) { QTest::mouseClick(qobject_cast<frmCriteria*>(w)->PButCancel(), Qt::LeftButton); });
    click(window->PButAddCrit());
    EXPECT_EQ(window->lvCriteria()->topLevelItemCount(), 2);

    window->lvCriteria()->topLevelItem(0)->setSelected(true);
    click(window->PButRemoveCrit());
    EXPECT_EQ(prompts.fake.shown.back().title, QStringLiteral("Remove?"));
    EXPECT_TRUE(prompts.fake.shown.back().atStake);
    EXPECT_EQ(column(window->lvCriteria(), 0), QStringList{"All Fighters"});
    EXPECT_EQ(window->lvCriteria()->topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("key0"));
    EXPECT_TRUE(window->PButSearch()->isEnabled());
    window->lvCriteria()->topLevelItem(0)->setSelected(true);
    click(window->PButRemoveCrit());
    EXPECT_EQ(window->lvCriteria()->topLevelItemCount(), 0);
    EXPECT_FALSE(window->PButSearch()->isEnabled());
    EXPECT_EQ(window->criteria()[0].Kind, kKindNone);
}

TEST_F(SearchWindow, SearchSortAndOpenAVehicleAndAFighter)
{
    for (const QString& p : {a, b, c})
        window->addDatabase(p);
    addCriterion(false, 1); // tracked vehicles
    addCriterion(true, 0);  // every fighter
    click(window->PButSearch());
    EXPECT_TRUE(prompts.fake.shown.empty());
    EXPECT_EQ(page(), frmSrch::kPageResults);
    EXPECT_EQ(column(window->lvResult(), 0), (QStringList{"Heavy", "Ftr", "Big"}));
    EXPECT_EQ(column(window->lvResult(), 1), (QStringList{"Tracked", "Aerospace Fighter", "Tracked"}));
    EXPECT_EQ(column(window->lvResult(), 6), (QStringList{a, b, c}));
    EXPECT_EQ(window->LMatchCount()->text(), QStringLiteral("Total Matches: 3"));

    // By text, always ascending: "100" before "45" before "50".
    QHeaderView* header = window->lvResult()->header();
    const auto clickHeader = [header](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    clickHeader(4);
    EXPECT_EQ(column(window->lvResult(), 4), (QStringList{"100", "45", "50"}));
    clickHeader(4);
    EXPECT_EQ(column(window->lvResult(), 4), (QStringList{"100", "45", "50"}));
    EXPECT_EQ(window->resultSortColumn(), 4);

    selectRows({0, 2});
    EXPECT_EQ(window->LSelectedCount()->text(), QStringLiteral("Total Selected: 2"));
    EXPECT_TRUE(window->PButOpenSelected()->isEnabled());
    click(window->PButOpenSelected());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(factories.vehicles, QStringList{"Heavy"});
    EXPECT_EQ(factories.fighters, QStringList{"Ftr"});
    EXPECT_TRUE(prompts.fake.shown.empty());

    // Shown again, the window is as it was left.
    window->show();
    EXPECT_EQ(page(), frmSrch::kPageResults);
    EXPECT_EQ(rowCount(window->lvResult()), 3);
    EXPECT_EQ(window->LSelectedCount()->text(), QStringLiteral("Total Selected: 2"));
}

TEST_F(SearchWindow, TheBusyPointerStaysUntilTheResultsAreListedAndWhileTheySort)
{
    for (const QString& p : {a, b, c})
        window->addDatabase(p);
    addCriterion(false, 0); // every vehicle
    PointerLog log(window->lvResult()->model());
    click(window->PButSearch());
    EXPECT_EQ(log.events, (QStringList{"busy", "normal with 4 rows"}));
    log.events.clear();
    QHeaderView* header = window->lvResult()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    EXPECT_EQ(log.events, (QStringList{"busy", "sorted", "normal with 4 rows"}));
    EXPECT_EQ(column(window->lvResult(), 0), (QStringList{"Big", "Heavy", "Light", "Wheel"}));

    // A search that finds nothing ends the pointer before it says so.
    test::writeFile(a, test::databaseBytes({}));
    test::writeFile(b, test::databaseBytes({}));
    test::writeFile(c, test::databaseBytes({}));
    window->SSTab1()->setCurrentIndex(frmSrch::kPageCriteria);
    log.events.clear();
    PointerAtMessages watching(log);
    ScopedPrompt scope(&watching);
    click(window->PButSearch());
    EXPECT_EQ(log.events, (QStringList{"busy", "normal with 0 rows"}));
    ASSERT_FALSE(watching.before.isEmpty());
    EXPECT_EQ(watching.before.last(), QStringLiteral("busy, normal with 0 rows"));
}

// A database that cannot be read when the search or Open Selected comes to
// it is reported with the normal pointer; the busy pointer comes back for
// the rest of the work and ends with it.
TEST_F(SearchWindow, NoMessageUnderTheBusyPointer)
{
    for (const QString& p : {a, b, c})
        window->addDatabase(p);
    addCriterion(false, 0); // every vehicle
    PointerLog log(window->lvResult()->model());
    PointerAtMessages watching(log);
    ScopedPrompt scope(&watching);

    test::writeFile(b, "not a database");
    test::writeFile(c, test::databaseBytes({{"Big", 0, 1, 3, 45, 4}}, {}, 3)); // another version
    click(window->PButSearch());
    EXPECT_EQ(watching.seen, (QStringList{"Unable to certify", "Wrong DB version"}));
    EXPECT_EQ(column(window->lvResult(), 0), (QStringList{"Heavy", "Light"}));
    EXPECT_EQ(log.events.last(), QStringLiteral("normal with 2 rows"));

    // Open Selected: one row's unit has gone, the other's file cannot be read.
    selectRows({0, 1});
    test::writeFile(a, test::databaseBytes({{"Heavy", 0, 0, 1, 100, 3}}));
    watching.seen.clear();
    click(window->PButOpenSelected());
    EXPECT_EQ(factories.vehicles, QStringList{"Heavy"});
    EXPECT_EQ(watching.seen, QStringList{"Database changed"});
    window->show();
    selectRows({0});
    ASSERT_TRUE(QFile::remove(a));
    watching.seen.clear();
    click(window->PButOpenSelected());
    EXPECT_EQ(watching.seen, QStringList{"Error"});
    EXPECT_TRUE(log.events.last().startsWith(QStringLiteral("normal")));
}

// Open Selected with every row of a large search chosen opens editors
// until they fill the screen, then asks once, as Open Vehicle does: No opens
// no more, Yes opens the others under a progress dialog that goes with the
// last of them.
TEST_F(SearchWindow, OpenSelectedAsksOnceTheEditorsFillTheScreen)
{
    constexpr int kUnits = 150;
    std::vector<VehicleSpec> vehicles;
    for (int i = 0; i < kUnits; ++i)
        vehicles.push_back({QStringLiteral("Convoy %1").arg(i, 3, 10, QLatin1Char('0'))});
    window->addDatabase(write("many.krd", test::databaseBytes(vehicles)));
    addCriterion(false, 0);
    click(window->PButSearch());
    ASSERT_EQ(rowCount(window->lvResult()), kUnits);
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::No ? "No" : "Yes");
        for (auto& w : factories.windows)
            delete w.data();
        factories.windows.clear();
        factories.vehicles.clear();
        prompts.fake.shown.clear();
        prompts.fake.answers = {answer};
        window->show();
        QTreeView* list = window->lvResult();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        click(window->PButOpenSelected());
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        const auto& asked = prompts.fake.shown[0];
        EXPECT_EQ(asked.title, QStringLiteral("Open Selected"));
        EXPECT_EQ(asked.buttons, UserPrompt::Buttons::YesNo);
        const int n = static_cast<int>(asked.text.section(QLatin1Char(' '), 0, 0).toInt());
        ASSERT_GT(n, 0);
        ASSERT_LT(n, kUnits);
        EXPECT_EQ(asked.text, QStringLiteral("%1 of the %2 units you chose are open, and their editors fill the screen. "
                                             "Open the other %3 as well?")
                                  .arg(n)
                                  .arg(kUnits)
                                  .arg(kUnits - n));
        EXPECT_EQ(factories.vehicles.size(), answer == Answer::No ? n : kUnits);
        EXPECT_EQ(factories.vehicles.first(), QStringLiteral("Convoy 000"));
        EXPECT_EQ(widgetIndicators().progressDialog(), nullptr);
    }
}

// A row of the result list costs a few dozen bytes, not a widget item's
// kilobytes, and Done keeps no more than the rows.
TEST_F(SearchWindow, ManyResultsHoldLittleMemory)
{
    constexpr int kFiles = 10;
    constexpr int kVehicles = 2000;
    std::vector<VehicleSpec> vehicles;
    for (int i = 0; i < kVehicles; ++i)
        vehicles.push_back({QStringLiteral("Vehicle number %1").arg(i), int16_t(i % 8), int16_t(i % 2),
                            int16_t(1 + i % 3), int16_t(5 + i % 90), int16_t(1 + i % 9)});
    const QByteArray bytes = test::databaseBytes(vehicles);
    for (int f = 0; f < kFiles; ++f)
        window->addDatabase(write(QStringLiteral("many%1.krd").arg(f).toLatin1().constData(), bytes));
    addCriterion(false, 0);
    constexpr size_t kRows = size_t(kFiles) * kVehicles;

    const size_t before = heapInUse();
    click(window->PButSearch());
    ASSERT_EQ(size_t(rowCount(window->lvResult())), kRows);
    window->lvResult()->viewport()->repaint();
    const size_t listed = heapInUse();
    EXPECT_LT((listed - std::min(listed, before)) / kRows, 300u);
    click(window->PButDone());
    const size_t done = heapInUse();
    EXPECT_LT((done - std::min(done, before)) / kRows, 300u);
}

TEST_F(SearchWindow, FilesThatChangedAndASearchThatFindsNothing)
{
    for (const QString& p : {a, b, c})
        window->addDatabase(p);
    addCriterion(false, 0); // every vehicle
    // b.krd is replaced by something else after it was listed: skipped
    // with one message naming it, the others are searched.
    test::writeFile(b, "not a database");
    click(window->PButSearch());
    EXPECT_EQ(titles(), QStringList{"Unable to certify"});
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(b));
    EXPECT_EQ(column(window->lvResult(), 0), (QStringList{"Heavy", "Light", "Big"}));

    // c.krd is deleted after the search: its row opens nothing and says so.
    selectRows({1, 2});
    ASSERT_TRUE(QFile::remove(c));
    prompts.fake.shown.clear();
    click(window->PButOpenSelected());
    EXPECT_EQ(factories.vehicles, QStringList{"Light"});
    EXPECT_EQ(titles(), QStringList{"Error"});
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(c));

    // A second search that finds nothing starts the counts afresh.
    window->show();
    window->SSTab1()->setCurrentIndex(frmSrch::kPageCriteria);
    test::writeFile(a, test::databaseBytes({}));
    prompts.fake.shown.clear();
    click(window->PButSearch());
    EXPECT_EQ(titles(), (QStringList{"Unable to certify", "Error", "Search result empty"}));
    EXPECT_EQ(prompts.fake.shown.back().text,
              QStringLiteral("There were no units that fit your search criteria in the selected databases."));
    EXPECT_EQ(rowCount(window->lvResult()), 0);
    EXPECT_EQ(window->LMatchCount()->text(), QStringLiteral("Total Matches: 0"));
    EXPECT_EQ(window->LSelectedCount()->text(), QStringLiteral("Total Selected: 0"));
    EXPECT_FALSE(window->PButOpenSelected()->isEnabled());
    EXPECT_EQ(page(), frmSrch::kPageCriteria);
    clickTab(frmSrch::kPageResults);
    EXPECT_EQ(page(), frmSrch::kPageCriteria);
}

TEST_F(SearchWindow, CancelledChoicesAndARemovedDatabaseWhoseResultsStillOpen)
{
    // Cancel in the file dialog changes nothing and says nothing.
    onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    click(window->PButAddDB());
    EXPECT_EQ(window->lvDB()->topLevelItemCount(), 0);
    EXPECT_TRUE(prompts.fake.shown.empty());

    window->addDatabase(a);
    addCriterion(false, 0);
    // Yes with no criterion selected removes nothing and keeps Search on.
    click(window->PButRemoveCrit());
    EXPECT_EQ(window->lvCriteria()->topLevelItemCount(), 1);
    EXPECT_TRUE(window->PButSearch()->isEnabled());

    click(window->PButSearch());
    ASSERT_EQ(rowCount(window->lvResult()), 2);
    window->lvDB()->topLevelItem(0)->setSelected(true);
    click(window->PButRemoveDB());
    EXPECT_EQ(window->lvDB()->topLevelItemCount(), 0);
    EXPECT_EQ(rowCount(window->lvResult()), 2);
    selectRows({1});
    click(window->PButOpenSelected());
    EXPECT_EQ(factories.vehicles, QStringList{"Light"});
}

TEST_F(SearchWindow, SearchRefusals)
{
    click(window->PButSearch()); // disabled: nothing happens
    EXPECT_TRUE(prompts.fake.shown.empty());
    window->PButSearch_Click();
    EXPECT_EQ(titles(), QStringList{"No Databases"});
    window->addDatabase(a);
    window->PButSearch_Click();
    EXPECT_EQ(titles(), (QStringList{"No Databases", "No Criteria"}));
    EXPECT_EQ(prompts.fake.shown[1].text, QStringLiteral("You have not defined any search criteria."));
    EXPECT_EQ(prompts.fake.beeps, 2);
    window->PButOpenSelected_Click();
    EXPECT_EQ(titles().last(), QStringLiteral("Nothing selected"));
    EXPECT_FALSE(window->PButOpenSelected()->isEnabled());
}

// Opens nothing, but tries to start the search again the way a user's
// click on the main window's menu would while units open.
class ReenteringOpener : public UnitOpener {
public:
    explicit ReenteringOpener(frmMain& main) : main_(main) {}
    void openVehicle(const Vehicle&) override
    {
        main_.command(QStringLiteral("mnuSearch"))->trigger();
        visibleDuringOpen = searchWindow() && searchWindow()->isVisible();
        ++opened;
    }
    void openFighter(const Fighter&) override {}
    frmMain& main_;
    bool visibleDuringOpen = true;
    int opened = 0;
};

TEST_F(SearchWindow, TheSearchCommandShowsTheOneWindowAndCannotReenterWhileOpening)
{
    delete window.data();
    bindSearchCommand(*main);
    QAction* command = main->command(QStringLiteral("mnuSearch"));
    ASSERT_TRUE(command->isEnabled());
    onNextModal([](QWidget* w) {
        auto* s = qobject_cast<frmSrch*>(w);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->isModal());
        QTest::mouseClick(s->PButDone(), Qt::LeftButton);
    });
    command->trigger();
    frmSrch* first = searchWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isVisible());
    first->addDatabase(a);

    // Done keeps it; the next command shows the same window, unchanged.
    ReenteringOpener opener(*main);
    first->setOpener(&opener);
    onNextModal([first](QWidget* w) {
        EXPECT_EQ(w, first);
        EXPECT_EQ(first->lvDB()->topLevelItemCount(), 1);
        answerCriteria(false, 0);
        QTest::mouseClick(first->PButAddCrit(), Qt::LeftButton);
        QTest::mouseClick(first->PButSearch(), Qt::LeftButton);
        first->lvResult()->selectAll();
        QTest::mouseClick(first->PButOpenSelected(), Qt::LeftButton);
    });
    command->trigger();
    EXPECT_EQ(opener.opened, 2);
    EXPECT_FALSE(opener.visibleDuringOpen);
    EXPECT_EQ(searchWindow(), first);

    // A close through the frame unloads it: the next command sets up anew.
    onNextModal([](QWidget* w) { w->close(); });
    command->trigger();
    onNextModal([](QWidget* w) {
        auto* s = qobject_cast<frmSrch*>(w);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->lvDB()->topLevelItemCount(), 0);
        QTest::mouseClick(s->PButDone(), Qt::LeftButton);
    });
    command->trigger();
}

} // namespace
} // namespace korvath::search
