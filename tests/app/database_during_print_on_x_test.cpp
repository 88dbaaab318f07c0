// The commands of the main window chosen with the user's own mouse on a real
// X server under openbox while long work runs.
//
// During a Multi-Print of a few hundred vehicles into PDF files: File ->
// Open Database, New Database and Open V2 Database clicked in the File
// menu, which stays open while the sheets print; Delete Vehicle clicked on
// the toolbar; Vehicle -> Open Vehicle (every row would be chosen, and Yes
// to the screenful question), Vehicle -> New Vehicle, Preferences and Search
// clicked. Each is refused at once with a message that names the
// Multi-Print and how to stop it, and that waits for nothing and goes by
// itself when the print ends: the print goes on and prints exactly the
// vehicles chosen when it started, one file each, in order (read back with
// pdftotext); the database open stays the one it was, with every vehicle;
// and the closing message counts the files truly. Where the print's Cancel
// is clicked with the refusal still up, it stops the print at once, and the
// closing message counts the files saved. (The print went on by list
// position over whatever the command left: the sheets of another database's
// vehicles, counted as the chosen ones by the closing message; one error box
// per remaining vehicle where the new database was smaller; every later file
// shifted by one after a delete, one chosen vehicle never printed, and
// nothing said so. Vehicle -> Open, New Vehicle, Preferences and Search
// brought up their windows, which held the print and its Cancel while they
// were up; Open's opening of editors took the print's progress window over.)
//
// During an import (File -> Open V2 Database of a V2 database of some
// thousand units): New Vehicle and Preferences clicked are refused with the
// message that names the import; the import goes on beneath it, and its
// Cancel, clicked with the message still up, stops it: nothing is written,
// and the database open stays the one it was. (New Vehicle did nothing and
// said nothing; Preferences came up and held the import.)
//
// Each parent test starts Xvfb and openbox (with support/openbox-rc.xml) and
// runs its child half (DatabaseCommandDuringMultiPrintOnXChild,
// CommandDuringImportOnXChild, kept out of the list of tests) on that
// display in a process of its own. The child prints
// KORVATH_MULTIPRINT_VEHICLES vehicles where that is set (the measurement of
// 400), else kVehicles, and its "measured:" line tells what happened, file
// by file, and how many boxes came up.
#include "core/errorreport.h"
#include "core/ui/progressdialog.h"
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"
#include "database/ui/unitlistdialog.h"
#include "gui_app.h"
#include "clicks_on_x.h"
#include "print_watch.h"
#include "printing/sheetjob.h"
#include "printing/ui/printdialogs.h"
#include "program_case.h"
#include "programstartup.h"
#include "progress_watch.h"
#include "settings_scope.h"
#include "test_support.h"
#include "x_session.h"
#include "vehicle_editor/frmvhl.h"
#include "x_window.h"
#include "../database/filebytes.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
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

void runOnOpenbox(const QString& child)
{
    ensureGuiApp();
    runChildHalf(XSession::Manager::Openbox, child, 240000);
}

void duringMultiPrint(const char* child)
{
    runOnOpenbox(QStringLiteral("DatabaseCommandDuringMultiPrintOnXChild.") + QLatin1String(child));
}

void duringImport(const char* child)
{
    runOnOpenbox(QStringLiteral("CommandDuringImportOnXChild.") + QLatin1String(child));
}

TEST(DatabaseCommandDuringMultiPrintOnX, OpenDatabaseIsRefusedAndTheChosenVehiclesPrint) { duringMultiPrint("OpenDatabase"); }

TEST(DatabaseCommandDuringMultiPrintOnX, NewDatabaseIsRefusedAndTheChosenVehiclesPrint) { duringMultiPrint("NewDatabase"); }

TEST(DatabaseCommandDuringMultiPrintOnX, OpenV2DatabaseIsRefusedAndTheChosenVehiclesPrint)
{
    duringMultiPrint("OpenV2Database");
}

