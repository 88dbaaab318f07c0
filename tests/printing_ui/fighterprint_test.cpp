// The fighter's print commands: the editor's Print routine and Fighter ->
// Multi-Print, with the system print dialog faked. Sheets go into PDF files,
// or to the queues of the private scheduler when one runs
// (scripts/with-cups.sh sets KORVATH_CUPS_DIR).
#include "fighter_sheet_fixture.h"
#include "message_box_seen.h"
#include "pdf_helpers.h"
#include "progress_watch.h"

#include "printing/fightersheet.h"
#include "printing/ui/fighterprint.h"
#include "printing/ui/multiprint.h"
#include "printing/ui/printdialogs.h"
#include "printing/ui/registerprinting.h"

#include "core/fileio.h"
#include "core/work.h"
#include "core/indicators.h"
#include "core/loaders.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"
#include "database/ui/unitlistdialog.h"
#include "fighter_editor/frmftr.h"
#include "gui_app.h"
#include "test_support.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QProcess>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvath;
using namespace korvath::printing;
using namespace korvath::test;

namespace {

// The system print dialog answers from a script: nothing (Cancel) or a
// choice; every showing is counted.
class FakeDialogs : public PrintDialogs {
public:
    std::optional<SystemPrintChoice> answer;
    int shown = 0;
    QString documentName; // what the last showing was to suggest
    std::optional<SystemPrintChoice> systemPrintDialog(QWidget*, const QString& name) override
    {
        ++shown;
        documentName = name;
        return answer;
    }
    QString pdfFileName(QWidget*, const QString&) override { return {}; }
};

QString sheetText(const QString& pdf)
{
    QStringList words;
    for (const PdfPage& p : pdfPages(pdf))
        for (const PdfWord& w : p.words)
            words << w.text;
    return words.join(QLatin1Char(' '));
}

// True when the tests run beside the private scheduler.
bool haveScheduler() { return !qgetenv("KORVATH_CUPS_DIR").isEmpty(); }

// The jobs a queue of the private scheduler has taken (lpstat lists one
// line per job, whatever its state).
int jobsOf(const QString& queue)
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue});
    p.waitForFinished(10000);
    int n = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        n += line.trimmed().isEmpty() ? 0 : 1;
    return n;
}

// Waits until a queue holds want jobs (or the time is up); answers its count.
int waitForJobs(const QString& queue, int want, int ms)
{
    QElapsedTimer t;
    t.start();
    int n = jobsOf(queue);
    while (n < want && t.elapsed() < ms) {
        QThread::msleep(100);
        n = jobsOf(queue);
    }
    return n;
}

// Answers the next unit list dialog: a click on its first entry enables
// Print, then every entry is chosen and Print pressed.
void chooseAllInTheNextList()
{
    onNextModal([](QWidget* w) {
        auto* d = qobject_cast<UnitListDialog*>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Multi-Print"));
        EXPECT_EQ(d->PButOpen()->text(), QStringLiteral("&Print"));
        QTreeWidget* list = d->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        list->selectAll();
        d->PButOpen()->click();
    });
}

// The closing message of a multi-print into several files, as the user
// sees it: caught when it is up, noted, and closed.
struct SavedSheetsBox {
    bool seen = false;
    bool stop = false;
    QWidget* parent = nullptr;
    QString text, details;
    int height = 0, screenHeight = 0;
};

std::shared_ptr<SavedSheetsBox> catchSavedSheetsBox()
{
    auto box = std::make_shared<SavedSheetsBox>();
    std::shared_ptr<std::function<void()>> poll = std::make_shared<std::function<void()>>();
    *poll = [box, weak = std::weak_ptr<std::function<void()>>(poll)] {
        if (box->stop)
            return;
        auto* up = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!up || up->windowTitle() != QStringLiteral("Multi-Print")) {
            if (auto again = weak.lock())
                QTimer::singleShot(10, *again);
            return;
        }
        box->seen = true;
        box->parent = up->parentWidget();
        box->text = up->text();
        box->details = up->detailedText();
        box->height = up->frameGeometry().height();
        box->screenHeight = up->screen()->availableGeometry().height();
        up->accept();
    };
    QTimer::singleShot(10, *poll);
    // The poll holds itself until the box is seen or the test stops it.
    static std::vector<std::shared_ptr<std::function<void()>>> polls;
    polls.push_back(poll);
    return box;
}

// The progress dialog through a multi-print, as the user sees it: the title
// of each sheet as it starts, how often a progress window was shown, and
// what the test does as a sheet starts (looked at whenever the print lets
// window events run).
class ProgressWatch : public QObject {
public:
    std::function<void(const QString& title)> atSheet;
    QStringList titles;
    int windowsShown = 0;

    ProgressWatch()
        : look_([this](frmProg& dialog) {
              if (!titles.isEmpty() && titles.last() == dialog.windowTitle())
                  return;
              titles << dialog.windowTitle();
              if (atSheet)
                  atSheet(titles.last());
          })
    {
        qApp->installEventFilter(this);
    }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<frmProg*>(watched))
            ++windowsShown;
        return false;
    }

private:
    WhileProgressShows look_;
};

// The real progress dialog and its indicators for a scope.
struct RealIndicators {
    RealIndicators() { setIndicators(&widgetIndicators()); }
    ~RealIndicators() { setIndicators(nullptr); }
};

class FighterPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApp();
        savedKrp_ = gKrpPath;
        gKrpPath = QStringLiteral(KORVATH_PROGRAM_DIR "/krp/");
        setPrintDialogs(&dialogs);
        gFighters.clear();
    }
    void TearDown() override
    {
        // The queues are left without jobs, as a fresh scheduler has them:
        // the other print tests count what reaches them.
        if (haveScheduler())
            for (const char* queue : {"KorvathA", "KorvathB"})
                QProcess::execute(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("-x"), QLatin1String(queue)});
        setPrintDialogs(nullptr);
        gKrpPath = savedKrp_;
        gFighters.clear();
    }

    // Appends a stored fighter to the open database's list.
    static void store(std::unique_ptr<Fighter> f)
    {
        if (gFighters.isBlank(0) && gFighters.count() == 1)
            gFighters.place(0, std::move(f), nullptr);
        else
            gFighters.place(gFighters.count(), std::move(f), nullptr);
    }

    static std::unique_ptr<Fighter> fighter(const char* name, bool allocated = true)
    {
        auto f = std::make_unique<Fighter>();
        setValues(*f, {name, ftrtype::Aerospace, 1, 50, 6, 9, 6, 10, 0, 5});
        armorAll(*f, {20, 15, 15, 20, 8, 10});
        mount(*f, {{kMediumLaser, allocated ? ftrloc::Nose : ftrloc::Unallocated, allocated ? int16_t(0) : int16_t(-1)}});
        return f;
    }

    // Stores fighters of the names given and answers the print dialog with
    // multi.pdf in the test's folder, for a Multi-Print of them all into
    // PDF files; answers that file's path.
    QString multiPrintIntoPdf(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            store(fighter(name));
        const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
        dialogs.answer = SystemPrintChoice{QString(), pdf};
        return pdf;
    }

    // A fighter whose sheet fails: its targeting computer has no chart
    // location, so the weapon texts cannot be built.
    static std::unique_ptr<Fighter> fighterWhoseSheetFails(const char* name)
    {
        auto f = fighter(name);
        f->HasTC = -1;
        f->TCLocation = 5;
        return f;
    }

    // A stand-in for the editor whose Print it is, shown and active.
    static bool showActiveEditor(QWidget& editor)
    {
        editor.setGeometry(10, 150, 500, 420);
        editor.show();
        editor.activateWindow();
        return QTest::qWaitForWindowActive(&editor);
    }

    CatalogueScope catalogue{sheetCatalogue()};
    PromptScope prompts;
    FakeDialogs dialogs;
    QTemporaryDir tmp;

