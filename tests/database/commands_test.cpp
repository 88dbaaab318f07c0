// The main window's database and unit commands, run from the menus with
// stand-in editor windows.
#include "database/ui/databasecommands.h"
#include "database/ui/editorfactory.h"
#include "database/ui/mainwindow.h"
#include "database/ui/newunitdialogs.h"
#include "database/ui/unitlistdialog.h"

#include "core/indicators.h"
#include "core/ui/widgetutil.h"

#include "filebytes.h"
#include "gui_app.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvath {
namespace {

using test::onNextModal;
using test::PromptScope;
using test::ScratchProgramDir;
using Answer = UserPrompt::Answer;

// A stand-in editor window that owns its unit.
template <class U>
class FakeEditor : public QWidget {
public:
    FakeEditor(std::unique_ptr<U> unit, bool isNew) : unit(std::move(unit)), isNew(isNew)
    {
        setObjectName(std::is_same_v<U, Vehicle> ? QStringLiteral("frmVhl") : QStringLiteral("frmFtr"));
        setProperty("wSaved", !isNew);
        resize(200, 100);
    }
    std::unique_ptr<U> unit;
    bool isNew;
};

class FakeFactories : public VehicleEditorFactory, public FighterEditorFactory {
public:
    QWidget* createVehicleEditor(std::unique_ptr<Vehicle> vhl, bool isNew) override
    {
        vehicles.push_back(new FakeEditor<Vehicle>(std::move(vhl), isNew));
        return vehicles.back();
    }
    QWidget* createFighterEditor(std::unique_ptr<Fighter> ftr, bool isNew) override
    {
        fighters.push_back(new FakeEditor<Fighter>(std::move(ftr), isNew));
        return fighters.back();
    }
    std::vector<QPointer<FakeEditor<Vehicle>>> vehicles;
    std::vector<QPointer<FakeEditor<Fighter>>> fighters;
};

// Chooses path in the file dialog that the command shows, after checking
// its title and that it lists databases whatever the letter case of their
// extension.
void answerFileDialog(const QString& path, const QString& title)
{
    onNextModal([path, title](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), title);
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Korvath Databases (*.krd *.KRD)")});
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Korvath Databases (*.krd *.KRD)"));
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept, as its Open button

    });
}

QPoint rowCentre(QTreeWidget* list, int row) { return list->visualItemRect(list->topLevelItem(row)).center(); }

class Commands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureGuiApp(); }

    void SetUp() override
    {
        setVehicleEditorFactory(&factories);
        setFighterEditorFactory(&factories);
        main = std::make_unique<frmMain>();
        commands = new DatabaseCommands(*main);
    }

    void TearDown() override
    {
        for (auto& w : factories.vehicles)
            delete w.data();
        for (auto& w : factories.fighters)
            delete w.data();
        main.reset();
        setVehicleEditorFactory(nullptr);
        setFighterEditorFactory(nullptr);
        gOpenDBFile.clear();
        gVehicles.clear();
        gFighters.clear();
    }

    // A database with the given vehicle names and fighter names, opened.
    QString openDatabase(const QStringList& vehicleNames, const QStringList& fighterNames = {})
    {
        BinWriter w;
        w.fixedText(QStringLiteral("Korvath 3 Database"), 30);
        w.i16(2);
        w.i16(static_cast<int16_t>(vehicleNames.size() - 1));
        for (const QString& n : vehicleNames) {
            auto v = zCreateVehicle(0, 1, 0);
            v->Name = n;
            v->SaveData(w);
        }
        w.i16(static_cast<int16_t>(fighterNames.size() - 1));
        for (const QString& n : fighterNames) {
            auto f = zCreateFighter(1, 0, 2);
            f->Name = n;
            f->SaveData(w);
        }
        const QString path = dir.file(QStringLiteral("units.krd"));
        EXPECT_TRUE(test::writeFile(path, w.data()));
        main->zOpenDatabase(path);
        return path;
    }

    void run(const char* command) { main->command(QLatin1String(command))->trigger(); }

    // Another program stores these units into the database at path.
    static void otherProgramStores(const QString& path, const QStringList& vehicleNames,
                                   const QStringList& fighterNames = {})
    {
        UnitList<Vehicle> theirVehicles;
        UnitList<Fighter> theirFighters;
        QString theirPath;
        KorvathDatabase other(theirVehicles, theirFighters, theirPath);
        ASSERT_TRUE(other.open(path));
        for (const QString& name : vehicleNames) {
            auto v = zCreateVehicle(0, 1, 0);
            v->Name = name;
            ASSERT_TRUE(other.store(*v));
        }
        for (const QString& name : fighterNames) {
            auto f = zCreateFighter(1, 0, 2);
            f->Name = name;
            ASSERT_TRUE(other.store(*f));
        }
    }

    ScratchProgramDir dir;
    PromptScope prompts;
    FakeFactories factories;
    std::unique_ptr<frmMain> main;
    DatabaseCommands* commands = nullptr;
};