TEST(DatabaseCommandDuringMultiPrintOnX, DeleteVehicleIsRefusedAndTheChosenVehiclesPrint)
{
    duringMultiPrint("DeleteVehicle");
}

TEST(DatabaseCommandDuringMultiPrintOnX, OpenVehicleIsRefusedAndTheChosenVehiclesPrint) { duringMultiPrint("OpenVehicle"); }

TEST(DatabaseCommandDuringMultiPrintOnX, NewVehicleIsRefusedAndThePrintsCancelStillStopsIt)
{
    duringMultiPrint("NewVehicle");
}

TEST(DatabaseCommandDuringMultiPrintOnX, PreferencesIsRefusedAndThePrintsCancelStillStopsIt)
{
    duringMultiPrint("Preferences");
}

TEST(DatabaseCommandDuringMultiPrintOnX, SearchIsRefusedAndThePrintsCancelStillStopsIt) { duringMultiPrint("Search"); }

TEST(DatabaseCommandDuringMultiPrintOnX, AnEditorsPrintIsRefusedAndThePrintsCancelStillStopsIt)
{
    duringMultiPrint("AnEditorsPrint");
}

TEST(DatabaseCommandDuringMultiPrintOnX, PreferencesIsRefusedAndTheCloseBoxStillEndsThePrintAndTheProgram)
{
    duringMultiPrint("PreferencesThenTheCloseBox");
}

TEST(CommandDuringImportOnX, NewVehicleIsRefusedAndTheImportsCancelStillStopsIt) { duringImport("NewVehicle"); }

TEST(CommandDuringImportOnX, PreferencesIsRefusedAndTheImportsCancelStillStopsIt) { duringImport("Preferences"); }

TEST(CommandDuringImportOnX, NewVehicleIsRefusedAndTheCloseBoxStillEndsTheImportAndTheProgram)
{
    duringImport("NewVehicleThenTheCloseBox");
}

// ---- the child halves -----------------------------------------------------------

#if KORVATH_HAVE_XCB

constexpr int kVehicles = 200;
// The command is clicked once this many sheets have started; the print's
// Cancel once this many more have started beneath the refusal.
constexpr int kSheetsBeforeTheCommand = 5;
constexpr int kSheetsBeneathTheRefusal = 3;
// The units of each kind of the V2 database imported: a few seconds' work.
constexpr int kImportedUnits = 30000;

int vehiclesToPrint()
{
    const int asked = qEnvironmentVariableIntValue("KORVATH_MULTIPRINT_VEHICLES");
    return asked > 0 ? asked : kVehicles;
}

// What the user does once the command has been refused: waits for the
// work's end, or, once the work has gone on beneath the refusal, clicks the
// work's Cancel or the main window's close box with the refusal still up.
enum class Then { WaitsForTheEnd, ClicksCancel, ClicksCloseBox };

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

// The refusal's text for work.
QString refusalOf(const QString& work)
{
    return work + QStringLiteral(" is running. Wait until it has finished, or stop it with Cancel in its progress "
                                 "window, and then try again.");
}