private:
    QString savedKrp_;
};

} // namespace

TEST_F(FighterPrintTest, PrintAsksThePrintDialogAndPrintsOnlyAfterOk)
{
    const auto f = fighter("Hawk");
    const QString pdf = tmp.filePath(QStringLiteral("hawk.pdf"));
    // Cancel: nothing is printed.
    dialogs.answer.reset();
    CmdPrintFighter(*f, nullptr);
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_FALSE(QFile::exists(pdf));
    // OK on a PDF file: the sheet goes into the file chosen.
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    CmdPrintFighter(*f, nullptr);
    EXPECT_EQ(dialogs.shown, 2);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(sheetText(pdf).contains(QStringLiteral("Type: Hawk"))) << lastToolError().toStdString();
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// The system dialog suggests the fighter's name for its file (a dot in the
// name kept); the paper and the copies chosen there are what the file
// gets: each copy a page of its own, on that paper.
TEST_F(FighterPrintTest, TheDialogSuggestsTheNameAndItsPaperAndCopiesAreUsed)
{
    const auto f = fighter("Hawk Mk.II");
    const QString pdf = tmp.filePath(QStringLiteral("hawk.pdf"));
    struct Case {
        std::optional<QPageSize::PageSizeId> paper;
        int copies;
        double width, height; // points
    } cases[] = {
        {QPageSize::A4, 3, 595.3, 841.9},
        {QPageSize::Letter, 2, 612, 792},
        {QPageSize::Legal, 1, 612, 1008},
    };
    for (const Case& c : cases) {
        QFile::remove(pdf);
        dialogs.answer = SystemPrintChoice{QString(), pdf, c.paper, c.copies};
        CmdPrintFighter(*f, nullptr);
        EXPECT_EQ(dialogs.documentName, QStringLiteral("Hawk Mk.II"));
        const std::vector<PdfPage> pages = pdfPages(pdf);
        ASSERT_EQ(int(pages.size()), c.copies) << lastToolError().toStdString();
        for (const PdfPage& page : pages) {
            EXPECT_NEAR(page.width, c.width, 0.5);
            EXPECT_NEAR(page.height, c.height, 0.5);
            EXPECT_TRUE(findWord(page, QStringLiteral("Mk.II"))) << c.copies;
            EXPECT_EQ(page.words.size(), pages[0].words.size());
        }
    }
    EXPECT_EQ(pdfNameFor(QStringLiteral("Hawk Mk.II")), QStringLiteral("Hawk Mk.II.pdf"));
    EXPECT_EQ(pdfNameFor(QStringLiteral("AC/20 Carrier")), QStringLiteral("AC-20 Carrier.pdf"));
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// The system print dialog itself: the fighter's name is its suggested file
// (where the toolkit suggests one, on X11), and the file and the copies it
// is left with are what the command gets.
TEST_F(FighterPrintTest, TheSystemDialogSuggestsTheNameAndGivesItsFileAndCopies)
{
    setPrintDialogs(nullptr);
    const QString pdf = tmp.filePath(QStringLiteral("chosen.pdf"));
    QString suggested;
    onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        ASSERT_TRUE(dialog);
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
        ASSERT_TRUE(printers && file && copies);
        printers->setCurrentIndex(printers->count() - 1); // Print to File (PDF)
        suggested = file->text();
        file->setText(pdf);
        copies->setValue(3);
        dialog->accept();
    });
    const std::optional<SystemPrintChoice> choice =
        printDialogs().systemPrintDialog(nullptr, QStringLiteral("Hawk Mk.II"));
    setPrintDialogs(&dialogs);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->pdfFile, pdf);
    EXPECT_EQ(choice->copies, 3);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("/Hawk Mk.II.pdf"))) << suggested.toStdString();
    }
}

// Multi-Print into a file: every sheet's file on the paper and with the
// copies chosen in the system dialog.
TEST_F(FighterPrintTest, MultiPrintFilesTakeThePaperAndCopiesOfTheDialog)
{
    frmMain w;
    new DatabaseCommands(w);
    store(fighter("Arrow"));
    store(fighter("Pyrel"));
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf, QPageSize::A4, 2};
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox(); // the closing message, answered
    mnuFighterMultiPrint_Click(&w);
    summary->stop = true;
    EXPECT_TRUE(summary->seen);
    for (const QString& file : {pdf, numberedPdfPath(pdf, 2)}) {
        const std::vector<PdfPage> pages = pdfPages(file);
        ASSERT_EQ(pages.size(), 2u) << file.toStdString();
        EXPECT_NEAR(pages[1].width, 595.3, 0.5);
        EXPECT_NEAR(pages[1].height, 841.9, 0.5);
    }
}

