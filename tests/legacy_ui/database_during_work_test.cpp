// The commands that would replace the open database or delete from it, or
// start long work of their own, chosen while long work runs with window
// events let through (a Multi-Print into PDF files, an Open V2 Database
// import): each is refused before it asks anything, with one message that
// names the work and how to stop it and that the work does not wait for;
// the work goes on, and the database stays the one open, as it was. (They
// ran: file dialogs, the unit list and its "Delete Vehicle?" came up in the
// middle of the work, another database was opened under a Multi-Print and
// its sheets printed by list position, and a Multi-Print started inside an
// import.)
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"
#include "database/ui/unitlistdialog.h"
#include "legacy/ui/legacycommands.h"
#include "printing/ui/fighterprint.h"
#include "printing/ui/frmpvhl.h"
#include "printing/ui/printdialogs.h"
#include "printing/ui/vehicleprint.h"
#include "printing/ui/registerprinting.h"

#include "core/convdata.h"
#include "core/indicators.h"
#include "core/loaders.h"
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "core/ui/workrefusal.h"
#include "fighter_editor/fightereditorfactory.h"
#include "fighter_editor/frmftr.h"
#include "vehicle_editor/frmvhl.h"
#include "vehicle_editor/vehicleeditorfactory.h"

#include "../legacy/legacy_support.h"

#include "gui_app.h"
#include "progress_watch.h"
#include "test_support.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace korvath {
namespace {

// Every sheet into PDF files named after one path.
struct SheetsInto final : printing::PrintDialogs {
    QString pdf;
    std::optional<printing::SystemPrintChoice> systemPrintDialog(QWidget*, const QString&) override
    {
        printing::SystemPrintChoice choice;
        choice.pdfFile = pdf;
        return choice;
    }
    QString pdfFileName(QWidget*, const QString&) override { return pdf; }
};

// Answers the modal windows as they come up: those the work itself asks for
// (its unit list, its file dialogs) from a script, in order; any other one
// is noted, as a command that asked something, and closed. One refused as
// it showed is noted apart: the command that made it ran.
class Answers : public QObject {
public:
    std::deque<std::function<bool(QWidget*)>> script;
    QStringList asked;
    QStringList refusedAsShown;

    Answers() { qApp->installEventFilter(this); }
    ~Answers() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || !dialog || !dialog->isModal())
            return false;
        QPointer<QDialog> up(dialog);
        QTimer::singleShot(0, this, [this, up] {
            // A window refused as it showed (one long work at a time)
            // never came on the screen: nothing was asked.
            if (up && up->testAttribute(Qt::WA_DontShowOnScreen))
                refusedAsShown << up->windowTitle();
            if (!up || up->testAttribute(Qt::WA_DontShowOnScreen) || !up->isVisible())
                return;
            if (!script.empty() && script.front()(up)) {
                script.pop_front();
                return;
            }
            asked << up->windowTitle();
            up->done(QDialog::Rejected);
        });
        return false;
    }
};

class DatabaseDuringWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.loaded);
        // The circle positions of the sheets.
        ASSERT_EQ(zLoadArmor(), kTrue);
        ASSERT_EQ(zLoadInternal(), kTrue);
        QApplication::setQuitOnLastWindowClosed(false);
        installLegacySupport();
        installWorkGuard();
        registerVehicleEditor();
        registerFighterEditor();
        main = std::make_unique<frmMain>();
        new DatabaseCommands(*main);
        bindLegacyCommands(*main);
        printing::registerPrinting(*main);
        printing::setPrintDialogs(&sheets);
        sheets.pdf = tmp.filePath(QStringLiteral("sheets.pdf"));
        savedKrp = gKrpPath;
        gKrpPath = QStringLiteral(KORVATH_PROGRAM_DIR "/krp/");
        ASSERT_TRUE(QFile::copy(test::builtSampleDatabase(), units));
        main->zOpenDatabase(units);
        ASSERT_FALSE(gVehicles.isBlank(0));
        ASSERT_FALSE(gFighters.isBlank(0));
        unitsBytes = test::readFile(units);
        main->show();
        setIndicators(&widgetIndicators());
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmVhl*>(w) || qobject_cast<frmFtr*>(w))
                delete w;
        setVehicleEditorFactory(nullptr);
        setFighterEditorFactory(nullptr);
        setIndicators(nullptr);
        printing::setPrintDialogs(nullptr);
        gKrpPath = savedKrp;
        main.reset();
        gVehicles.clear();
        gFighters.clear();
        gOpenDBFile.clear();
    }

    // Chooses every command of the list in turn, the first time the work
    // lets window events run with its progress window up, and notes what
    // each did: the refusal's text where one came up, what it asked, and
    // whether the database open stayed the one before; then counts how often
    // the work let window events run after them.
    struct Outcome {
        QString command;
        QString refusal;
        QStringList asked;
        bool sameDatabase = false;
        // A command of the main window's: refused at the one gate of its
        // commands (frmMain::runCommand), before it ran.
        bool mainWindows = false;
        QStringList refusedAsShown;
    };
    // A command of the main window's by its name, or another way in (an
    // editor's Print) by what it calls.
    struct Command {
        const char* name;
        std::function<void()> run;
    };
    void chooseDuring(const std::vector<const char*>& names, Answers& answers, std::vector<Command> others = {})
    {
        std::vector<Command> commands;
        for (const char* name : names)
            commands.push_back({name, nullptr});
        commands.insert(commands.end(), others.begin(), others.end());
        look = std::make_unique<test::WhileProgressShows>([this, commands, &answers](frmProg&) {
            if (!outcomes.empty()) {
                ++roundsAfter;
                return;
            }
            for (const auto& [name, run] : commands) {
                Outcome o;
                o.command = QLatin1String(name);
                const qsizetype before = answers.asked.size();
                const qsizetype refusedBefore = answers.refusedAsShown.size();
                const size_t toldBefore = prompts.fake.shown.size();
                o.mainWindows = !run;
                if (run) {
                    run();
                } else {
                    QAction* action = main->command(o.command);
                    EXPECT_TRUE(action && action->isEnabled()) << name << " cannot be chosen";
                    if (action)
                        action->trigger();
                }
                // A message through the prompt is a modal box in the program.
                for (size_t i = toldBefore; i < prompts.fake.shown.size(); ++i)
                    o.asked << prompts.fake.shown[i].title;
                o.asked += answers.asked.mid(before);
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w);
                        box && box->isVisible() && box->windowTitle() == QStringLiteral("Work in progress")) {
                        o.refusal = box->text();
                        EXPECT_FALSE(box->isModal()) << name << ": the work would wait for its answer";
                        box->close();
                    }
                o.sameDatabase = gOpenDBFile == QFileInfo(units).absoluteFilePath();
                o.refusedAsShown = answers.refusedAsShown.mid(refusedBefore);
                outcomes.push_back(o);
            }
        });
    }
    // Each command was refused with text, asked nothing and left the
    // database open as it was; one of the main window's before it ran, so
    // that it made no window of its own either.
    void expectRefused(size_t commands, const QString& text)
    {
        ASSERT_EQ(outcomes.size(), commands) << "the work let no window events run";
        for (const Outcome& o : outcomes) {
            SCOPED_TRACE(o.command.toStdString());
            EXPECT_EQ(o.refusal.toStdString(), text.toStdString());
            EXPECT_TRUE(o.asked.isEmpty()) << "asked: " << o.asked.join(QStringLiteral(", ")).toStdString();
            EXPECT_TRUE(o.sameDatabase);
            if (o.mainWindows) {
                EXPECT_TRUE(o.refusedAsShown.isEmpty())
                    << "it ran, and its window was refused only as it showed: "
                    << o.refusedAsShown.join(QStringLiteral(", ")).toStdString();
            }
        }
    }
    // Runs the work that command starts, choosing commands while it runs.
    void runChoosing(const char* command, const std::vector<const char*>& commands, Answers& answers,
                     std::vector<Command> others = {})
    {
        chooseDuring(commands, answers, std::move(others));
        main->command(QLatin1String(command))->trigger();
        look.reset();
    }
    // An editor of a new, unsaved unit, and its button by name.
    QWidget* newEditor(bool vehicle)
    {
        QWidget* editor = vehicle ? vehicleEditorFactory()->createVehicleEditor(zCreateVehicle(0, 1, 0), true)
                                  : fighterEditorFactory()->createFighterEditor(zCreateFighter(0, 0, 1), true);
        editor->show();
        return editor;
    }
    // A button of an editor's, clicked.
    static std::function<void()> click(QPushButton* button)
    {
        return [button] { button->click(); };
    }
    // The ways in that are no command of the main window's: the editors'
    // buttons that print, or open a window that waits for an answer.
    std::vector<Command> editorCommands()
    {
        auto* vehicle = static_cast<frmVhl*>(newEditor(true));
        auto* fighter = static_cast<frmFtr*>(newEditor(false));
        return {{"an unsaved vehicle's Print", click(vehicle->PButPrint)},
                {"an unsaved fighter's Print", click(fighter->PButPrint)},
                {"a vehicle's Cost/Stats", click(vehicle->PButCost)},
                {"a fighter's Cost/Stats", click(fighter->PButCost)}};
    }
    std::vector<Outcome> outcomes;
    int roundsAfter = 0;
    std::unique_ptr<test::WhileProgressShows> look;

    bool gui = (test::ensureGuiApp(), true); // before the program directory
    test::BuiltProgramDir dir;
    test::PromptScope prompts;
    QTemporaryDir tmp;
    const QString units = tmp.filePath(QStringLiteral("units.krd"));
    QByteArray unitsBytes;
    SheetsInto sheets;
    QString savedKrp;
    std::unique_ptr<frmMain> main;
};