bool onScreen(const QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// The messages' titles, each once, with how often it came.
QString messagesShown(const PromptScope& prompts)
{
    std::vector<std::pair<QString, int>> titles;
    for (const auto& m : prompts.fake.shown) {
        if (titles.empty() || titles.back().first != m.title)
            titles.emplace_back(m.title, 0);
        ++titles.back().second;
    }
    QStringList messages;
    for (const auto& [title, times] : titles)
        messages << QStringLiteral("\"%1\" x%2").arg(title).arg(times);
    return messages.join(QStringLiteral(", "));
}

void commandDuringMultiPrint(const char* entry, Then then)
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
    // An editor's Print: of "Column 2", whose editor is open before the
    // print starts; else a command of the main window.
    const bool editorsPrint = QLatin1String(entry) == QLatin1String("PButPrint");
    frmVhl* editor = nullptr;
    if (editorsPrint) {
        editor = qobject_cast<frmVhl*>(DatabaseCommands::instance()->zDoVehicleOpen(gVehicles[1]));
        ASSERT_TRUE(editor);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, static_cast<int>(timeLimitMs(10000))));
    }
    QAction* chosen = editorsPrint ? nullptr : main->command(QLatin1String(entry));
    ASSERT_TRUE(editorsPrint || chosen);
    bool triggered = false;
    if (chosen)
        QObject::connect(chosen, &QAction::triggered, [&] { triggered = true; });
    else
        QObject::connect(editor->PButPrint, &QPushButton::clicked, [&] { triggered = true; });

    PrintWatch watch(main);
    int sheetsAtRefusal = -1;
    int fileDialogs = 0, lists = 0;
    QPointer<QDialog> refusal;
    // What the command asks, where it is not refused: the file of the other
    // database, of the new one, or the V2 database and the name to import it
    // as; the vehicle to delete (the first, printed already); every vehicle
    // to open (Yes to the screenful question: the prompt's first button).
    // The refusal is left on the screen, as the user may leave it.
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
                if (QLatin1String(entry) == QLatin1String("mnuVhlOpen")) {
                    list->list()->selectAll();
                } else {
                    list->list()->setCurrentItem(first.front());
                    first.front()->setSelected(true);
                }
                list->PButOpen()->setEnabled(true);
                list->PButOpen()->click();
                return true;
            }
        }
        if (d->windowTitle() == QLatin1String("Work in progress") && !refusal) {
            sheetsAtRefusal = static_cast<int>(watch.sheets.size());
            refusal = d;
            return true;
        }
        return false; // a message: OK
    };

    // The user's clicks, once the print has started its sheets: the command
    // where the main window shows it; then, once the print has gone on
    // beneath the refusal, its Cancel or the close box (then).
    enum class Step { Command, Refusal, Stop, Done };
    Step step = Step::Command;
    int sheetsAtClick = -1, sheetsAtCancel = -1;
    qint64 stopAtMs = -1;
    QString missed;
    CommandClick click = chosen ? CommandClick(*main, *chosen) : CommandClick(*main, *editor->PButPrint);
    std::unique_ptr<WhileProgressShows> look;
    const auto atSheet = [&](frmProg& progress) {
        const int sheets = static_cast<int>(watch.sheets.size());
        switch (step) {
        case Step::Command:
            if (sheets < kSheetsBeforeTheCommand || !onScreen(&progress) || !onScreen(main))
                return;
            if (click.step()) {
                missed = click.missed();
                sheetsAtClick = sheets;
                step = missed.isEmpty() ? Step::Refusal : Step::Done;
            }
            return;
        case Step::Refusal:
            if (!onScreen(refusal))
                return;
            step = then == Then::WaitsForTheEnd ? Step::Done : Step::Stop;
            return;
        case Step::Stop:
            if (sheets < sheetsAtRefusal + kSheetsBeneathTheRefusal || !onScreen(refusal))
                return;
            missed = then == Then::ClicksCancel ? clickCancel(progress) : clickCloseBox(*main);
            sheetsAtCancel = static_cast<int>(watch.sheets.size());
            stopAtMs = watch.clock.elapsed();
            step = Step::Done;
            return;
        case Step::Done:
            return;
        }
    };
    // Once the print has ended (its closing message answered), the program
    // is left as the user leaves it, once the refusal has gone (at most a
    // while after the print's end).
    QTimer ended;
    ended.setInterval(50);
    QElapsedTimer sinceTheEnd;
    bool refusalStayed = false;
    QObject::connect(&ended, &QTimer::timeout, [&] {
        if (watch.sheets.isEmpty() || printing::SheetJob::busy() || QApplication::activeModalWidget())
            return;
        if (!sinceTheEnd.isValid())
            sinceTheEnd.start();
        refusalStayed = refusal && refusal->isVisible();
        if (refusalStayed && sinceTheEnd.elapsed() < timeLimitMs(3000))
            return;
        ended.stop();
        look.reset();
        main->close();
    });
    startMultiPrintOfEveryVehicle(*main, [&] {
        look = std::make_unique<WhileProgressShows>(atSheet);
        ended.start();
    });
    const int result = runMainLoop(windows);
    const qint64 endedAtMs = watch.clock.elapsed();
    // After the close box, the program may end between two looks, the last
    // made in the moment between the print's end and the exit: what counts
    // is whether the refusal is still up now that the program has ended.
    if (then == Then::ClicksCloseBox)
        refusalStayed = refusal && refusal->isVisible();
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
    std::printf("measured: %s clicked %s after %d sheets%s: %d of %d vehicles printed into %d files, %d holding "
                "another database's vehicles, %d not the chosen vehicle of their place, %d chosen vehicles never "
                "printed; %d boxes (%d file dialogs, %d unit lists, %d other dialogs [%s], %d messages [%s]); the "
                "refusal %s; the database open afterwards %s; the closing message: \"%s\" (%lld ms from the list "
                "to the program's end, %lld ms to read the sheets back)\n",
                entry, triggered ? "and chosen" : "but not chosen", sheetsAtClick,
                sheetsAtCancel < 0 ? ""
                                   : qPrintable(QStringLiteral(", %1 clicked after %2 sheets with the refusal up, %3 "
                                                               "started after it, the program ended %4 ms after it")
                                                    .arg(QLatin1String(then == Then::ClicksCancel ? "Cancel"
                                                                                                  : "the close box"))
                                                    .arg(sheetsAtCancel)
                                                    .arg(watch.sheets.size() - sheetsAtCancel)
                                                    .arg(endedAtMs - stopAtMs)),
                count - neverPrinted, count, static_cast<int>(paths.size()), ofAnotherDatabase, outOfPlace,
                neverPrinted,
                static_cast<int>(watch.dialogs.size() + prompts.fake.shown.size()), fileDialogs, lists,
                static_cast<int>(watch.dialogs.size()) - fileDialogs - lists,
                qPrintable(watch.dialogs.join(QStringLiteral(", "))), static_cast<int>(prompts.fake.shown.size()),
                qPrintable(messagesShown(prompts)),
                !refusal ? "never shown" : refusalStayed ? "still up after the print's end" : "gone with the print",
                gOpenDBFile == openBefore ? "the same" : qPrintable(QStringLiteral("another: ") + gOpenDBFile),
                qPrintable(closingText.left(160)), printMs, readMs);

    EXPECT_TRUE(triggered) << "the click did not choose " << entry;
    // The command was refused at once, with a message that names the work
    // and how to stop it, and that the print did not wait for.
    ASSERT_FALSE(watch.dialogs.isEmpty());
    EXPECT_EQ(watch.dialogs.front(), QStringLiteral("Work in progress"));
    EXPECT_EQ(watch.texts.value(0), refusalOf(QStringLiteral("Multi-Print")));
    EXPECT_GE(sheetsAtRefusal, kSheetsBeforeTheCommand);
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(lists, 0);
    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.front().text.toStdString();
    // It went by itself once the print had ended.
    EXPECT_FALSE(refusalStayed) << "the refusal stayed after the print's end";
    // The database is the one open before, with every vehicle.
    EXPECT_EQ(gOpenDBFile, openBefore);
    EXPECT_EQ(readFile(units), unitsBytes);
    // The chosen vehicles, in order, one file each: every one, or those
    // printed before the Cancel (the sheet being printed as the click came
    // may end first).
    QStringList misplaced;
    for (qsizetype n = 0; n < onSheets.size(); ++n)
        if (onSheets[n] != QStringLiteral("Column %1").arg(n + 1))
            misplaced << QStringLiteral("file %1 holds \"%2\"").arg(n + 1).arg(onSheets[n]);
    EXPECT_TRUE(misplaced.isEmpty()) << misplaced.mid(0, 10).join(QStringLiteral("; ")).toStdString();
    if (then == Then::WaitsForTheEnd) {
        // The closing message counts them truly.
        EXPECT_EQ(watch.dialogs.size(), 2) << watch.dialogs.join(QStringLiteral(", ")).toStdString();
        ASSERT_EQ(paths.size(), count);
        EXPECT_EQ(closingText, QStringLiteral("The record sheets have been saved into %1 files, the first one %2. "
                                              "Which unit is in which file is listed in the details.")
                                   .arg(count)
                                   .arg(pdf));
        return;
    }
    // The Cancel or the close box clicked with the refusal up stopped the
    // print at once.
    ASSERT_GE(sheetsAtCancel, 0) << "the print ended before the click";
    EXPECT_LE(watch.sheets.size() - sheetsAtCancel, 1) << "sheets started after the click";
    EXPECT_LT(paths.size(), count);
    EXPECT_GE(paths.size(), sheetsAtCancel - 1);
    const QString stopped =
        QStringLiteral("The Multi-Print was stopped after %1 of %2 record sheets had been saved.").arg(paths.size()).arg(count);
    if (then == Then::ClicksCancel) {
        // The closing message counts them truly.
        EXPECT_EQ(watch.dialogs.size(), 2) << watch.dialogs.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(closingText.startsWith(stopped)) << closingText.toStdString();
        return;
    }
    // The exit ends the program without a message to answer (a guard only:
    // the bound is the count of sheets above); the log counts them.
    EXPECT_TRUE(watch.closeFromWindowSystem);
    EXPECT_EQ(watch.dialogs.size(), 1) << watch.dialogs.join(QStringLiteral(", ")).toStdString();
    EXPECT_LT(endedAtMs - stopAtMs, timeLimitMs(10000));
    EXPECT_TRUE(QString::fromLatin1(readFile(gLogFile())).contains(stopped));
}