// What the system dialog leaves in its printer is what the print uses: the
// file or the printer, a paper that holds a sheet, the copies.
TEST(SystemPrintChoiceTest, ReadsTheFileOrPrinterThePaperAndTheCopies)
{
    ensureGuiApp();
    struct Case {
        QString file, printer;
        QPageSize::PageSizeId paper;
        int copies;
        std::optional<QPageSize::PageSizeId> expectedPaper;
    } cases[] = {
        {QStringLiteral("/tmp/x/sheet.pdf"), {}, QPageSize::A4, 3, QPageSize::A4},
        {QStringLiteral("/tmp/x/sheet.pdf"), {}, QPageSize::Letter, 1, QPageSize::Letter},
        {QStringLiteral("/tmp/x/sheet.pdf"), {}, QPageSize::A3, 1, QPageSize::A3},
        // Too small for a whole sheet: the locale's paper instead.
        {QStringLiteral("/tmp/x/sheet.pdf"), {}, QPageSize::A5, 2, std::nullopt},
        {QStringLiteral("/tmp/x/sheet.pdf"), {}, QPageSize::Executive, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        QPrinter printer;
        printer.setOutputFileName(c.file);
        printer.setPageSize(QPageSize(c.paper));
        printer.setCopyCount(c.copies);
        const SystemPrintChoice choice = choiceFrom(printer);
        EXPECT_EQ(choice.pdfFile, c.file);
        EXPECT_TRUE(choice.printer.isEmpty());
        EXPECT_EQ(choice.paper, c.expectedPaper) << int(c.paper);
        EXPECT_EQ(choice.copies, c.copies);
    }
}

// After the sheet is printed, its progress window come and gone, the
// editor whose Print it was has the focus again.
TEST_F(FighterPrintTest, TheEditorHasTheFocusAfterPrinting)
{
    QWidget main;
    main.setGeometry(0, 0, 780, 40);
    main.show();
    QWidget editor;
    ASSERT_TRUE(showActiveEditor(editor));
    setIndicators(&widgetIndicators());
    const auto f = fighter("Hawk");
    const QString pdf = tmp.filePath(QStringLiteral("hawk.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    CmdPrintFighter(*f, &editor);
    setIndicators(nullptr);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(QApplication::activeWindow(), &editor);
}

// A sheet that fails (its file goes into a folder that is not there) is
// reported over the editor whose Print it was, centred on it, not over the
// progress window that is up at the time.
TEST_F(FighterPrintTest, APrintErrorOpensOverTheEditor)
{
    QWidget editor;
    ASSERT_TRUE(showActiveEditor(editor));
    setIndicators(&widgetIndicators());
    MessageBoxPrompt boxes;
    const ScopedPrompt onScreen(&boxes);
    const QString pdf = QDir(tmp.filePath(QStringLiteral("no such folder"))).filePath(QStringLiteral("hawk.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    MessageBoxSeen report;
    noteNextMessageBox(report, &editor);
    CmdPrintFighter(*fighter("Hawk"), &editor);
    setIndicators(nullptr);
    EXPECT_EQ(report.title, QStringLiteral("Error"));
    EXPECT_EQ(report.parent, &editor);
    EXPECT_EQ(report.place, report.centredOverOwner);
    EXPECT_FALSE(QFile::exists(pdf));
}

namespace {

// Closes the editor (drops its fighter) while the sheet's data step runs.
struct CloseDuringPrint : Indicators {
    std::unique_ptr<Fighter>* editorsFighter = nullptr;
    bool updateProgress(const QString&, int16_t value) override
    {
        if (value == 50)
            editorsFighter->reset();
        return true;
    }
};

} // namespace

TEST_F(FighterPrintTest, TheEditorMayCloseWhileItsSheetPrints)
{
    auto f = fighter("Hawk");
    f->FighterType = ftrtype::Omni;
    f->OmniCurrentConfig = 4;
    CloseDuringPrint closing;
    closing.editorsFighter = &f;
    setIndicators(&closing);
    const QString pdf = tmp.filePath(QStringLiteral("hawk.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    CmdPrintFighter(*f, nullptr);
    setIndicators(nullptr);
    EXPECT_FALSE(f);
    const QString text = sheetText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Type: Hawk - C"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Medium Laser")));
}

TEST_F(FighterPrintTest, OnePrintAtATime)
{
    // A print command started while a sheet prints (its progress steps let
    // window events through) is refused before any dialog: an editor's
    // Print by its own check, which tells of the sheet; the main window's
    // Multi-Print, chosen as the user chooses it, by the gate of the main
    // window's commands, which names the print that runs as long work (as
    // every sheet prints).
    frmMain w;
    new DatabaseCommands(w);
    registerPrinting(w);
    store(fighter("Arrow"));
    const auto f = fighter("Hawk");
    RecordingTarget target;
    {
        SheetJob job(target, QStringLiteral("Other"), {QStringLiteral("zPrintFighter")});
        job.run([&](SheetJob&) { CmdPrintFighter(*f, nullptr); });
    }
    EXPECT_EQ(dialogs.shown, 0);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, printingBusyTitle());
    EXPECT_EQ(prompts.fake.shown[0].text, printingBusyText());

    // Any window that would wait over the sheet is noted and closed.
    QStringList asked;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&asked] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked << modal->windowTitle();
            modal->reject();
        }
    });
    closer.start(0);
    {
        const LongWork printing(QStringLiteral("Print"));
        SheetJob job(target, QStringLiteral("Other"), {QStringLiteral("zPrintFighter")});
        job.run([&](SheetJob&) { w.command(QStringLiteral("mnuFighterMultiPrint"))->trigger(); });
    }
    closer.stop();
    EXPECT_EQ(asked, QStringList());
    EXPECT_EQ(dialogs.shown, 0);
    EXPECT_EQ(prompts.fake.shown.size(), 1u);
    QString refusal;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top);
            box && box->isVisible() && box->windowTitle() == workRunningTitle()) {
            refusal = box->text();
            box->close();
        }
    // No progress window is on the screen here (the job's progress goes to no
    // window): the refusal names no Cancel.
    EXPECT_EQ(refusal, workRunningText(RunningWork{QStringLiteral("Print")}, false));
}

TEST_F(FighterPrintTest, PrintGoesToTheQueueChosenInTheDialog)
{
    if (!haveScheduler())
        GTEST_SKIP() << "no private scheduler (run inside scripts/with-cups.sh)";
    const auto f = fighter("Hawk");
    const int a = jobsOf(QStringLiteral("KorvathA")), b = jobsOf(QStringLiteral("KorvathB"));
    dialogs.answer.reset();
    CmdPrintFighter(*f, nullptr);
    dialogs.answer = SystemPrintChoice{QStringLiteral("KorvathB"), QString()};
    CmdPrintFighter(*f, nullptr);
    // One job, on the queue chosen; Cancel sent none and the default queue
    // got none.
    EXPECT_EQ(waitForJobs(QStringLiteral("KorvathB"), b + 1, 15000), b + 1);
    // A job is on the scheduler before the print command returns (it waits
    // for cupsPrintFile2's answer), so the counts below are final: a job
    // too many would be listed already, however loaded the machine.
    EXPECT_EQ(jobsOf(QStringLiteral("KorvathB")), b + 1);
    EXPECT_EQ(jobsOf(QStringLiteral("KorvathA")), a);
    EXPECT_TRUE(prompts.fake.shown.empty());
}

TEST_F(FighterPrintTest, RegisterPrintingInstallsTheFighterCommands)
{
    frmMain w;
    new DatabaseCommands(w);
    EXPECT_FALSE(w.command(QStringLiteral("mnuFighterMultiPrint"))->isEnabled());
    registerPrinting(w);
    EXPECT_TRUE(w.command(QStringLiteral("mnuFighterMultiPrint"))->isEnabled());
    // The fighter editor made afterwards has its Print button.
    frmFtr editor;
    EXPECT_TRUE(editor.PButPrint->isEnabled());
    frmFtr::setPrintRoutine({});
}