// The commands of the table, each in the File or the unit menus and, for a
// delete, on the toolbar as well.
const std::vector<const char*> kReplaceOrDelete = {"mnuFileNew", "mnuFileOpne", "mnuFileOpenV2", "mnuFileUpgDB",
                                                   "mnuVHlDel",  "butVHLDel",   "mnuFighterDel", "butDelFtr"};
// And those that start other work or open a window that would wait over
// the work for an answer (New and Open held the work while their dialog was
// up; Preferences and the authoring commands change what later sheets read).
const std::vector<const char*> kOpenAWindow = {"mnuVhlNew",     "butVHLNew",  "mnuVhlOpen",     "butVHLOpen",
                                               "mnuFIghterNew", "butNewFtr",  "mnuFighterOpen", "butOpenFtr",
                                               "mnuSettings",   "mnuAboutKR", "mnuVhlMultiPrint",
                                               "mnuFighterMultiPrint"};
std::vector<const char*> everyCommand()
{
    std::vector<const char*> all = kReplaceOrDelete;
    all.insert(all.end(), kOpenAWindow.begin(), kOpenAWindow.end());
    return all;
}

TEST_F(DatabaseDuringWork, EveryCommandThatWouldReplaceOrDeleteIsRefusedDuringAMultiPrint)
{
    Answers answers;
    // The Multi-Print's own list: every vehicle, then Print.
    answers.script.push_back([](QWidget* w) {
        auto* list = qobject_cast<UnitListDialog*>(w);
        if (!list)
            return false;
        list->list()->selectAll();
        list->PButOpen()->setEnabled(true);
        list->PButOpen()->click();
        return true;
    });
    // The sheets the print makes: none for a super heavy tank.
    int sheetsToMake = 0;
    for (int i = 0; i < gVehicles.count(); ++i)
        sheetsToMake += !gVehicles.isBlank(i) && gVehicles[i].VhlType != 7 ? 1 : 0;
    // Another Multi-Print, and an editor's Print of one sheet, are refused
    // as well, without a box the print would wait for.
    const std::vector<const char*> commands = everyCommand();
    const Vehicle vehicle = gVehicles[0];
    const std::unique_ptr<Fighter> fighter = zCopyFighter(gFighters[0]);
    std::vector<Command> others = editorCommands();
    others.push_back({"CmdPrintVehicle", [&] { printing::CmdPrintVehicle(vehicle, main.get()); }});
    others.push_back({"CmdPrintFighter", [&] { printing::CmdPrintFighter(*fighter, main.get()); }});
    runChoosing("mnuVhlMultiPrint", commands, answers, others);

    expectRefused(commands.size() + others.size(),
                  QStringLiteral("Multi-Print is running. Wait until it has finished, or stop it with Cancel in its "
                                 "progress window, and then try again."));
    EXPECT_GT(roundsAfter, 0) << "the print went on after the commands";
    // Every vehicle's sheet, and the database as it was.
    EXPECT_TRUE(QFile::exists(printing::numberedPdfPath(sheets.pdf, sheetsToMake)));
    EXPECT_FALSE(QFile::exists(printing::numberedPdfPath(sheets.pdf, sheetsToMake + 1)));
    EXPECT_EQ(test::readFile(units), unitsBytes);
    // Once the print has ended, the commands act again.
    answers.asked.clear();
    main->command(QStringLiteral("mnuVHlDel"))->trigger();
    EXPECT_EQ(answers.asked, QStringList({"Delete Vehicle"}));
}

