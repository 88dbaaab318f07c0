// The fighter's print commands: the editor's Print routine and Fighter ->
// Multi-Print, with the system print dialog faked. Sheets go into PDF files,
// or to the queues of the private scheduler when one runs
// (scripts/with-cups.sh sets KORVATH_CUPS_DIR).
#include "fighter_sheet_fixture.h"
#include "pdf_helpers.h"

#include "printing/fightersheet.h"
#include "printing/ui/fighterprint.h"
#include "printing/ui/multiprint.h"
#include "printing/ui/printdialogs.h"
#include "printing/ui/registerprinting.h"

#include "core/indicators.h"
#include "core/loaders.h"
#include "core/ui/widgetindicators.h"
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"
#include "database/ui/unitlistdialog.h"
#include "fighter_editor/frmftr.h"
#include "gui_app.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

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
    std::optional<SystemPrintChoice> systemPrintDialog(QWidget*) override
    {
        ++shown;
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

// After the sheet is printed, its progress window come and gone, the
// editor whose Print it was has the focus again.
TEST_F(FighterPrintTest, TheEditorHasTheFocusAfterPrinting)
{
    QWidget main;
    main.setGeometry(0, 0, 780, 40);
    main.show();
    QWidget editor;
    editor.setGeometry(10, 150, 500, 420);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    setIndicators(&widgetIndicators());
    const auto f = fighter("Hawk");
    const QString pdf = tmp.filePath(QStringLiteral("hawk.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    CmdPrintFighter(*f, &editor);
    setIndicators(nullptr);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(QApplication::activeWindow(), &editor);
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
    // window events through) is refused before any dialog.
    frmMain w;
    new DatabaseCommands(w);
    store(fighter("Arrow"));
    const auto f = fighter("Hawk");
    RecordingTarget target;
    SheetJob job(target, QStringLiteral("Other"), {QStringLiteral("zPrintFighter")});
    job.run([&](SheetJob&) {
        CmdPrintFighter(*f, nullptr);
        mnuFighterMultiPrint_Click(&w);
    });
    EXPECT_EQ(dialogs.shown, 0);
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    for (const auto& m : prompts.fake.shown) {
        EXPECT_EQ(m.title, printingBusyTitle());
        EXPECT_EQ(m.text, printingBusyText());
    }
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
    store(fighter("Comet"));
    prompts.fake.shown.clear();
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    chooseAllInTheNextList();
    mnuFighterMultiPrint_Click(&w);
    EXPECT_EQ(dialogs.shown, 1);
    // The skipped fighter's message, then which fighter is in which file.
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_EQ(prompts.fake.shown[1].text, multiPrintSavedText({{"Arrow", pdf}, {"Comet", numberedPdfPath(pdf, 2)}}));
    EXPECT_EQ(prompts.fake.shown[0].title, unallocatedSkipTitle());
    EXPECT_EQ(prompts.fake.shown[0].text, unallocatedSkipText(QStringLiteral("Bolt")));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("\"Bolt\"")));
    EXPECT_TRUE(sheetText(pdf).contains(QStringLiteral("Type: Arrow")));
    EXPECT_TRUE(sheetText(numberedPdfPath(pdf, 2)).contains(QStringLiteral("Type: Comet")));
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
    auto broken = fighter("Dart");
    broken->HasTC = -1;
    broken->TCLocation = 5; // no chart location: the weapon texts cannot be built
    store(std::move(broken));
    store(fighter("Comet"));
    const QString pdf = tmp.filePath(QStringLiteral("multi.pdf"));
    dialogs.answer = SystemPrintChoice{QString(), pdf};
    chooseAllInTheNextList();
    mnuFighterMultiPrint_Click(&w);
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Function: TGenFighterPrintWeapons")));
    EXPECT_EQ(prompts.fake.shown[1].text, fighterWeaponsErrorText());
    EXPECT_TRUE(sheetText(pdf).contains(QStringLiteral("Type: Comet")));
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
    store(fighter("Comet"));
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
    mnuFighterMultiPrint_Click(&w);
    setIndicators(nullptr);

    EXPECT_EQ(progress.captions, QStringList(3, QStringLiteral("Open Fighter")));
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    const QString third = numberedPdfPath(pdf, 3);
    EXPECT_TRUE(sheetText(pdf).contains(QStringLiteral("Type: Arrow")));
    EXPECT_TRUE(sheetText(third).contains(QStringLiteral("Type: Comet")));
    EXPECT_FALSE(QFile::exists(numberedPdfPath(pdf, 4)));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Multi-Print"));
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("The record sheets have been saved:\n\"Arrow\" in ") + pdf
                                              + QStringLiteral("\n\"Comet\" in ") + third);
}