TEST_F(FighterPrintTest, MultiPrintSkipsUnallocatedAndPrintsEachChosenFighter)
{
    frmMain w;
    new DatabaseCommands(w);
    // An empty database: the message before any dialog.
    mnuFighterMultiPrint_Click(&w);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("No Fighters"));
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("There are no fighters within this database."));
    EXPECT_EQ(dialogs.shown, 0);

    store(fighter("Arrow"));
    store(fighter("Bolt", false));
    store(fighter("Pyrel"));
    prompts.fake.shown.clear();
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    summary->stop = true;
    EXPECT_EQ(dialogs.shown, 1);
    // The skipped fighter's message, then which fighter is in which file,
    // over the main window.
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->parent, &w);
    const std::vector<std::pair<QString, QString>> sheets = {{"Arrow", pdf}, {"Pyrel", numberedPdfPath(pdf, 2)}};
    EXPECT_EQ(summary->text, multiPrintSavedText(sheets));
    EXPECT_EQ(summary->details, multiPrintSavedList(sheets));
    EXPECT_EQ(prompts.fake.shown[0].title, unallocatedSkipTitle());
    EXPECT_EQ(prompts.fake.shown[0].text, unallocatedSkipText(QStringLiteral("Bolt")));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("\"Bolt\"")));
    EXPECT_TRUE(sheetText(pdf).contains(QStringLiteral("Type: Arrow")));
    EXPECT_TRUE(sheetText(numberedPdfPath(pdf, 2)).contains(QStringLiteral("Type: Pyrel")));
    EXPECT_FALSE(QFile::exists(numberedPdfPath(pdf, 3)));
    // The list dialog is back to Open.
    UnitListDialog& list = DatabaseCommands::instance()->fighterList();
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Open Fighter"));
    EXPECT_EQ(list.PButOpen()->text(), QStringLiteral("&Open"));
    EXPECT_EQ(list.list()->selectionMode(), QAbstractItemView::SingleSelection);

    // Cancel in the system print dialog prints nothing.
    QFile::remove(pdf);
    dialogs.answer.reset();
    chooseAllInTheNextList();
    mnuFighterMultiPrint_Click(&w);
    EXPECT_EQ(dialogs.shown, 2);
    EXPECT_FALSE(QFile::exists(pdf));

    // On the private scheduler: one job per printed fighter to the queue
    // chosen, none for the skipped one.
    if (!haveScheduler())
        return;
    const int a = jobsOf(QStringLiteral("KorvathA")), b = jobsOf(QStringLiteral("KorvathB"));
    dialogs.answer = SystemPrintChoice{QStringLiteral("KorvathB"), QString()};
    chooseAllInTheNextList();
    mnuFighterMultiPrint_Click(&w);
    EXPECT_EQ(waitForJobs(QStringLiteral("KorvathB"), b + 2, 15000), b + 2);
    // Final counts, as above: the command returned after its last job.
    EXPECT_EQ(jobsOf(QStringLiteral("KorvathB")), b + 2);
    EXPECT_EQ(jobsOf(QStringLiteral("KorvathA")), a);
}

// A fighter whose sheet fails is reported by its sheet and the next one
// still prints.
TEST_F(FighterPrintTest, MultiPrintGoesOnAfterAFailingSheet)
{
    frmMain w;
    new DatabaseCommands(w);
    store(fighterWhoseSheetFails("Dart"));
    store(fighter("Pyrel"));
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    chooseAllInTheNextList();
    mnuFighterMultiPrint_Click(&w);
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Function: TGenFighterPrintWeapons")));
    EXPECT_EQ(prompts.fake.shown[1].text, fighterWeaponsErrorText());
    EXPECT_TRUE(sheetText(pdf).contains(QStringLiteral("Type: Pyrel")));
    EXPECT_FALSE(QFile::exists(numberedPdfPath(pdf, 2)));
}

// Multi-Print into a PDF file replaces only the file the user named: later
// sheets take numbered names that no file holds (a cancelled sheet gives its
// name back), and one message says which fighter is in which file. The
// shared fighter list has its Open captions back before the sheets print.
TEST_F(FighterPrintTest, MultiPrintIntoAPdfFileReplacesNoFileNobodyChose)
{
    frmMain w;
    new DatabaseCommands(w);
    store(fighter("Arrow"));
    store(fighter("Bolt"));
    store(fighter("Pyrel"));
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    const QString taken = numberedPdfPath(pdf, 2);
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("keep me") == 7);
    }
    // Cancels the second sheet (Bolt) and notes the list's caption as each
    // sheet starts.
    struct Progress : Indicators {
        int job = 0;
        QStringList captions;
        void openProgress(const QString&, const QString&, int16_t) override
        {
            ++job;
            captions << DatabaseCommands::instance()->fighterList().windowTitle();
        }
        bool updateProgress(const QString&, int16_t) override { return job != 2; }
    } progress;
    setIndicators(&progress);
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    summary->stop = true;
    setIndicators(nullptr);

    EXPECT_EQ(progress.captions, QStringList(3, QStringLiteral("Open Fighter")));
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    const QString third = numberedPdfPath(pdf, 3);
    EXPECT_TRUE(sheetText(pdf).contains(QStringLiteral("Type: Arrow")));
    EXPECT_TRUE(sheetText(third).contains(QStringLiteral("Type: Pyrel")));
    EXPECT_FALSE(QFile::exists(numberedPdfPath(pdf, 4)));
    EXPECT_TRUE(prompts.fake.shown.empty());
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->parent, &w);
    EXPECT_EQ(summary->text, QStringLiteral("The record sheets have been saved into 2 files, the first one ") + pdf
                                 + QStringLiteral(". Which unit is in which file is listed in the details."));
    EXPECT_EQ(summary->details,
              QStringLiteral("\"Arrow\" in ") + pdf + QStringLiteral("\n\"Pyrel\" in ") + third);
}