TEST_F(DatabaseDuringWork, EveryCommandThatWouldReplaceDeleteOrPrintIsRefusedDuringAnImport)
{
    ASSERT_TRUE(TLoadConversionData());
    const QString source = tmp.filePath(QStringLiteral("old.vdt"));
    const QString target = tmp.filePath(QStringLiteral("new.krd"));
    ASSERT_TRUE(QFile::copy(QDir(programDir()).filePath(QStringLiteral("sample.vdt")), source));
    Answers answers;
    for (const QString& path : {source, target})
        answers.script.push_back([path](QWidget* w) {
            auto* files = qobject_cast<QFileDialog*>(w);
            if (!files)
                return false;
            files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            return true;
        });
    const std::vector<const char*> commands = everyCommand();
    // An editor's Save cannot store while the import writes: said, where it
    // did nothing and said nothing.
    std::vector<Command> others = editorCommands();
    auto* saved = static_cast<frmFtr*>(newEditor(false));
    saved->TName->setText(QStringLiteral("Saved during the import"));
    others.push_back({"a fighter's Save", click(saved->PButSave)});
    runChoosing("mnuFileOpenV2", commands, answers, others);

    // During the import the database open is still the one before it; the
    // import opens its own once it has written it.
    expectRefused(commands.size() + others.size(),
                  QStringLiteral("Open V2 Database is running. Wait until it has finished, or stop it with Cancel in "
                                 "its progress window, and then try again."));
    EXPECT_GT(roundsAfter, 0) << "the import went on after the commands";
    EXPECT_EQ(gOpenDBFile, QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(test::readFile(units), unitsBytes);
    EXPECT_FALSE(QFile::exists(sheets.pdf)) << "no Multi-Print ran inside the import";
    ASSERT_FALSE(prompts.fake.shown.empty());
    EXPECT_EQ(prompts.fake.shown.front().text, QStringLiteral("Please select the name for the new database..."));
}

// A sheet's print from an editor (into a PDF file here) is long work as
// well: its progress window lets window events run from the first step to
// the last, and every command of the main window chosen meanwhile is refused
// as during a Multi-Print, before it asks anything. (Without it, the
// commands' file dialogs, lists and windows opened over the sheet, and a
// Multi-Print asked its own question over it.)
TEST_F(DatabaseDuringWork, EveryCommandIsRefusedWhileASheetPrints)
{
    const Vehicle* vehicle = nullptr;
    for (int i = 0; i < gVehicles.count() && !vehicle; ++i)
        if (!gVehicles.isBlank(i) && gVehicles[i].VhlType != 7)
            vehicle = &gVehicles[i];
    ASSERT_TRUE(vehicle);
    const std::unique_ptr<Fighter> fighter = zCopyFighter(gFighters[0]);
    struct Case {
        const char* what;
        bool vehicleEditor;
        const char* pdf;
        std::function<void(QWidget* editor)> print;
    };
    const Case cases[] = {
        {"a vehicle's sheet", true, "vehicle.pdf", [&](QWidget* editor) { printing::CmdPrintVehicle(*vehicle, editor); }},
        {"a fighter's sheet", false, "fighter.pdf", [&](QWidget* editor) { printing::CmdPrintFighter(*fighter, editor); }},
    };
    const std::vector<const char*> commands = everyCommand();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        outcomes.clear();
        roundsAfter = 0;
        sheets.pdf = tmp.filePath(QLatin1String(c.pdf));
        Answers answers;
        // A vehicle's print options: into a PDF file.
        answers.script.push_back([](QWidget* w) {
            auto* options = qobject_cast<printing::frmPVhl*>(w);
            if (!options)
                return false;
            options->cmboPrinters->setCurrentIndex(options->cmboPrinters->findText(QStringLiteral("PDF file")));
            options->PButOK_Click();
            return true;
        });
        if (!c.vehicleEditor)
            answers.script.clear();
        QWidget* editor = newEditor(c.vehicleEditor);
        chooseDuring(commands, answers);
        c.print(editor);
        look.reset();

        expectRefused(commands.size(),
                      QStringLiteral("Print is running. Wait until it has finished, or stop it with Cancel in its "
                                     "progress window, and then try again."));
        EXPECT_TRUE(answers.script.empty()) << "the print options never came";
        // The sheet, and the database as it was.
        EXPECT_TRUE(QFile::exists(sheets.pdf));
        EXPECT_EQ(test::readFile(units), unitsBytes);
    }
}

} // namespace
} // namespace korvath