TEST(DatabaseCommandDuringMultiPrintOnXChild, OpenDatabase) { commandDuringMultiPrint("mnuFileOpne", Then::WaitsForTheEnd); }

TEST(DatabaseCommandDuringMultiPrintOnXChild, NewDatabase) { commandDuringMultiPrint("mnuFileNew", Then::WaitsForTheEnd); }

TEST(DatabaseCommandDuringMultiPrintOnXChild, OpenV2Database)
{
    commandDuringMultiPrint("mnuFileOpenV2", Then::WaitsForTheEnd);
}

TEST(DatabaseCommandDuringMultiPrintOnXChild, DeleteVehicle) { commandDuringMultiPrint("butVHLDel", Then::WaitsForTheEnd); }

TEST(DatabaseCommandDuringMultiPrintOnXChild, OpenVehicle) { commandDuringMultiPrint("mnuVhlOpen", Then::WaitsForTheEnd); }

TEST(DatabaseCommandDuringMultiPrintOnXChild, NewVehicle) { commandDuringMultiPrint("mnuVhlNew", Then::ClicksCancel); }

TEST(DatabaseCommandDuringMultiPrintOnXChild, Preferences) { commandDuringMultiPrint("mnuSettings", Then::ClicksCancel); }

TEST(DatabaseCommandDuringMultiPrintOnXChild, Search) { commandDuringMultiPrint("mnuSearch", Then::ClicksCancel); }