// The progress dialog's Cancel stops the whole multi-print, not only the
// sheet it came in: the sheets saved before it stay, no later one is begun,
// and the closing message says how many of how many were saved. One
// progress window serves every sheet.
TEST_F(FighterPrintTest, MultiPrintStopsWholeAtItsProgressDialogsCancel)
{
    frmMain w;
    new DatabaseCommands(w);
    for (const char* name : {"Arrow", "Bolt", "Comet", "Dart", "Ember", "Flint"})
        store(fighter(name));
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    RealIndicators real;
    ProgressWatch watch;
    watch.atSheet = [](const QString& title) {
        if (title == QStringLiteral("Printing Comet"))
            QTest::mouseClick(widgetIndicators().progressDialog()->PButCancel(), Qt::LeftButton);
    };
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    summary->stop = true;

    EXPECT_EQ(watch.titles, QStringList({"Printing Arrow", "Printing Bolt", "Printing Comet"}));
    EXPECT_EQ(watch.windowsShown, 1) << "one progress window for the whole print";
    EXPECT_EQ(widgetIndicators().progressDialog(), nullptr) << "the dialog went with the print";
    EXPECT_TRUE(sheetText(pdf).contains(QStringLiteral("Type: Arrow")));
    EXPECT_TRUE(sheetText(numberedPdfPath(pdf, 2)).contains(QStringLiteral("Type: Bolt")));
    for (int n = 3; n <= 6; ++n)
        EXPECT_FALSE(QFile::exists(numberedPdfPath(pdf, n))) << n;
    const std::vector<std::pair<QString, QString>> sheets = {{"Arrow", pdf}, {"Bolt", numberedPdfPath(pdf, 2)}};
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->parent, &w);
    EXPECT_EQ(summary->text, QStringLiteral("The Multi-Print was stopped after 2 of 6 record sheets had been saved. "
                                            "They are in 2 files, the first one ")
                                 + pdf + QStringLiteral(". Which unit is in which file is listed in the details."));
    EXPECT_EQ(summary->details, multiPrintSavedList(sheets));
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// A menu opened with the mouse while a multi-print runs stays open from
// sheet to sheet, and File -> Exit chosen in it with the mouse stops the
// print at once: the sheets saved before stay, and the program's exit
// waits for no closing message.
TEST_F(FighterPrintTest, FileExitChosenWithTheMouseDuringAMultiPrintStopsIt)
{
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    new DatabaseCommands(w);
    for (const char* name : {"Arrow", "Bolt", "Comet", "Dart", "Ember", "Flint"})
        store(fighter(name));
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    QMenu* file = w.menu(QStringLiteral("mnuFile"));
    QAction* exit = w.command(QStringLiteral("mnuFileExit"));
    ASSERT_TRUE(file && exit);
    RealIndicators real;
    ProgressWatch watch;
    QStringList menuAtSheet; // from File's click on: whether the menu was open as each sheet started
    watch.atSheet = [&](const QString& title) {
        // File is clicked once the dialog's own activation has come in: the
        // window system closes a menu opened before it.
        if (menuAtSheet.isEmpty() && QApplication::activeWindow() == widgetIndicators().progressDialog()
            && title != QStringLiteral("Printing Dart"))
            QTest::mouseClick(w.menuBar(), Qt::LeftButton, {},
                              w.menuBar()->actionGeometry(file->menuAction()).center());
        else if (menuAtSheet.isEmpty())
            return;
        menuAtSheet << (QApplication::activePopupWidget() == file ? "open" : "closed");
        if (title == QStringLiteral("Printing Dart") && file->isVisible())
            QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(exit).center());
    };
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.exitWaitsForWork(); }, static_cast<int>(timeLimitMs(10000))));
    summary->stop = true;

    ASSERT_GE(menuAtSheet.size(), 2) << "File was clicked before the fourth sheet";
    EXPECT_EQ(menuAtSheet, QStringList(menuAtSheet.size(), QStringLiteral("open")));
    EXPECT_EQ(watch.titles, QStringList({"Printing Arrow", "Printing Bolt", "Printing Comet", "Printing Dart"}));
    EXPECT_FALSE(w.isVisible()) << "the exit went through";
    EXPECT_FALSE(widgetIndicators().cancellingEveryProgress());
    EXPECT_FALSE(summary->seen) << "the exit asks nothing";
    EXPECT_TRUE(sheetText(pdf).contains(QStringLiteral("Type: Arrow")));
    EXPECT_TRUE(sheetText(numberedPdfPath(pdf, 3)).contains(QStringLiteral("Type: Comet")));
    for (int n = 4; n <= 6; ++n)
        EXPECT_FALSE(QFile::exists(numberedPdfPath(pdf, n))) << n;
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// A Multi-Print prints the fighters chosen when it started, as they were
// then, whatever happens to the database's lists while it runs: an editor's
// save over a fighter not yet printed, a delete, and another database's
// lists in place of these. (It printed by list position from the lists as
// they stood at each sheet: the changed fighter's new design, the next
// fighter in a deleted one's place, and a report for each position past the
// end of the other lists.)
TEST_F(FighterPrintTest, MultiPrintPrintsTheChosenFightersAsTheyWereWhenItStarted)
{
    frmMain w;
    new DatabaseCommands(w);
    const QStringList names = {"Arrow", "Bolt", "Comet", "Dart", "Ember", "Flint"};
    for (const QString& name : names)
        store(fighter(qPrintable(name)));
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    RealIndicators real;
    ProgressWatch watch;
    watch.atSheet = [](const QString& title) {
        if (title != QStringLiteral("Printing Bolt"))
            return;
        gFighters.place(2, fighter("Comet Mk2"), nullptr); // Comet saved anew
        gFighters.blank(3);                                // Dart deleted
        gFighters.clear();                                 // another database, of one fighter
        gFighters.place(0, fighter("Intruder"), nullptr);
    };
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    summary->stop = true;

    QStringList titles, sheets;
    std::vector<std::pair<QString, QString>> saved;
    for (int n = 1; n <= names.size(); ++n) {
        titles << QStringLiteral("Printing ") + names[n - 1];
        const QString text = sheetText(numberedPdfPath(pdf, n));
        sheets << (text.contains(QStringLiteral("Type: ") + names[n - 1] + QLatin1Char(' ')) ? names[n - 1] : text.left(60));
        saved.emplace_back(names[n - 1], numberedPdfPath(pdf, n));
    }
    EXPECT_EQ(watch.titles, titles);
    EXPECT_EQ(sheets, names);
    EXPECT_FALSE(QFile::exists(numberedPdfPath(pdf, 7)));
    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.front().text.toStdString();
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->text, multiPrintSavedText(saved));
    EXPECT_EQ(summary->details, multiPrintSavedList(saved));
}

// The messages of many fighters' sheets are gathered into the closing
// message, never one box per fighter: the closing message says so, and its
// details list each fighter's messages after which fighter is in which
// file. (Each skipped or failed fighter raised its own boxes while the
// sheets printed.)
TEST_F(FighterPrintTest, MultiPrintGathersTheMessagesOfSeveralFightersIntoItsClosingMessage)
{
    frmMain w;
    new DatabaseCommands(w);
    store(fighter("Arrow"));
    store(fighter("Bolt", false));
    store(fighter("Comet"));
    store(fighter("Dart", false));
    store(fighterWhoseSheetFails("Ember"));
    store(fighter("Flint"));
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    summary->stop = true;

    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.size() << " boxes, the first: "
                                            << prompts.fake.shown.front().text.toStdString();
    const std::vector<std::pair<QString, QString>> saved = {
        {"Arrow", pdf}, {"Comet", numberedPdfPath(pdf, 2)}, {"Flint", numberedPdfPath(pdf, 3)}};
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->text, multiPrintSavedText(saved)
                                 + QStringLiteral(" There were messages about 3 of the units; they are listed in "
                                                  "the details."));
    const QStringList details = summary->details.split(QStringLiteral("\n\n"));
    ASSERT_EQ(details.size(), 2) << summary->details.toStdString();
    EXPECT_EQ(details[0], multiPrintSavedList(saved));
    EXPECT_TRUE(details[1].startsWith(QStringLiteral("\"Bolt\": ") + unallocatedSkipTitle() + QStringLiteral(": ")
                                      + unallocatedSkipText(QStringLiteral("Bolt")) + QStringLiteral("\n\"Dart\": ")
                                      + unallocatedSkipTitle() + QStringLiteral(": ")
                                      + unallocatedSkipText(QStringLiteral("Dart")) + QStringLiteral("\n\"Ember\": Error: ")))
        << details[1].toStdString();
    EXPECT_TRUE(details[1].contains(QStringLiteral("\n    Function: TGenFighterPrintWeapons\n")));
    EXPECT_TRUE(details[1].endsWith(QStringLiteral("\"Ember\": Error: ") + fighterWeaponsErrorText()))
        << details[1].toStdString();
}