TEST_F(Commands, EachCommandIsEnabledOnceItsPartsArePresent)
{
    for (const char* name : {"mnuFileNew", "mnuFileOpne", "mnuVhlNew", "mnuVhlOpen", "mnuVHlDel", "mnuFIghterNew",
                             "mnuFighterOpen", "mnuFighterDel", "butVHLNew", "butVHLOpen", "butVHLDel", "butNewFtr",
                             "butOpenFtr", "butDelFtr"})
        EXPECT_TRUE(main->command(QLatin1String(name))->isEnabled()) << name;
    // Version-1 files cannot be converted yet.
    EXPECT_FALSE(main->command(QStringLiteral("mnuFileUpgDB"))->isEnabled());

    setVehicleEditorFactory(nullptr);
    commands->refreshCommands();
    for (const char* name : {"mnuVhlNew", "mnuVhlOpen", "butVHLNew", "butVHLOpen"})
        EXPECT_FALSE(main->command(QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(main->command(QStringLiteral("mnuVHlDel"))->isEnabled());
    EXPECT_TRUE(main->command(QStringLiteral("mnuFIghterNew"))->isEnabled());
}

TEST_F(Commands, StartupDatabaseOpensIntoTheCaption)
{
    const QString path = openDatabase({QStringLiteral("Alpha")});
    EXPECT_EQ(main->windowTitle(), QStringLiteral("The Korvath 3.0 - ") + path);
    EXPECT_EQ(gVehicles[0].Name, QStringLiteral("Alpha"));
    main->zOpenDatabase(dir.file(QStringLiteral("missing.krd")));
    EXPECT_EQ(gOpenDBFile, path);
    EXPECT_TRUE(prompts.fake.shown.empty());
}

TEST_F(Commands, NewAndOpenDatabaseThroughTheFileDialog)
{
    const QString fresh = dir.file(QStringLiteral("fresh.krd"));
    answerFileDialog(fresh, QStringLiteral("New Database"));
    run("mnuFileNew");
    EXPECT_EQ(gOpenDBFile, fresh);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("The Korvath 3.0 - ") + fresh);

    const QString path = openDatabase({QStringLiteral("Alpha"), QStringLiteral("Bravo")});
    // Cancel opens nothing.
    onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    run("mnuFileNew");
    EXPECT_EQ(gOpenDBFile, path);
    answerFileDialog(path, QStringLiteral("Open Database"));
    run("mnuFileOpne");
    EXPECT_EQ(gVehicles.count(), 2);
}

// File -> Open Database of a symbolic link that leads nowhere: the dialog
// hands it on, and the program tells what is at the name (not the dialog's
// own "File not found"); the open database stays open.
TEST_F(Commands, OpenDatabaseOfALinkThatLeadsNowhereIsToldByTheProgram)
{
    const QString path = openDatabase({QStringLiteral("Alpha")});
    const QString link = dir.file(QStringLiteral("dangling.krd"));
    ASSERT_EQ(::symlink("gone.krd", QFile::encodeName(link).constData()), 0);
    QString dialogSaid;
    onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(link);
        dialogSaid = test::acceptReadingItsMessage(dialog);
    });
    run("mnuFileOpne");
    EXPECT_TRUE(dialogSaid.isEmpty()) << dialogSaid.toStdString();
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title.toStdString(), "Not opened");
    EXPECT_EQ(prompts.fake.shown[0].text.toStdString(),
              "'dangling.krd' cannot be opened in '" + QDir::toNativeSeparators(dir.path()).toStdString()
                  + "': it is a symbolic link to 'gone.krd', which does not exist. Nothing was opened.");
    EXPECT_EQ(gOpenDBFile, path);
}