TEST(DatabaseCommandDuringMultiPrintOnXChild, AnEditorsPrint) { commandDuringMultiPrint("PButPrint", Then::ClicksCancel); }

TEST(DatabaseCommandDuringMultiPrintOnXChild, PreferencesThenTheCloseBox)
{
    commandDuringMultiPrint("mnuSettings", Then::ClicksCloseBox);
}

// File -> Open V2 Database of a V2 database of kImportedUnits vehicles and
// as many fighters; once it converts, the command clicked; once the import
// has gone on beneath the refusal, its Cancel or the main window's close box
// clicked with the refusal up.
void commandDuringImport(const char* entry, Then then)
{
    if (!onXSession())
        GTEST_SKIP() << "the child half of a CommandDuringImportOnX test, run on a display of its own";
    ensureGuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString units = folder.filePath(QStringLiteral("units.krd"));
    const QString source = folder.filePath(QStringLiteral("old.vdt"));
    const QString imported = folder.filePath(QStringLiteral("imported.krd"));
    const QByteArray unitsBytes = vehicleColumns(20);
    ASSERT_TRUE(writeFile(units, unitsBytes));
    ASSERT_TRUE(writeFile(source, v2Source(kImportedUnits, kImportedUnits)));
    StartedProgram program(folder.filePath(QStringLiteral("sheets.pdf")));
    ASSERT_TRUE(program.start());
    ProgramStartup& windows = program.windows();
    PromptScope& prompts = program.prompts(); // a message would be answered with its first button, and recorded
    frmMain* main = program.main();
    main->zOpenDatabase(units);
    const QString openBefore = gOpenDBFile;
    QAction* chosen = main->command(QLatin1String(entry));
    ASSERT_TRUE(chosen);
    bool triggered = false;
    QObject::connect(chosen, &QAction::triggered, [&] { triggered = true; });

    PrintWatch watch(main);
    watch.fromStart = true;
    int fileDialogs = 0;
    QPointer<QDialog> refusal;
    // The V2 database and the name to import it as; the refusal left up.
    watch.answer = [&](QDialog* d) {
        if (auto* files = qobject_cast<QFileDialog*>(d)) {
            ++fileDialogs;
            files->selectFile(files->acceptMode() == QFileDialog::AcceptSave ? imported : source);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            return true;
        }
        if (d->windowTitle() == QLatin1String("Work in progress") && !refusal) {
            refusal = d;
            return true;
        }
        return false;
    };

    enum class Step { Command, Refusal, Cancel, Done };
    Step step = Step::Command;
    int atClick = -1, atRefusal = -1, atCancel = -1, atEnd = -1, maximum = -1;
    size_t messagesBefore = 0; // the import's own, before the command
    qint64 clickAtMs = -1, cancelAtMs = -1;
    QString missed;
    CommandClick click(*main, *chosen);
    const auto atProgress = [&](frmProg& progress) {
        // Where the conversion stands: the vehicles', then the fighters'.
        const bool fighters = progress.LInfo()->text().contains(QLatin1String("fighters"), Qt::CaseInsensitive);
        if (!progress.windowTitle().startsWith(QLatin1String("Converting")))
            return;
        const int value = progress.PBarProg()->value() + (fighters ? kImportedUnits : 0);
        maximum = 2 * kImportedUnits;
        atEnd = value;
        switch (step) {
        case Step::Command:
            if (!onScreen(&progress) || !onScreen(main))
                return;
            if (click.step()) {
                missed = click.missed();
                atClick = value;
                messagesBefore = prompts.fake.shown.size();
                clickAtMs = watch.clock.elapsed();
                step = missed.isEmpty() ? Step::Refusal : Step::Done;
            }
            return;
        case Step::Refusal:
            if (!onScreen(refusal))
                return;
            atRefusal = value;
            step = Step::Cancel;
            return;
        case Step::Cancel:
            // The import goes on beneath the refusal.
            if (value < atRefusal + kImportedUnits / 20 || !onScreen(refusal))
                return;
            missed = then == Then::ClicksCancel ? clickCancel(progress) : clickCloseBox(*main);
            atCancel = value;
            cancelAtMs = watch.clock.elapsed();
            step = Step::Done;
            return;
        case Step::Done:
            return;
        }
    };
    std::unique_ptr<WhileProgressShows> look;
    qint64 importEndedMs = -1;
    QTimer::singleShot(0, [&] {
        look = std::make_unique<WhileProgressShows>(atProgress);
        main->command(QStringLiteral("mnuFileOpenV2"))->trigger();
        importEndedMs = watch.clock.elapsed();
        look.reset();
        // The program is left as the user leaves it; after the close box,
        // the exit it asked for ends it (else, at the limit, the test does).
        if (then == Then::ClicksCloseBox && watch.closeAtMs >= 0)
            QTimer::singleShot(timeLimitMs(10000), main, [main] { main->close(); });
        else
            main->close();
    });
    const int result = runMainLoop(windows);
    const qint64 programEndedMs = watch.clock.elapsed();
    look.reset();
    std::printf("measured: %s clicked during an import of %d units %s at %d, the refusal %s at %d, %s clicked %s "
                "at %d; the import ended %lld ms after that click at %d (%lld ms after its start), the program %lld "
                "ms after it; %d dialogs [%s], %d messages [%s]; %s; the database open afterwards %s\n",
                entry, maximum, triggered ? "and chosen" : "but not chosen", atClick, refusal ? "shown" : "never shown",
                atRefusal, then == Then::ClicksCancel ? "Cancel" : "the close box",
                atCancel >= 0 ? "with the refusal up" : "never", atCancel,
                cancelAtMs >= 0 ? importEndedMs - cancelAtMs : -1, atEnd, importEndedMs,
                cancelAtMs >= 0 ? programEndedMs - cancelAtMs : -1,
                static_cast<int>(watch.dialogs.size()), qPrintable(watch.dialogs.join(QStringLiteral(", "))),
                static_cast<int>(prompts.fake.shown.size()), qPrintable(messagesShown(prompts)),
                QFileInfo::exists(imported) ? "the import was written" : "nothing written",
                gOpenDBFile == openBefore ? "the same" : qPrintable(QStringLiteral("another: ") + gOpenDBFile));
    ASSERT_TRUE(missed.isEmpty()) << missed.toStdString();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(triggered) << "the click did not choose " << entry;
    ASSERT_GE(atClick, 0) << "the import ended before the command was clicked";
    // Refused at once (after the import's two file dialogs), with the message
    // that names the import, which it did not wait for.
    EXPECT_EQ(fileDialogs, 2);
    ASSERT_GT(watch.dialogs.size(), 2) << "the command was not refused";
    EXPECT_EQ(watch.dialogs[2], QStringLiteral("Work in progress"));
    EXPECT_EQ(watch.texts[2], refusalOf(QStringLiteral("Open V2 Database")));
    EXPECT_EQ(watch.dialogs.size(), 3) << watch.dialogs.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(prompts.fake.shown.size(), messagesBefore) << prompts.fake.shown.back().text.toStdString();
    // The import went on beneath it, and its Cancel or the exit stopped it:
    // nothing written, the database open the one before; the exit ended the
    // program (a guard only: the bound is that the import did not end).
    ASSERT_GE(atCancel, 0) << "the import ended before the click";
    if (then == Then::ClicksCloseBox) {
        EXPECT_TRUE(watch.closeFromWindowSystem);
        EXPECT_LT(programEndedMs - cancelAtMs, timeLimitMs(10000));
    }
    EXPECT_LT(atEnd, maximum) << "the import went on to its end";
    EXPECT_FALSE(QFileInfo::exists(imported));
    EXPECT_EQ(gOpenDBFile, openBefore);
    EXPECT_EQ(readFile(units), unitsBytes);
}

TEST(CommandDuringImportOnXChild, NewVehicle) { commandDuringImport("mnuVhlNew", Then::ClicksCancel); }

TEST(CommandDuringImportOnXChild, Preferences) { commandDuringImport("mnuSettings", Then::ClicksCancel); }

TEST(CommandDuringImportOnXChild, NewVehicleThenTheCloseBox) { commandDuringImport("mnuVhlNew", Then::ClicksCloseBox); }

#endif

} // namespace