// A message that another window shows while a Multi-Print lets window events
// run between its sheets is that window's own: it is shown at once, over
// the print, and never gathered into the print's closing message as if a
// fighter's sheet had said it. The fighters' own messages still are.
TEST_F(FighterPrintTest, AnotherWindowsMessageDuringAMultiPrintIsShownNotGathered)
{
    frmMain w;
    new DatabaseCommands(w);
    store(fighter("Arrow"));
    store(fighter("Bolt", false));
    store(fighter("Comet"));
    store(fighter("Dart", false));
    store(fighter("Ember"));
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    RealIndicators real;
    ProgressWatch watch;
    const QString otherTitle = QStringLiteral("Search");
    const QString otherText = QStringLiteral("No units match the criteria.");
    size_t shownAtOnce = 0;
    watch.atSheet = [&](const QString& title) {
        if (title != QStringLiteral("Printing Comet"))
            return;
        // Another window's message, from an event let through while the
        // print runs.
        prompt().message(UserPrompt::Icon::Information, otherTitle, otherText, UserPrompt::Buttons::Ok);
        shownAtOnce = prompts.fake.shown.size();
    };
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    summary->stop = true;

    EXPECT_EQ(watch.titles, QStringList({"Printing Arrow", "Printing Comet", "Printing Ember"}));
    EXPECT_EQ(shownAtOnce, 1u) << "the other window's message waited for the print";
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, otherTitle);
    EXPECT_EQ(prompts.fake.shown[0].text, otherText);
    const std::vector<std::pair<QString, QString>> saved = {
        {"Arrow", pdf}, {"Comet", numberedPdfPath(pdf, 2)}, {"Ember", numberedPdfPath(pdf, 3)}};
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->text, multiPrintSavedText(saved)
                                 + QStringLiteral(" There were messages about 2 of the units; they are listed in "
                                                  "the details."));
    EXPECT_FALSE(summary->details.contains(otherText)) << summary->details.toStdString();
    EXPECT_EQ(summary->details, multiPrintSavedList(saved) + QStringLiteral("\n\n\"Bolt\": ")
                                    + unallocatedSkipTitle() + QStringLiteral(": ")
                                    + unallocatedSkipText(QStringLiteral("Bolt")) + QStringLiteral("\n\"Dart\": ")
                                    + unallocatedSkipTitle() + QStringLiteral(": ")
                                    + unallocatedSkipText(QStringLiteral("Dart")));
}

// A disk that fills during a Multi-Print into PDF files stops it: no later
// sheet is begun, the refusal is told once, as the refusal it is, with how
// many sheets were saved and where, and no name claimed for an unsaved
// sheet is left behind. (Every remaining sheet failed in turn, each with
// the generic "A problem has occurred ... may now be unstable".)
TEST_F(FighterPrintTest, AFullDiskStopsTheMultiPrintAndSaysOnceHowManySheetsWereSavedAndWhere)
{
    frmMain w;
    new DatabaseCommands(w);
    const QString pdf = multiPrintIntoPdf({"Arrow", "Bolt", "Comet", "Dart", "Ember", "Flint", "Garnet", "Hale"});
    RealIndicators real;
    ProgressWatch watch;
    std::optional<ScopedFullDisk> full;
    watch.atSheet = [&](const QString& title) {
        if (title == QStringLiteral("Printing Comet"))
            full.emplace(0);
    };
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    summary->stop = true;
    full.reset();

    EXPECT_EQ(watch.titles, QStringList({"Printing Arrow", "Printing Bolt", "Printing Comet"}));
    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.size() << " boxes, the first: "
                                            << prompts.fake.shown.front().text.toStdString();
    EXPECT_TRUE(sheetText(pdf).contains(QStringLiteral("Type: Arrow")));
    EXPECT_TRUE(sheetText(numberedPdfPath(pdf, 2)).contains(QStringLiteral("Type: Bolt")));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"multi-2.pdf", "multi.pdf"}));
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->parent, &w);
    EXPECT_EQ(summary->text, QStringLiteral("The record sheet of \"Comet\" cannot be saved in '") + tmp.path()
                                 + QStringLiteral("': the disk is full. The Multi-Print was stopped after 2 of 8 "
                                                  "record sheets had been saved. They are in 2 files, the first one ")
                                 + pdf + QStringLiteral(". Which unit is in which file is listed in the details."));
    EXPECT_EQ(summary->details, multiPrintSavedList({{"Arrow", pdf}, {"Bolt", numberedPdfPath(pdf, 2)}}));
}

// A disk that turns read-only during a Multi-Print into PDF files stops it
// as a full disk does, told as what it is: the disk, not the file, is
// read-only. The empty file claimed for the sheet that could not be saved
// cannot be removed from a read-only disk either: the message says so.
// (It said "the file is read-only for you", from the write test's answer,
// and nothing of the empty file left behind.)
TEST_F(FighterPrintTest, ADiskTurnedReadOnlyStopsTheMultiPrintAndSaysSoAndWhatItLeft)
{
    frmMain w;
    new DatabaseCommands(w);
    const QString pdf = multiPrintIntoPdf({"Arrow", "Bolt", "Comet", "Dart", "Ember", "Flint"});
    RealIndicators real;
    ProgressWatch watch;
    // The disk as one turned read-only answers: every write test and every
    // removal with EROFS (the files on it are there as they were).
    struct ReadOnlyDisk {
        ReadOnlyDisk()
        {
            FileWriteOps ops;
            ops.access = [](const char*, int) {
                errno = EROFS;
                return -1;
            };
            ops.remove = [](const char*) {
                errno = EROFS;
                return -1;
            };
            setFileWriteOps(std::move(ops));
        }
        ~ReadOnlyDisk() { setFileWriteOps({}); }
    };
    std::optional<ReadOnlyDisk> readOnly;
    watch.atSheet = [&](const QString& title) {
        if (title == QStringLiteral("Printing Comet"))
            readOnly.emplace();
    };
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    summary->stop = true;
    readOnly.reset();

    EXPECT_EQ(watch.titles, QStringList({"Printing Arrow", "Printing Bolt", "Printing Comet"}));
    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.size() << " boxes, the first: "
                                            << prompts.fake.shown.front().text.toStdString();
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"multi-2.pdf", "multi-3.pdf", "multi.pdf"}));
    EXPECT_EQ(QFileInfo(numberedPdfPath(pdf, 3)).size(), 0);
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->text.toStdString(),
              (QStringLiteral("The record sheet of \"Comet\" cannot be saved in '") + tmp.path()
               + QStringLiteral("': the disk is read-only. The empty file ") + numberedPdfPath(pdf, 3)
               + QStringLiteral(" made for its sheet could not be removed. The Multi-Print was stopped after 2 of 6 "
                                "record sheets had been saved. They are in 2 files, the first one ")
               + pdf + QStringLiteral(". Which unit is in which file is listed in the details."))
                  .toStdString());
    EXPECT_EQ(summary->details, multiPrintSavedList({{"Arrow", pdf}, {"Bolt", numberedPdfPath(pdf, 2)}}));
}

namespace {

// Root acting as the user uid (with the group of the same number) for as
// long as it lives; ok tells whether it could.
struct AsUser {
    explicit AsUser(uid_t uid) { ok = ::setegid(uid) == 0 && ::seteuid(uid) == 0; }
    ~AsUser()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            std::abort();
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;
    bool ok = false;
};

} // namespace