// A name without an extension gets ".KRD"; a name with one keeps it.
TEST_F(Commands, NewDatabaseAddsTheExtensionToABareName)
{
    const struct {
        const char* typed;
        const char* created;
    } cases[] = {{"plain", "plain.KRD"}, {"own.krd", "own.krd"}, {"other.db", "other.db"}};
    for (const auto& c : cases) {
        answerFileDialog(dir.file(QLatin1String(c.typed)), QStringLiteral("New Database"));
        run("mnuFileNew");
        EXPECT_EQ(gOpenDBFile, dir.file(QLatin1String(c.created))) << c.typed;
    }
    EXPECT_TRUE(prompts.fake.shown.empty());

    // The file with the extension added is the one asked about.
    dir.write(QStringLiteral("again.KRD"), QByteArray("x"));
    prompts.fake.answers = {Answer::No};
    answerFileDialog(dir.file(QStringLiteral("again")), QStringLiteral("New Database"));
    run("mnuFileNew");
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Overwrite?"));
}

TEST_F(Commands, NewDatabaseOnAnExistingFileAsksOnce)
{
    const QString path = openDatabase({QStringLiteral("Alpha")});
    const QByteArray before = test::readFile(path);
    // The command's own question is the only one: the file dialog does not
    // ask about the existing file first.
    for (Answer answer : {Answer::No, Answer::Yes}) {
        gOpenDBFile.clear();
        prompts.fake.shown.clear();
        prompts.fake.answers = {answer};
        answerFileDialog(path, QStringLiteral("New Database"));
        run("mnuFileNew");
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Overwrite?"));
        EXPECT_TRUE(prompts.fake.shown[0].atStake) << "Yes replaces the file";
        EXPECT_EQ(gOpenDBFile, answer == Answer::Yes ? path : QString());
        EXPECT_EQ(test::readFile(path), before) << "replaced only by the first save";
    }
    EXPECT_TRUE(gVehicles.isBlank(0));
}

TEST_F(Commands, NewVehicleOpensAnUnsavedEditorWithTheDialogsChoices)
{
    onNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<frmNVhl*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->cmboBase()->setCurrentIndex(1);
        dialog->cmboLevel()->setCurrentIndex(1);
        dialog->cmboType()->setCurrentIndex(2);
        QTest::mouseClick(dialog->PButCreate(), Qt::LeftButton);
    });
    run("butVHLNew");
    ASSERT_EQ(factories.vehicles.size(), 1u);
    FakeEditor<Vehicle>* editor = factories.vehicles[0];
    EXPECT_TRUE(editor->isNew);
    EXPECT_TRUE(editor->isVisible());
    // The new editor has the focus, not the main window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
    EXPECT_EQ(QApplication::focusWindow(), editor->windowHandle());
    EXPECT_EQ(main->miWinCount(), 1);
    const Vehicle& v = *editor->unit;
    EXPECT_EQ(v.TechBase, 1);
    EXPECT_EQ(v.TechLevel, 3);
    EXPECT_EQ(v.VhlType, 2);
    EXPECT_EQ(v.Tonnage, 5);
    EXPECT_GE(v.EngineRating, 5);

    // Cancel creates nothing.
    onNextModal([](QWidget* w) {
        QTest::mouseClick(qobject_cast<NewUnitDialog*>(w)->PButCancel(), Qt::LeftButton);
    });
    run("mnuVhlNew");
    EXPECT_EQ(factories.vehicles.size(), 1u);
}

TEST_F(Commands, OpenVehicleOpensEachChosenVehicleOnACopy)
{
    run("mnuVhlOpen");
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("No Vehicles"));
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("There are no vehicles within this database."));

    openDatabase({QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")});
    onNextModal([this](QWidget*) {
        QTreeWidget* list = commands->vehicleList().lvVHLs();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(list, 2));
        QTest::mouseClick(commands->vehicleList().PButOpen(), Qt::LeftButton);
    });
    run("mnuVhlOpen");
    ASSERT_EQ(factories.vehicles.size(), 2u);
    EXPECT_FALSE(factories.vehicles[0]->isNew);
    EXPECT_EQ(factories.vehicles[0]->unit->Name, QStringLiteral("Alpha"));
    EXPECT_EQ(factories.vehicles[1]->unit->Name, QStringLiteral("Charlie"));
    EXPECT_NE(factories.vehicles[1]->unit.get(), &gVehicles[2]);
    EXPECT_EQ(main->miWinCount(), 2);
}

