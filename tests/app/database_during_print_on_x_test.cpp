// The commands that would replace the open database or delete from it,
// chosen with the user's own mouse on a real X server under openbox while a
// Multi-Print of a few hundred vehicles into PDF files runs: File -> Open
// Database, New Database and Open V2 Database clicked in the File menu,
// which stays open while the sheets print, and Delete Vehicle clicked on
// the toolbar. Each is refused at once with a message that names the
// Multi-Print and how to stop it, and that waits for nothing: the print goes
// on and prints exactly the vehicles chosen when it started, one file each,
// in order (read back with pdftotext); the database open stays the one it
// was, with every vehicle; and the closing message counts the files truly.
// (The print went on by list position over whatever the command left: the
// sheets of another database's vehicles, counted as the chosen ones by the
// closing message; one error box per remaining vehicle where the new
// database was smaller; every later file shifted by one after a delete, one
// chosen vehicle never printed, and nothing said so.)
//
// Each parent test starts Xvfb and openbox (with support/openbox-rc.xml) and
// runs its child half (DatabaseCommandDuringMultiPrintOnXChild, kept out of
// the list of tests) on that display in a process of its own. The child
// prints KORVATH_MULTIPRINT_VEHICLES vehicles where that is set (the
// measurement of 400), else kVehicles, and its "measured:" line tells what
// happened, file by file, and how many boxes came up.
#include "core/ui/progressdialog.h"
#include "database/database.h"
#include "database/ui/mainwindow.h"
#include "database/ui/unitlistdialog.h"
#include "gui_app.h"
#include "print_watch.h"
#include "printing/sheetjob.h"
#include "printing/ui/printdialogs.h"
#include "program_case.h"
#include "programstartup.h"
#include "progress_watch.h"
#include "settings_scope.h"
#include "test_support.h"
#include "x_session.h"
#include "x_window.h"
#include "../database/filebytes.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <set>

using namespace korvath;
using namespace korvath::test;

namespace {

// ---- the parent halves --------------------------------------------------------

void runOnOpenbox(const char* child)
{
    ensureGuiApp();
    runChildHalf(XSession::Manager::Openbox,
                 QStringLiteral("DatabaseCommandDuringMultiPrintOnXChild.") + QLatin1String(child), 240000);
}

TEST(DatabaseCommandDuringMultiPrintOnX, OpenDatabaseIsRefusedAndTheChosenVehiclesPrint) { runOnOpenbox("OpenDatabase"); }

TEST(DatabaseCommandDuringMultiPrintOnX, NewDatabaseIsRefusedAndTheChosenVehiclesPrint) { runOnOpenbox("NewDatabase"); }

TEST(DatabaseCommandDuringMultiPrintOnX, OpenV2DatabaseIsRefusedAndTheChosenVehiclesPrint)
{
    runOnOpenbox("OpenV2Database");
}

TEST(DatabaseCommandDuringMultiPrintOnX, DeleteVehicleIsRefusedAndTheChosenVehiclesPrint)
{
    runOnOpenbox("DeleteVehicle");
}

// ---- the child halves -----------------------------------------------------------

#if KORVATH_HAVE_XCB

constexpr int kVehicles = 200;
// The command is clicked once this many sheets have started.
constexpr int kSheetsBeforeTheCommand = 5;

int vehiclesToPrint()
{
    const int asked = qEnvironmentVariableIntValue("KORVATH_MULTIPRINT_VEHICLES");
    return asked > 0 ? asked : kVehicles;
}

enum class Command { OpenDatabase, NewDatabase, OpenV2Database, DeleteVehicle };

// A V2 database of count vehicles, "Vdt 1" to "Vdt <count>".
QByteArray v2Source(int count)
{
    QByteArray vdt = "Korvath Database, Certified\r\n";
    for (int i = 1; i <= count; ++i)
        vdt += "Vhl,0,0,0,Vdt " + QByteArray::number(i) + ",20,4,1,1,4,4,4,4,0,0,\r\n";
    return vdt;
}

// The vehicle each sheet file holds, by the name printed on it ("Column
// 12"), read back with pdftotext, several files at a time; empty where none
// is found.
QStringList vehiclesOnSheets(const QStringList& paths)
{
    static const QRegularExpression name(QStringLiteral("\\b(?:Column|Other|Vdt) \\d+\\b"));
    QStringList found(paths.size());
    std::deque<std::pair<qsizetype, std::unique_ptr<QProcess>>> running;
    const auto finishOldest = [&] {
        auto& [index, process] = running.front();
        process->waitForFinished(30000);
        const QRegularExpressionMatch m = name.match(QString::fromUtf8(process->readAllStandardOutput()));
        if (m.hasMatch())
            found[index] = m.captured(0);
        running.pop_front();
    };
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (running.size() >= 6)
            finishOldest();
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("pdftotext"), {QStringLiteral("-l"), QStringLiteral("1"), paths[i], QStringLiteral("-")});
        running.emplace_back(i, std::move(process));
    }
    while (!running.empty())
        finishOldest();
    return found;
}