// A file another user owns in a sticky folder, chosen for a Multi-Print's
// first sheet, is told with the reason the writer found: the folder lets
// only each file's owner replace it (the user may make files there, so "you
// may not write there" was not true). The other user's file stays as it
// was. Needs root to be another user for the print; the suite runs it as
// root.
TEST_F(FighterPrintTest, AnotherUsersFileInAStickyFolderIsToldWithTheWritersReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to print as one user over another's file; the suite runs it as root";
    constexpr uid_t kPrinting = 65534; // nobody
    constexpr uid_t kOwner = 1;        // daemon
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-sticky-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString folder = QDir(base.path()).filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const QString pdf = QDir(folder).filePath(QStringLiteral("multi.pdf"));
    {
        QFile theirs(pdf);
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly) && theirs.write("theirs") == 6);
    }
    ASSERT_EQ(::chown(QFile::encodeName(pdf).constData(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(pdf).constData(), 0666), 0);
    frmMain w;
    new DatabaseCommands(w);
    for (const char* name : {"Arrow", "Bolt", "Comet"})
        store(fighter(name));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    {
        // The print as another user than the file's owner.
        AsUser as(kPrinting);
        ASSERT_TRUE(as.ok);
        mnuFighterMultiPrint_Click(&w);
    }
    summary->stop = true;

    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.size() << " boxes, the first: "
                                            << prompts.fake.shown.front().text.toStdString();
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->text.toStdString(),
              (QStringLiteral("The record sheet of \"Arrow\" cannot be saved in '") + folder
               + QStringLiteral("': the folder lets only each file's owner replace it. The Multi-Print was stopped "
                                "after 0 of 3 record sheets had been saved."))
                  .toStdString());
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("theirs"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("multi.pdf")});
}

// A PDF file of another user's that a sheet would replace, where the save
// would cost that user access (on a file system without access lists, the
// file would become the printing user's and its owner would lose the write
// right), is refused in the writer's words: who would lose what. The
// single print shows them ("Not saved") and the Multi-Print's closing
// message gives them whole, each as its log line says them; the other
// user's file stays byte for byte as it was, with nothing beside it.
// (Multi-Print said "you may not write there", the reason only in the
// log.) Needs root to mount a file system without lists and to print as
// a second user; the suite runs it as root.
TEST_F(FighterPrintTest, ASheetThatWouldCostAnotherUserAccessIsRefusedInTheWritersWords)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a ramfs and print as another user; the suite runs it as root";
    constexpr uid_t kPrinting = 65534; // nobody, in the file's group
    constexpr uid_t kOwner = 1;        // daemon, who is not
    // A ramfs keeps owners and modes but no access lists, in a mount
    // namespace of the test's own, taken away at its end.
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-nolists-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QByteArray at = QFile::encodeName(base.path());
    ASSERT_EQ(::mount("korvath-nolists", at.constData(), "ramfs", 0, "mode=0777"), 0) << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{at};
    const QString folder = base.path();
    const QString pdf = QDir(folder).filePath(QStringLiteral("multi.pdf"));
    const QByteArray theirs = "theirs, not to be written over";
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(theirs) == theirs.size());
    }
    const QByteArray native = QFile::encodeName(pdf);
    ASSERT_EQ(::chown(native.constData(), kOwner, kPrinting), 0);
    ASSERT_EQ(::chmod(native.constData(), 0664), 0);
    frmMain w;
    new DatabaseCommands(w);
    for (const char* name : {"Arrow", "Bolt", "Comet"})
        store(fighter(name));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    // Each print as another user than the file's owner, with its log.
    // The log in a folder where the printing user may make it.
    const auto openToThePrintingUser = [](const ScopedLog& log) {
        return ::chmod(QFile::encodeName(QFileInfo(log.path()).absolutePath()).constData(), 0777) == 0;
    };
    const auto refusedInTheLog = [](const QString& log) {
        const qsizetype from = log.indexOf(QStringLiteral(" refused: "));
        const qsizetype to = log.lastIndexOf(QStringLiteral(" ["));
        return from < 0 || to < from ? QString() : log.mid(from + 10, to - from - 10);
    };
    const auto asItWas = [&] {
        QFile file(pdf);
        struct stat st {};
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), theirs);
        ASSERT_EQ(::stat(native.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, kOwner);
        EXPECT_EQ(st.st_gid, kPrinting);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("multi.pdf")});
    };

    QString words; // the single print's
    {
        ScopedLog log;
        ASSERT_TRUE(openToThePrintingUser(log));
        {
            AsUser as(kPrinting);
            ASSERT_TRUE(as.ok);
            CmdPrintFighter(*fighter("Arrow"), nullptr);
        }
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Not saved"));
        words = prompts.fake.shown[0].text;
        EXPECT_EQ(refusedInTheLog(log.text()).toStdString(), words.toStdString()) << log.text().toStdString();
    }
    // The writer's words: whose file it is and who would lose by the save.
    EXPECT_TRUE(words.contains(QStringLiteral("'multi.pdf'")) && words.contains(QStringLiteral("'daemon'"))
                && words.contains(QStringLiteral("lose")))
        << words.toStdString();
    asItWas();

    prompts.fake.shown.clear();
    ScopedLog log;
    ASSERT_TRUE(openToThePrintingUser(log));
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    {
        AsUser as(kPrinting);
        ASSERT_TRUE(as.ok);
        mnuFighterMultiPrint_Click(&w);
    }
    summary->stop = true;
    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.size() << " boxes, the first: "
                                            << prompts.fake.shown.front().text.toStdString();
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->text.toStdString(), (QStringLiteral("The record sheet of \"Arrow\" was not saved: ") + words
                                            + QStringLiteral(" The Multi-Print was stopped after 0 of 3 record "
                                                             "sheets had been saved."))
                                               .toStdString());
    EXPECT_EQ(refusedInTheLog(log.text()).toStdString(), words.toStdString()) << log.text().toStdString();
    asItWas();
}