TEST_F(Commands, AnOpenedEditorSavesIntoItsOwnEntry)
{
    openDatabase({QStringLiteral("Alpha")});
    commands->zDoVehicleOpen(gVehicles[0]);
    ASSERT_EQ(factories.vehicles.size(), 1u);
    Vehicle& vhl = *factories.vehicles[0]->unit;
    // Its first save meets the entry it was opened from.
    prompts.fake.answers = {Answer::Yes};
    ASSERT_TRUE(zSaveVehicle(vhl));
    EXPECT_EQ(prompts.fake.shown.size(), 1u);
    // Its next saves replace its own entry, also under a new name.
    vhl.Name = QStringLiteral("Alpha Two");
    ASSERT_TRUE(zSaveVehicle(vhl));
    EXPECT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(gVehicles.count(), 1);
    EXPECT_EQ(gVehicles[0].Name, QStringLiteral("Alpha Two"));
}

TEST_F(Commands, DeleteVehicleAsksForTheChosenOneAndRestoresTheDialog)
{
    const QString path = openDatabase({QStringLiteral("Alpha"), QStringLiteral("Bravo")});
    const QByteArray before = test::readFile(path);
    for (Answer answer : {Answer::No, Answer::Yes}) {
        onNextModal([this](QWidget*) {
            frmVOpen& dialog = commands->vehicleList();
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Delete Vehicle"));
            EXPECT_EQ(dialog.PButOpen()->text(), QStringLiteral("&Delete"));
            QTreeWidget* list = dialog.lvVHLs();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
            QTest::mouseClick(dialog.PButOpen(), Qt::LeftButton);
        });
        prompts.fake.shown.clear();
        prompts.fake.answers = {answer};
        run("butVHLDel");
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Delete Vehicle?"));
        EXPECT_TRUE(prompts.fake.shown[0].atStake);
        EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("Are you sure you want to delete the vehicle named Bravo?"));
        if (answer == Answer::No) {
            EXPECT_EQ(test::readFile(path), before);
        }
    }
    EXPECT_EQ(gVehicles.count(), 1);
    EXPECT_EQ(gVehicles[0].Name, QStringLiteral("Alpha"));
    EXPECT_EQ(commands->vehicleList().windowTitle(), QStringLiteral("Open Vehicle"));
    EXPECT_EQ(commands->vehicleList().PButOpen()->text(), QStringLiteral("&Open"));
}