QPoint globalCentre(const QWidget* w, const QRect& r) { return w->mapToGlobal(r.center()); }

// Whether another window of the program covers the place on the screen.
bool coveredByAnotherWindow(const QWidget* under, QPoint place)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != under->window() && w->isVisible() && w->frameGeometry().contains(place))
            return true;
    return false;
}

void commandDuringMultiPrint(Command command, const char* entry)
{
    if (!onXSession())
        GTEST_SKIP() << "the child half of a DatabaseCommandDuringMultiPrintOnX test, run on a display of its own";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "no pdftotext (the poppler-utils package) to read the sheets back";
    ensureGuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const int count = vehiclesToPrint();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString units = folder.filePath(QStringLiteral("units.krd"));
    const QString other = folder.filePath(QStringLiteral("other.krd"));
    const QString fresh = folder.filePath(QStringLiteral("new.krd"));
    const QString source = folder.filePath(QStringLiteral("old.vdt"));
    const QString imported = folder.filePath(QStringLiteral("imported.krd"));
    const QString pdf = folder.filePath(QStringLiteral("sheets.pdf"));
    const QByteArray unitsBytes = vehicleColumns(count);
    ASSERT_TRUE(writeFile(units, unitsBytes));
    ASSERT_TRUE(writeFile(other, namedVehicles(QStringLiteral("Other"), count)));
    ASSERT_TRUE(writeFile(source, v2Source(11)));
    StartedProgram program(pdf);
    ASSERT_TRUE(program.start());
    ProgramStartup& windows = program.windows();
    PromptScope& prompts = program.prompts(); // a message would be answered with its first button, and recorded
    frmMain* main = program.main();
    main->zOpenDatabase(units);
    const QString openBefore = gOpenDBFile;
    QMenu* file = main->menu(QStringLiteral("mnuFile"));
    QAction* chosen = main->command(QLatin1String(entry));
    ASSERT_TRUE(file && chosen);
    bool triggered = false;
    QObject::connect(chosen, &QAction::triggered, [&] { triggered = true; });

    PrintWatch watch(main);
    int sheetsAtRefusal = -1;
    int fileDialogs = 0, lists = 0;
    // What the command asks, where it is not refused: the file of the other
    // database, of the new one, or the V2 database and the name to import it
    // as; the vehicle to delete (the first, printed already).
    watch.answer = [&](QDialog* d) {
        if (auto* files = qobject_cast<QFileDialog*>(d)) {
            ++fileDialogs;
            const QString title = files->windowTitle();
            files->selectFile(title == QLatin1String("Open Database") ? other
                              : title == QLatin1String("New Database") ? fresh
                              : files->acceptMode() == QFileDialog::AcceptSave ? imported
                                                                                 : source);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            return true;
        }
        if (auto* list = qobject_cast<UnitListDialog*>(d)) {
            ++lists;
            const QList<QTreeWidgetItem*> first = list->list()->findItems(QStringLiteral("Column 1"), Qt::MatchExactly, 0);
            if (!first.isEmpty()) {
                list->list()->setCurrentItem(first.front());
                first.front()->setSelected(true);
                list->PButOpen()->setEnabled(true);
                list->PButOpen()->click();
                return true;
            }
        }
        if (d->windowTitle() == QLatin1String("Work in progress") && sheetsAtRefusal < 0)
            sheetsAtRefusal = static_cast<int>(watch.sheets.size());
        return false; // a message: OK
    };

    // The user's clicks, once the print has started its sheets: the File
    // menu opened, then the command clicked in it once the menu is on the
    // screen (Delete Vehicle: its toolbar button).
    enum class Step { Waiting, MenuOpening, Done };
    Step step = Step::Waiting;
    int sheetsAtClick = -1;
    QString missed;
    std::unique_ptr<WhileProgressShows> look;
    const auto atSheet = [&](frmProg& progress) {
        if (step == Step::Done || watch.sheets.size() < kSheetsBeforeTheCommand
            || !progress.windowHandle()->isExposed() || !main->windowHandle()->isExposed())
            return;
        if (command == Command::DeleteVehicle) {
            QWidget* button = main->TBarMain()->widgetForAction(chosen);
            if (!button) {
                missed = QStringLiteral("no toolbar button for Delete Vehicle");
            } else {
                const QPoint place = globalCentre(button, button->rect());
                if (coveredByAnotherWindow(main, place))
                    missed = QStringLiteral("another window covers the Delete Vehicle button");
                else
                    EXPECT_TRUE(xClick(place));
            }
            sheetsAtClick = static_cast<int>(watch.sheets.size());
            step = Step::Done;
            return;
        }
        const bool menuOpen = QApplication::activePopupWidget() == file && file->windowHandle()
                              && file->windowHandle()->isExposed();
        if (step == Step::Waiting) {
            EXPECT_TRUE(xClick(globalCentre(main->menuBar(), main->menuBar()->actionGeometry(file->menuAction()))));
            step = Step::MenuOpening;
        } else if (menuOpen) {
            EXPECT_TRUE(xClick(globalCentre(file, file->actionGeometry(chosen))));
            sheetsAtClick = static_cast<int>(watch.sheets.size());
            step = Step::Done;
        }
    };
    // Once the print has ended (its closing message answered), the program
    // is left as the user leaves it.
    QTimer ended;
    ended.setInterval(50);
    QObject::connect(&ended, &QTimer::timeout, [&] {
        if (!watch.sheets.isEmpty() && !printing::SheetJob::busy() && !QApplication::activeModalWidget()) {
            ended.stop();
            look.reset();
            main->close();
        }
    });
    startMultiPrintOfEveryVehicle(*main, [&] {
        look = std::make_unique<WhileProgressShows>(atSheet);
        ended.start();
    });
    const int result = runMainLoop(windows);
    look.reset();
    ASSERT_TRUE(missed.isEmpty()) << missed.toStdString();
    EXPECT_EQ(result, 0);

    // The files, in the order of their numbers, and the vehicle each holds.
    QStringList paths;
    for (int n = 1; QFileInfo::exists(printing::numberedPdfPath(pdf, n)); ++n)
        paths << printing::numberedPdfPath(pdf, n);
    const qint64 printMs = watch.clock.elapsed();
    const QStringList onSheets = vehiclesOnSheets(paths);
    const qint64 readMs = watch.clock.elapsed() - printMs;
    int ofAnotherDatabase = 0, outOfPlace = 0;
    std::set<QString> printed;
    for (qsizetype n = 0; n < onSheets.size(); ++n) {
        printed.insert(onSheets[n]);
        ofAnotherDatabase += onSheets[n].startsWith(QLatin1String("Column ")) ? 0 : 1;
        outOfPlace += onSheets[n] == QStringLiteral("Column %1").arg(n + 1) ? 0 : 1;
    }
    int neverPrinted = 0;
    for (int i = 1; i <= count; ++i)
        neverPrinted += printed.count(QStringLiteral("Column %1").arg(i)) ? 0 : 1;
    const qsizetype closing = watch.dialogs.lastIndexOf(QStringLiteral("Multi-Print"));
    const QString closingText = closing >= 0 ? watch.texts[closing] : QString();
    // The messages' titles, each once, with how often it came.
    std::vector<std::pair<QString, int>> titles;
    for (const auto& m : prompts.fake.shown) {
        if (titles.empty() || titles.back().first != m.title)
            titles.emplace_back(m.title, 0);
        ++titles.back().second;
    }
    QStringList messages;
    for (const auto& [title, times] : titles)
        messages << QStringLiteral("\"%1\" x%2").arg(title).arg(times);
    std::printf("measured: %s clicked %s after %d sheets: %d of %d vehicles printed into %d files, %d holding "
                "another database's vehicles, %d not the chosen vehicle of their place, %d chosen vehicles never "
                "printed; %d boxes (%d file dialogs, %d unit lists, %d other dialogs [%s], %d messages [%s]); the "
                "database open afterwards %s; the closing message: \"%s\" (%lld ms from the list to the "
                "program's end, %lld ms to read the sheets back)\n",
                entry, triggered ? "and chosen" : "but not chosen", sheetsAtClick,
                count - neverPrinted, count, static_cast<int>(paths.size()), ofAnotherDatabase, outOfPlace,
                neverPrinted,
                static_cast<int>(watch.dialogs.size() + prompts.fake.shown.size()), fileDialogs, lists,
                static_cast<int>(watch.dialogs.size()) - fileDialogs - lists,
                qPrintable(watch.dialogs.join(QStringLiteral(", "))), static_cast<int>(prompts.fake.shown.size()),
                qPrintable(messages.join(QStringLiteral(", "))),
                gOpenDBFile == openBefore ? "the same" : qPrintable(QStringLiteral("another: ") + gOpenDBFile),
                qPrintable(closingText.left(160)), printMs, readMs);

    EXPECT_TRUE(triggered) << "the click did not choose " << entry;
    // The command was refused at once, with a message that names the work
    // and how to stop it, and that the print did not wait for.
    ASSERT_FALSE(watch.dialogs.isEmpty());
    EXPECT_EQ(watch.dialogs.front(), QStringLiteral("Work in progress"));
    EXPECT_EQ(watch.texts.value(0), QStringLiteral("Multi-Print is running. Wait until it has finished, or stop it "
                                                   "with Cancel in its progress window, and then try again."));
    EXPECT_GE(sheetsAtRefusal, kSheetsBeforeTheCommand);
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(lists, 0);
    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.front().text.toStdString();
    // The database is the one open before, with every vehicle.
    EXPECT_EQ(gOpenDBFile, openBefore);
    EXPECT_EQ(readFile(units), unitsBytes);
    // Every chosen vehicle, in order, one file each.
    ASSERT_EQ(paths.size(), count);
    QStringList misplaced;
    for (qsizetype n = 0; n < onSheets.size(); ++n)
        if (onSheets[n] != QStringLiteral("Column %1").arg(n + 1))
            misplaced << QStringLiteral("file %1 holds \"%2\"").arg(n + 1).arg(onSheets[n]);
    EXPECT_TRUE(misplaced.isEmpty()) << misplaced.mid(0, 10).join(QStringLiteral("; ")).toStdString();
    // The closing message counts them truly.
    EXPECT_EQ(watch.dialogs.size(), 2) << watch.dialogs.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(closingText, QStringLiteral("The record sheets have been saved into %1 files, the first one %2. Which "
                                          "unit is in which file is listed in the details.")
                               .arg(count)
                               .arg(pdf));
}

TEST(DatabaseCommandDuringMultiPrintOnXChild, OpenDatabase) { commandDuringMultiPrint(Command::OpenDatabase, "mnuFileOpne"); }

TEST(DatabaseCommandDuringMultiPrintOnXChild, NewDatabase) { commandDuringMultiPrint(Command::NewDatabase, "mnuFileNew"); }

TEST(DatabaseCommandDuringMultiPrintOnXChild, OpenV2Database)
{
    commandDuringMultiPrint(Command::OpenV2Database, "mnuFileOpenV2");
}

TEST(DatabaseCommandDuringMultiPrintOnXChild, DeleteVehicle)
{
    commandDuringMultiPrint(Command::DeleteVehicle, "butVHLDel");
}

#endif

} // namespace