// A print queue deleted during a Multi-Print stops it once, as a full disk
// does: the sheets sent so far stay sent, no later one is begun, and one
// message says why and how many were sent. (Every remaining unit went on
// to the queue that was gone, each with its own "Error 482" in the
// details, behind a closing message that counted them as printed.)
TEST_F(FighterPrintTest, AQueueDeletedDuringAMultiPrintStopsItAndSaysHowManySheetsWereSent)
{
    if (!haveScheduler())
        GTEST_SKIP() << "no private scheduler (run inside scripts/with-cups.sh)";
    const QString cups = qEnvironmentVariable("KORVATH_CUPS_DIR");
    const QString queue = QStringLiteral("KorvathGone");
    const auto lpadmin = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("lpadmin"), args);
        p.waitForFinished(20000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    ASSERT_TRUE(lpadmin({"-p", queue, "-E", "-v", "file://" + cups + "/out/Gone.prn", "-P", cups + "/korvath.ppd"}));
    frmMain w;
    new DatabaseCommands(w);
    const QStringList names = {"Arrow", "Bolt", "Comet", "Dart", "Ember", "Flint", "Garnet", "Hale"};
    for (const QString& name : names)
        store(fighter(qPrintable(name)));
    dialogs.answer = SystemPrintChoice{queue, QString()};
    RealIndicators real;
    ProgressWatch watch;
    bool deleted = false;
    watch.atSheet = [&](const QString& title) {
        if (title == QStringLiteral("Printing Comet"))
            deleted = lpadmin({"-x", queue});
    };
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    summary->stop = true;
    if (!deleted)
        lpadmin({"-x", queue});

    ASSERT_TRUE(deleted);
    EXPECT_EQ(watch.titles, QStringList({"Printing Arrow", "Printing Bolt", "Printing Comet"}));
    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.size() << " boxes, the first: "
                                            << prompts.fake.shown.front().text.toStdString();
    ASSERT_TRUE(summary->seen);
    EXPECT_EQ(summary->parent, &w);
    EXPECT_EQ(summary->text.toStdString(),
              "The record sheet of \"Comet\" cannot be sent to the printer 'KorvathGone': the printer is gone. The "
              "Multi-Print was stopped after 2 of 8 record sheets had been sent to the printer.");
    EXPECT_EQ(summary->details, QString());
}

// An exit during a Multi-Print stops it; where the user then keeps the
// program (an editor's "Save?" answered Cancel), the user is told how many
// sheets were saved and where, as the progress window's Cancel tells it.
// The log, which has no details, says which fighter is in which file
// itself. (Nothing on the screen said that the print had stopped, and the
// log pointed at details it did not have.)
TEST_F(FighterPrintTest, AnExitCancelledAtSaveTellsWhatTheStoppedMultiPrintSaved)
{
    test::ScopedLog log;
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    new DatabaseCommands(w);
    for (const char* name : {"Arrow", "Bolt", "Comet", "Dart", "Ember", "Flint"})
        store(fighter(name));
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    // An editor with unsaved changes, whose "Save?" is answered Cancel.
    struct UnsavedEditor : QWidget {
        UnsavedEditor()
        {
            setObjectName(QStringLiteral("frmFtr"));
            setProperty("wSaved", 0);
        }
        void closeEvent(QCloseEvent* e) override
        {
            if (prompt().message(UserPrompt::Icon::Question, QStringLiteral("Save?"),
                                 QStringLiteral("Do you want to save your changes?"), UserPrompt::Buttons::YesNoCancel)
                == UserPrompt::Answer::Cancel)
                e->ignore();
        }
    } editor;
    editor.show();
    prompts.fake.answers.push_back(UserPrompt::Answer::Cancel);
    RealIndicators real;
    ProgressWatch watch;
    watch.atSheet = [&](const QString& title) {
        if (title == QStringLiteral("Printing Dart"))
            w.close();
    };
    chooseAllInTheNextList();
    auto summary = catchSavedSheetsBox();
    mnuFighterMultiPrint_Click(&w);
    EXPECT_TRUE(QTest::qWaitFor([&] { return summary->seen; }, static_cast<int>(timeLimitMs(5000))))
        << "nothing told what the stopped print saved";
    summary->stop = true;

    EXPECT_TRUE(w.isVisible()) << "the exit was cancelled";
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Save?"));
    const std::vector<std::pair<QString, QString>> sheets = {
        {"Arrow", pdf}, {"Bolt", numberedPdfPath(pdf, 2)}, {"Comet", numberedPdfPath(pdf, 3)}};
    EXPECT_EQ(summary->parent, &w);
    EXPECT_EQ(summary->text, multiPrintStoppedText(3, 6, true, sheets));
    EXPECT_EQ(summary->details, multiPrintSavedList(sheets));
    const QString logged = log.text();
    EXPECT_TRUE(logged.contains(QStringLiteral("The Multi-Print was stopped after 3 of 6 record sheets had been "
                                               "saved. They are in 3 files:\r\n\"Arrow\" in ")
                                + pdf + QStringLiteral("\r\n\"Bolt\" in ") + numberedPdfPath(pdf, 2)
                                + QStringLiteral("\r\n\"Comet\" in ") + numberedPdfPath(pdf, 3) + QStringLiteral("\r\n")))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("listed in the details"))) << logged.toStdString();
}

namespace {

// The closing message stays within the screen however many sheets were
// saved: the list of 50 sheets (790 pixels as lines of the message) goes
// into the scrolling detail part. It belongs to the window given.
TEST(MultiPrintSummary, FiftySheetsFitOnTheScreen)
{
    ensureGuiApp();
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    std::vector<std::pair<QString, QString>> sheets;
    for (int i = 1; i <= 50; ++i)
        sheets.emplace_back(QStringLiteral("Fighter %1").arg(i),
                            numberedPdfPath(QStringLiteral("/home/user/sheets/multi.pdf"), i));
    const std::unique_ptr<QMessageBox> box = savedSheetsBox(&owner, sheets);
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->detailedText().count(QLatin1Char('\n')), 49);
    EXPECT_TRUE(box->detailedText().contains(QStringLiteral("\"Fighter 50\" in ")
                                             + numberedPdfPath(QStringLiteral("/home/user/sheets/multi.pdf"), 50)));
    box->show();
    QCoreApplication::processEvents();
    const int screen = box->screen()->availableGeometry().height();
    EXPECT_LE(box->frameGeometry().height(), screen / 2) << "of a screen of " << screen;
    box->hide();
}

// The numbered names pass over whatever stands under a name: a symbolic
// link to nowhere (which cannot be created and is not followed), a link to a
// file, a folder, a file. What stood there is left as it was.
TEST(MultiPrintNames, EveryNameThatIsTakenIsPassedOver)
{
    QTemporaryDir tmp;
    const QString chosen = tmp.filePath(QStringLiteral("sheet.pdf"));
    const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere.pdf"));
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    };
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"a link to nowhere", [&](const QString& p) { ASSERT_TRUE(QFile::link(tmp.filePath("nowhere.pdf"), p)); }},
        {"a link to a file",
         [&](const QString& p) {
             writeFile(elsewhere, "theirs");
             ASSERT_TRUE(QFile::link(elsewhere, p));
         }},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }},
        {"a file", [&](const QString& p) { writeFile(p, "theirs"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString second = numberedPdfPath(chosen, 2);
        c.make(second);
        const QFileInfo before(second);
        QString path;
        EXPECT_NO_THROW(path = freshPdfPath(chosen, 2));
        EXPECT_EQ(path, numberedPdfPath(chosen, 3));
        EXPECT_EQ(QFileInfo(path).size(), 0);
        // A later sheet takes the name after it.
        EXPECT_EQ(freshPdfPath(chosen, 2), numberedPdfPath(chosen, 4));
        const QFileInfo after(second);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.exists(), before.exists());
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("nowhere.pdf")));
        // Cleared for the next case.
        for (const QString& p : {second, numberedPdfPath(chosen, 3), numberedPdfPath(chosen, 4), elsewhere})
            if (!QFile::remove(p))
                QDir().rmdir(p);
    }
}

} // namespace