// Another program saved units into the open database: Open and Delete list
// them at once, and Open no longer answers that there are none.
TEST_F(Commands, TheUnitListsShowWhatAnotherProgramSaved)
{
    const QString path = openDatabase({});
    otherProgramStores(path, {QStringLiteral("From B"), QStringLiteral("Also B")});
    for (const char* command : {"mnuVhlOpen", "butVHLDel"}) {
        SCOPED_TRACE(command);
        QStringList listed;
        onNextModal([this, &listed](QWidget*) {
            QTreeWidget* list = commands->vehicleList().lvVHLs();
            for (int r = 0; r < list->topLevelItemCount(); ++r)
                listed << list->topLevelItem(r)->text(0);
            QTest::mouseClick(commands->vehicleList().PButCancel(), Qt::LeftButton);
        });
        run(command);
        listed.sort();
        EXPECT_EQ(listed, (QStringList{"Also B", "From B"}));
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// Writes down each change of the pointer with the number of rows each unit
// list holds at that moment, and whether a list is on view.
class PointerLog final : public Indicators {
public:
    explicit PointerLog(const QWidget& main) : main_(main) { setIndicators(this); }
    ~PointerLog() override { setIndicators(nullptr); }
    void mouseBusy() override { events << QStringLiteral("busy"); }
    void mouseNormal() override { events << QStringLiteral("normal with ") + rows(); }
    QStringList events;

private:
    QString rows() const
    {
        QStringList counts;
        bool shown = false;
        for (const char* name : {"lvVHLs", "lvFTRs"}) {
            const auto* list = main_.findChild<QTreeWidget*>(QLatin1String(name));
            counts << QStringLiteral("%1 %2").arg(list ? list->topLevelItemCount() : 0).arg(QLatin1String(name));
            shown = shown || (list && list->isVisible());
        }
        return counts.join(QStringLiteral(", ")) + (shown ? QStringLiteral(", shown") : QStringLiteral(", hidden"));
    }
    const QWidget& main_;
};

// After another program's save the file is read again and the list made
// anew under the busy pointer, from the command to the list on view with its
// column widths set and its rows painted: the pointer changes to busy (the command, the reading
// of the file) and to normal only once the list shows, never in between (the
// reading of the file ended it before the units were decoded, and the
// command's own end before the column widths were set). The commands after
// the first find nothing changed and show the lists as they are, the same
// way.
TEST_F(Commands, TheBusyPointerShowsFromTheCommandUntilTheListShows)
{
    const QString path = openDatabase({QStringLiteral("Mine")}, {QStringLiteral("My fighter")});
    struct Case {
        const char* command;
        const char* shown; // the pointer's change as the list shows
    };
    const Case cases[] = {
        {"mnuVhlOpen", "normal with 3 lvVHLs, 0 lvFTRs, shown"},
        {"butVHLDel", "normal with 3 lvVHLs, 0 lvFTRs, shown"},
        {"mnuFighterOpen", "normal with 3 lvVHLs, 2 lvFTRs, shown"},
        {"butDelFtr", "normal with 3 lvVHLs, 2 lvFTRs, shown"},
    };
    otherProgramStores(path, {QStringLiteral("From B"), QStringLiteral("Also B")}, {QStringLiteral("Their fighter")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        PointerLog pointer(*main);
        QStringList atShowing;
        onNextModal([&](QWidget* dialog) {
            // The list is on the screen once its rows are painted.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !pointer.events.isEmpty() && pointer.events.last() != QLatin1String("busy"); },
                static_cast<int>(test::timeLimitMs(5000))))
                << "the busy pointer never ended while the list was up";
            atShowing = pointer.events;
            if (auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("PButCancel")))
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        run(c.command);
        const std::string log = atShowing.join(QStringLiteral("; ")).toStdString();
        ASSERT_GE(atShowing.size(), 2) << log;
        for (qsizetype k = 0; k + 1 < atShowing.size(); ++k)
            EXPECT_EQ(atShowing[k], QStringLiteral("busy")) << log;
        EXPECT_EQ(atShowing.last(), QLatin1String(c.shown)) << log;
        // Nothing more once the list shows.
        EXPECT_EQ(pointer.events, atShowing);
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// Where the command shows a message instead of the list, the message comes
// under the normal pointer, and the pointer stays normal after it.
TEST_F(Commands, NoUnitsComesUnderTheNormalPointer)
{
    struct PointerAtMessage final : test::FakePrompt {
        std::vector<bool> busy;
        Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
        {
            busy.push_back(zMouseIsBusy());
            return FakePrompt::message(icon, title, text, buttons);
        }
    };
    openDatabase({}, {});
    for (const char* command : {"mnuVhlOpen", "mnuFighterOpen"}) {
        SCOPED_TRACE(command);
        PointerAtMessage messages;
        ScopedPrompt scope(&messages);
        run(command);
        ASSERT_EQ(messages.busy.size(), 1u);
        EXPECT_FALSE(messages.busy[0]);
        EXPECT_FALSE(zMouseIsBusy());
        QCoreApplication::processEvents();
        EXPECT_FALSE(zMouseIsBusy());
    }
}

TEST_F(Commands, FighterCommands)
{
    run("butOpenFtr");
    EXPECT_EQ(prompts.fake.shown.at(0).title, QStringLiteral("No Fighters"));
    EXPECT_EQ(prompts.fake.shown.at(0).text, QStringLiteral("There are no fighters within this database."));

    openDatabase({}, {QStringLiteral("Sparrow"), QStringLiteral("Kite")});
    // The close box opens nothing.
    onNextModal([this](QWidget*) { commands->fighterList().close(); });
    run("mnuFighterOpen");
    EXPECT_TRUE(factories.fighters.empty());

    onNextModal([this](QWidget*) {
        QTreeWidget* list = commands->fighterList().lvFTRs();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
        QTest::mouseClick(commands->fighterList().PButOpen(), Qt::LeftButton);
    });
    run("mnuFighterOpen");
    ASSERT_EQ(factories.fighters.size(), 1u);
    EXPECT_EQ(factories.fighters[0]->unit->Name, QStringLiteral("Kite"));
    EXPECT_FALSE(factories.fighters[0]->isNew);

    onNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<frmNFtr*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->cmboBase()->setCurrentIndex(1);
        dialog->cmboType()->setCurrentIndex(2);
        QTest::mouseClick(dialog->PButCreate(), Qt::LeftButton);
    });
    run("butNewFtr");
    ASSERT_EQ(factories.fighters.size(), 2u);
    EXPECT_TRUE(factories.fighters[1]->isNew);
    EXPECT_EQ(factories.fighters[1]->unit->FighterType, 2);
    EXPECT_EQ(factories.fighters[1]->unit->TechBase, 1);
    EXPECT_EQ(factories.fighters[1]->unit->EngineRating, 5);
}

// A long session: a thousand vehicle and fighter opens in one run, each
// editor closed again, and every one placed on the screen without a report.
TEST_F(Commands, AThousandOpensInOneRun)
{
    openDatabase({QStringLiteral("Alpha")}, {QStringLiteral("Sparrow")});
    main->show();
    for (int i = 0; i < 1000; ++i) {
        if (i % 2 == 0)
            commands->zDoVehicleOpen(gVehicles[0]);
        else
            commands->zDoFighterOpen(gFighters[0]);
        QWidget* editor = i % 2 == 0 ? static_cast<QWidget*>(factories.vehicles.back().data())
                                     : static_cast<QWidget*>(factories.fighters.back().data());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible()) << "open " << i;
        ASSERT_LE(pixelsToTwips(editor->frameGeometry().right()), screenWidthTwips()) << "open " << i;
        ASSERT_LE(pixelsToTwips(editor->frameGeometry().bottom()), screenHeightTwips()) << "open " << i;
        ASSERT_TRUE(prompts.fake.shown.empty()) << "open " << i << ": " << prompts.fake.shown[0].text.toStdString();
        delete editor;
    }
    EXPECT_EQ(factories.vehicles.size() + factories.fighters.size(), 1000u);
}

// Opens menu from the keyboard: Alt and the menu's letter, then Right from
// menu to menu until it is up (File and Fighter share their letter).
void openMenuByKeyboard(QMenu* menu)
{
    QWidget* window = menu->parentWidget()->window();
    const QString title = menu->title();
    const int letter = title.at(title.indexOf(QLatin1Char('&')) + 1).toUpper().unicode();
    QTest::keyClick(window, static_cast<Qt::Key>(letter), Qt::AltModifier);
    for (int i = 0; i < 6 && QApplication::activePopupWidget() && QApplication::activePopupWidget() != menu; ++i)
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    if (QApplication::activePopupWidget() == menu)
        (void)QTest::qWaitForWindowExposed(menu);
}

// By keyboard alone: the menu, then Down and Return in the unit list.
TEST_F(Commands, UnitsOpenByKeyboardFromTheMenus)
{
    openDatabase({QStringLiteral("Alpha"), QStringLiteral("Bravo")}, {QStringLiteral("Sparrow"), QStringLiteral("Kite")});
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    struct Case {
        const char* menu;
        const char* entry;
        QString opened;
    };
    for (const Case& c : {Case{"mnuVhl", "mnuVhlOpen", QStringLiteral("Bravo")},
                          Case{"mnuFighter", "mnuFighterOpen", QStringLiteral("Kite")}}) {
        SCOPED_TRACE(c.entry);
        // Back in the main window after the editor the last case opened.
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        QString listed;
        onNextModal([&](QWidget* dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            QWidget* list = QApplication::focusWidget();
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(dialog->isAncestorOf(list));
            QTest::keyClick(list, Qt::Key_Down);
            if (auto* tree = qobject_cast<QTreeWidget*>(list); tree && tree->currentItem())
                listed = tree->currentItem()->text(0);
            QTest::keyClick(list, Qt::Key_Return);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "Return left the list open";
                static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
            }
        });
        QMenu* menu = main->menu(QLatin1String(c.menu));
        ASSERT_NE(menu, nullptr);
        openMenuByKeyboard(menu);
        ASSERT_EQ(QApplication::activePopupWidget(), menu);
        QTest::keyClick(menu, Qt::Key_O);
        (void)QTest::qWaitFor([&] { return !listed.isEmpty(); }, 3000);
        EXPECT_EQ(listed, c.opened);
    }
    ASSERT_EQ(factories.vehicles.size(), 1u);
    EXPECT_EQ(factories.vehicles[0]->unit->Name, QStringLiteral("Bravo"));
    ASSERT_EQ(factories.fighters.size(), 1u);
    EXPECT_EQ(factories.fighters[0]->unit->Name, QStringLiteral("Kite"));
}

} // namespace
} // namespace korvath
