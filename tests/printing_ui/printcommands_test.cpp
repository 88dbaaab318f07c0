// The print commands through their dialogs: Print Vehicle's own checks, the
// editor's Print on both paths, Vehicle Multi-Print, and the private CUPS
// scheduler's queues (these run under scripts/with-cups.sh and are skipped
// without it).
#include "message_box_seen.h"
#include "pdf_helpers.h"
#include "sheet_fixture.h"

#include "printing/destinations.h"
#include "printing/ui/fighterprint.h"
#include "printing/ui/frmprintsel.h"
#include "printing/ui/frmpvhl.h"
#include "printing/ui/multiprint.h"
#include "printing/ui/printdialogs.h"
#include "printing/ui/registerprinting.h"
#include "printing/ui/vandrelprint.h"
#include "printing/ui/vehicleprint.h"
#include "printing/vehiclesheets.h"
#include "vehicle_editor/updown.h"

#include "core/globals.h"
#include "core/indicators.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/widgetindicators.h"
#include "core/loaders.h"
#include "core/version.h"
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"
#include "database/ui/unitlistdialog.h"
#include "gui_app.h"
#include "settings_scope.h"
#include "test_support.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <set>
#include <thread>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::printing;

namespace {

// The system print dialog and the file name question, scripted.
struct FakeDialogs : PrintDialogs {
    std::optional<SystemPrintChoice> choice;
    QString pdfName;
    int systemShown = 0;
    QString documentName; // what the last system dialog was to suggest
    QString suggestedFile; // what the last file question suggested
    std::optional<SystemPrintChoice> systemPrintDialog(QWidget*, const QString& name) override
    {
        ++systemShown;
        documentName = name;
        return choice;
    }
    QString pdfFileName(QWidget*, const QString& suggested) override
    {
        suggestedFile = suggested;
        return pdfName;
    }
};

// Forwards the jobs of one command to a recording target the test keeps.
struct Forward : SheetTarget {
    RecordingTarget& to;
    explicit Forward(RecordingTarget& t) : to(t) {}
    std::unique_ptr<SheetSurface> open() override { return to.open(); }
};

// Cancels the jobs whose number (from 1) is listed.
struct CancelJobs : Indicators {
    std::set<int> cancel;
    int job = 0;
    void openProgress(const QString&, const QString&, int16_t) override { ++job; }
    bool updateProgress(const QString&, int16_t) override { return !cancel.count(job); }
};

struct IndicatorScope {
    explicit IndicatorScope(Indicators* i) { setIndicators(i); }
    ~IndicatorScope() { setIndicators(nullptr); }
};

bool cupsRunning() { return qEnvironmentVariableIsSet("KORVATH_CUPS_DIR"); }
QString cupsDir() { return qEnvironmentVariable("KORVATH_CUPS_DIR"); }

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

// Waits until a queue's file holds a finished PDF.
bool waitForPdf(const QString& path)
{
    for (int k = 0; k < 100; ++k) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray data = f.readAll();
            if (data.startsWith("%PDF") && data.trimmed().endsWith("%%EOF"))
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}

int jobsOn(const QString& queue)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(n, jobs);
    return std::max(n, 0);
}

// The media the newest job of a queue asked for, as the scheduler keeps it
// ("" when the job named none, "?" when the queue has no job).
QString mediaOfNewestJob(const QString& queue)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int k = 0; k < n; ++k)
        newest = std::max(newest, jobs[k].id);
    cupsFreeJobs(n, jobs);
    if (newest == 0)
        return QStringLiteral("?");
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 ("ipp://localhost/printers/" + queue).toUtf8().constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", newest);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "media");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString media;
    if (ipp_attribute_t* a = response ? ippFindAttribute(response, "media", IPP_TAG_ZERO) : nullptr)
        media = QString::fromUtf8(ippGetString(a, 0, nullptr));
    ippDelete(response);
    return media;
}

// The sheets this program composes that are still in a folder.
QStringList sheetFilesIn(const QString& dir)
{
    return QDir(dir).entryList({"korvath-sheet-*", ".korvath-sheet-*"}, QDir::Files | QDir::Hidden);
}

// A small file system filled to the last byte (tmpfs, mounted only where the
// tests run as root; elsewhere made() is false and the test says why).
class FullFileSystem {
public:
    FullFileSystem()
    {
        if (geteuid() != 0 || !dir_.isValid())
            return;
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", dir_.path()}) != 0)
            return;
        mounted_ = true;
        QFile fill(QDir(dir_.path()).filePath("fill"));
        if (fill.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'x');
            while (fill.write(block) > 0 && fill.flush()) {
            }
        }
    }
    ~FullFileSystem()
    {
        if (mounted_)
            QProcess::execute("umount", {dir_.path()});
    }
    bool made() const { return mounted_; }
    QString path() const { return dir_.path(); }
private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// TMPDIR for a scope.
class TempFolderScope {
public:
    explicit TempFolderScope(const QString& dir) : old_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(dir));
    }
    ~TempFolderScope() { had_ ? qputenv("TMPDIR", old_) : qunsetenv("TMPDIR"); }
private:
    QByteArray old_;
    bool had_;
};

class PrintCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process's private home is set before any test (cups_home.cpp).
        test::ensureGuiApp();
        test::loadReferenceData();
    }
    void SetUp() override
    {
        setPrintDialogs(&dialogs);
        setPrinterTargetFactory([this](const QString& printer, std::optional<int> quality, const QString&) {
            printers << printer;
            qualities.push_back(quality);
            return std::make_unique<Forward>(recorded);
        });
        delete (hasPrintVehicleDialog() ? &printVehicleDialog() : nullptr);
        if (cupsRunning())
            QFile::remove(QDir::home().filePath(".cups/lpoptions"));
    }
    void TearDown() override
    {
        setPrintDialogs(nullptr);
        setPrinterTargetFactory({});
        if (hasPrintVehicleDialog())
            delete &printVehicleDialog();
    }

    // Shows Print Vehicle through the editor's command and lets set fill it.
    void printThroughDialog(const Vehicle& v, std::function<void(frmPVhl&)> set, bool ok = true)
    {
        test::onNextModal([set, ok](QWidget* w) {
            auto* d = qobject_cast<frmPVhl*>(w);
            ASSERT_TRUE(d);
            if (set)
                set(*d);
            ok ? d->PButOK_Click() : d->PButCancel_Click();
        });
        CmdPrintVehicle(v, nullptr);
    }

    int printed() const
    {
        int n = 0;
        for (RecordingSurface* s : recorded.surfaces())
            n += s->ended() ? 1 : 0;
        return n;
    }

    void selectPrinter(frmPVhl& d, const QString& name) { d.cmboPrinters->setCurrentIndex(d.cmboPrinters->findText(name)); }

    test::PromptScope prompts;
    FakeDialogs dialogs;
    RecordingTarget recorded;
    QStringList printers;
    std::vector<std::optional<int>> qualities;
};

} // namespace

TEST_F(PrintCommands, CopiesBoxKeepsANumberFromOneToAHundred)
{
    frmPVhl d;
    struct Case {
        QString typed, shown;
        int beeps;
    } cases[] = {{"", "1", 1},   {"150", "100", 1}, {"0", "1", 1},   {"007", "7", 0},
                 {"abc", "1", 1}, {"-3", "1", 1},    {"2.5", "2.5", 0}, {"42", "42", 0}};
    for (const Case& c : cases) {
        prompts.fake.beeps = 0;
        d.TCopies->setText("5");
        prompts.fake.beeps = 0;
        d.TCopies->setText(c.typed);
        EXPECT_EQ(d.TCopies->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(prompts.fake.beeps, c.beeps) << c.typed.toStdString();
    }
    // The spinner steps the text and stops at its bounds.
    d.TCopies->setText("99");
    d.scrlCopies->stepUp();
    d.scrlCopies->stepUp();
    EXPECT_EQ(d.TCopies->text(), "100");
    d.TCopies->setText("1");
    d.scrlCopies->stepDown();
    EXPECT_EQ(d.TCopies->text(), "1");
}

TEST_F(PrintCommands, PrintVehicleLayoutAndKeys)
{
    frmPVhl d;
    EXPECT_EQ(d.windowTitle(), "Print Vehicle");
    EXPECT_EQ(d.cmboPrintQuality->count(), 4);
    EXPECT_EQ(d.cmboPrintQuality->currentText(), "High");
    ASSERT_GE(d.cmboPrinters->count(), 1);
    EXPECT_EQ(d.cmboPrinters->itemText(d.cmboPrinters->count() - 1), "PDF file");
    EXPECT_TRUE(d.RButPrintStd->isChecked());
    EXPECT_FALSE(d.PButOK->isDefault());
    d.show();
    // A picture of the dialog beside the sheets, for a person to look at.
    d.grab().save(QDir(test::sheetsDir()).filePath("print-vehicle-dialog.png"));
    // Every label shows its whole text: as large as its text needs, inside
    // its frame's inner area and covered by no other control.
    for (QLabel* label : d.findChildren<QLabel*>()) {
        const QString what = label->text();
        const QSize need = label->sizeHint();
        EXPECT_GE(label->width(), need.width()) << what.toStdString();
        EXPECT_GE(label->height(), need.height()) << what.toStdString();
        QWidget* frame = label->parentWidget();
        EXPECT_TRUE(frame->contentsRect().contains(label->geometry())) << what.toStdString();
        if (auto* box = qobject_cast<QGroupBox*>(frame)) {
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect title =
                box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            EXPECT_FALSE(title.intersects(label->geometry())) << what.toStdString() << " under the frame's title";
        }
        for (QWidget* other : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != label && other->isVisible() && !qobject_cast<QLabel*>(other)) {
                EXPECT_FALSE(other->geometry().intersects(label->geometry()))
                    << what.toStdString() << " covered by " << other->metaObject()->className();
            }
        }
    }
    QTest::keyClick(&d, Qt::Key_Return);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    // Tabbing into a crew box selects its whole text.
    d.TPilotSkill->setText("veteran");
    QFocusEvent tabIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(d.TPilotSkill, &tabIn);
    QApplication::processEvents();
    EXPECT_EQ(d.TPilotSkill->selectedText(), "veteran");
    d.TPilotName->setText(" Mara ");
    d.TPilotSkill->setText(" 4 ");
    d.TGunSkill->setText("3  ");
    d.PButOK_Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.wCancel, 0);
    EXPECT_EQ(d.TPilotName->text(), " Mara ");
    EXPECT_EQ(d.TPilotSkill->text(), "4");
    EXPECT_EQ(d.TGunSkill->text(), "3");
}

TEST_F(PrintCommands, WithoutAnyPrinterTheListHoldsOnlyThePdfFile)
{
    cupsSetServer("/nonexistent/korvath-no-cups.sock");
    frmPVhl d;
    cupsSetServer(nullptr);
    ASSERT_EQ(d.cmboPrinters->count(), 1);
    EXPECT_EQ(d.cmboPrinters->currentText(), "PDF file");
    EXPECT_EQ(d.LPrinterWhere->text(), "");
}

TEST_F(PrintCommands, SuperHeavyTankAndBusyAreRefusedBeforeAnyDialog)
{
    CmdPrintVehicle(test::sheetVehicle("Colossus", 7, 150), nullptr);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, "Printing not available");
    EXPECT_EQ(prompts.fake.shown[0].text, "Printing is not implemented for Super Heavy Tanks yet.");
    EXPECT_FALSE(hasPrintVehicleDialog());

    // A print command started while a sheet prints is refused.
    struct Reenter : Indicators {
        bool done = false;
        bool updateProgress(const QString&, int16_t) override
        {
            if (!done) {
                done = true;
                CmdPrintVehicle(test::sheetVehicle("Second", 0, 40), nullptr);
            }
            return true;
        }
    } reenter;
    IndicatorScope scope(&reenter);
    RecordingTarget t;
    PrintVehicle(test::sheetVehicle("First", 0, 40), {}, t);
    EXPECT_EQ(prompts.fake.shown.back().title, printingBusyTitle());
    EXPECT_EQ(prompts.fake.shown.back().text, printingBusyText());
    EXPECT_FALSE(hasPrintVehicleDialog());
}

TEST_F(PrintCommands, OptionsPathCasesOfTheEditorsPrint)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    const Vehicle tank = test::sheetVehicle("Gorvane", 0, 50, true);

    // Cancel: nothing printed, the dialog is dropped.
    printThroughDialog(tank, [](frmPVhl& d) { d.TCopies->setText("4"); }, false);
    EXPECT_EQ(recorded.surfaces().size(), 0u);
    EXPECT_FALSE(hasPrintVehicleDialog());

    // OK with three copies on the default printer: three jobs, no switch.
    printThroughDialog(tank, [this](frmPVhl& d) {
        EXPECT_EQ(d.cmboPrinters->currentText(), "KorvathA");
        EXPECT_TRUE(d.LPrinterWhere->text().endsWith("/out/A.prn"));
        EXPECT_EQ(d.TCopies->text(), "1"); // fresh after the Cancel
        d.TCopies->setText("3");
        d.TPilotName->setText("Mara");
        d.cmboPrintQuality->setCurrentIndex(2);
        selectPrinter(d, "KorvathA");
    });
    EXPECT_EQ(printed(), 3);
    EXPECT_EQ(printers, QStringList({"KorvathA"}));
    EXPECT_EQ(qualities.at(0), std::optional<int>(4));
    EXPECT_FALSE(QFile::exists(QDir::home().filePath(".cups/lpoptions")));
    EXPECT_TRUE(recorded.surfaces().back()->findText("Pilot Name: Mara"));

    // The next click shows the same entries.
    printThroughDialog(tank, [](frmPVhl& d) {
        EXPECT_EQ(d.TCopies->text(), "3");
        EXPECT_EQ(d.TPilotName->text(), "Mara");
        EXPECT_EQ(d.cmboPrintQuality->currentText(), "Medium");
        d.TCopies->setText("2.5");
    });
    EXPECT_EQ(printed(), 5); // "2.5" prints 2

    // Cancelling copy 1 of 3 discards only that job.
    {
        CancelJobs cancel;
        cancel.cancel = {1};
        IndicatorScope scope(&cancel);
        const size_t before = recorded.surfaces().size();
        printThroughDialog(tank, [](frmPVhl& d) { d.TCopies->setText("3"); });
        ASSERT_EQ(recorded.surfaces().size(), before + 3);
        EXPECT_TRUE(recorded.surfaces()[before]->discarded());
        EXPECT_TRUE(recorded.surfaces()[before + 1]->ended());
        EXPECT_TRUE(recorded.surfaces()[before + 2]->ended());
    }
    // A failed copy stops the rest.
    {
        const size_t before = recorded.surfaces().size();
        recorded.onOpen = [](RecordingSurface& s) {
            s.failAt(SurfaceOp::Kind::End, [] { throw std::runtime_error("spooler gone"); });
        };
        printThroughDialog(tank, nullptr);
        recorded.onOpen = nullptr;
        EXPECT_EQ(recorded.surfaces().size(), before + 1);
        EXPECT_EQ(prompts.fake.shown.back().title, "Error");
    }
}

TEST_F(PrintCommands, DoubleStyleFallsBackWithOneMessage)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    printThroughDialog(test::sheetVehicle("Tern", 4, 100), [](frmPVhl& d) {
        d.RButPrintDouble->setChecked(true);
        d.TCopies->setText("2");
    });
    int doubles = 0;
    for (const auto& m : prompts.fake.shown)
        doubles += m.title == "Cannot Print Double" ? 1 : 0;
    EXPECT_EQ(doubles, 1);
    ASSERT_EQ(printed(), 2);
    for (RecordingSurface* s : recorded.surfaces()) {
        bool full = false;
        for (const SurfaceOp& p : s->pictures())
            full = full || p.picture == "dt002.krp";
        EXPECT_TRUE(full);
    }
    // A small tracked vehicle prints double sheets.
    printThroughDialog(test::sheetVehicle("Harrow", 0, 35), nullptr);
    bool mini = false;
    for (const SurfaceOp& p : recorded.surfaces().back()->pictures())
        mini = mini || p.picture == "dt012.krp";
    EXPECT_TRUE(mini);
}

// Print Vehicle's own PDF file gets the copies asked for, each a page of
// its own (as the system dialog's file has them), in either style; the file
// suggested is the vehicle's name, never a hidden one.
TEST_F(PrintCommands, PdfFileDestinationGetsEachCopyAsAPage)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        int tons;
        bool standard;
        const char* copies;
        size_t pages;
        const char* suggested;
    } cases[] = {
        {"Gorvane", 50, true, "3", 3, "Gorvane.pdf"},
        {"Harrow", 35, false, "2", 2, "Harrow.pdf"}, // a double sheet
        {".Harrow", 35, true, "1", 1, "Harrow.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.pdfName = dir.filePath(QString(c.name) + "-sheet.pdf");
        printThroughDialog(test::sheetVehicle(c.name, 0, c.tons, true), [&c](frmPVhl& d) {
            d.cmboPrinters->setCurrentIndex(d.cmboPrinters->findText("PDF file"));
            EXPECT_EQ(d.LPrinterWhere->text(), "");
            d.TCopies->setText(c.copies);
            (c.standard ? d.RButPrintStd : d.RButPrintDouble)->setChecked(true);
        });
        EXPECT_EQ(dialogs.suggestedFile.toStdString(), c.suggested);
        const auto pages = test::pdfPages(dialogs.pdfName);
        ASSERT_EQ(pages.size(), c.pages) << test::lastToolError().toStdString();
        for (const test::PdfPage& page : pages) {
            EXPECT_TRUE(test::findWord(page, c.name));
            EXPECT_EQ(page.words.size(), pages[0].words.size());
        }
    }
    EXPECT_TRUE(printers.isEmpty());
}

TEST_F(PrintCommands, StandardPathUsesTheSystemDialogsChoice)
{
    test::ScratchProgramDir scratch;
    scratch.write("parm.txt", "Use Standard Print Dialog\r\n");
    const Vehicle tank = test::sheetVehicle("Gorvane", 0, 50, true);
    auto pressPrint = [] {
        test::onNextModal([](QWidget* w) {
            auto* sel = qobject_cast<frmPrintSel*>(w);
            ASSERT_TRUE(sel);
            EXPECT_EQ(sel->windowTitle(), "Print Format");
            sel->PButPrint_Click();
        });
    };
    pressPrint();
    CmdPrintVehicle(tank, nullptr); // the system dialog is cancelled
    EXPECT_EQ(dialogs.systemShown, 1);
    EXPECT_TRUE(recorded.surfaces().empty());

    dialogs.choice = SystemPrintChoice{"KorvathB", {}};
    pressPrint();
    CmdPrintVehicle(tank, nullptr);
    EXPECT_EQ(printers, QStringList({"KorvathB"}));
    ASSERT_EQ(printed(), 1);
    EXPECT_TRUE(recorded.surfaces()[0]->findText("Pilot Name: "));
    EXPECT_FALSE(hasPrintVehicleDialog());
}

// Print Vehicle and Print Format open centred over the editor whose Print
// asked for them, not over the main window, and go back to the main window
// afterwards (so that they outlive that editor); once the sheet is printed,
// with its progress window come and gone, the editor has the focus again.
TEST_F(PrintCommands, DialogsOpenOverTheEditorAndItGetsTheFocusBack)
{
    test::ScratchProgramDir scratch;
    QWidget main;
    main.setWindowTitle("main");
    main.setGeometry(0, 0, 780, 40);
    main.show();
    QWidget editor;
    editor.setWindowTitle("editor");
    editor.setGeometry(10, 150, 500, 420);
    editor.show();
    setPrintDialogParent(&main);
    IndicatorScope progress(&widgetIndicators());
    QTemporaryDir dir;
    dialogs.pdfName = dir.filePath("options.pdf");
    const Vehicle tank = test::sheetVehicle("Gorvane", 0, 50, true);

    struct Case {
        const char* path;
        QByteArray parm;
    } cases[] = {{"Print Vehicle", ""}, {"Print Format", "Use Standard Print Dialog\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        scratch.write("parm.txt", c.parm);
        dialogs.choice = SystemPrintChoice{{}, dir.filePath("standard.pdf")};
        QWidget* parent = nullptr;
        QPoint place, centred;
        test::onNextModal([&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), c.path);
            parent = w->parentWidget();
            place = w->pos();
            centred = test::placeOverOwner(&editor, w->size());
            if (auto* d = qobject_cast<frmPVhl*>(w)) {
                d->cmboPrinters->setCurrentIndex(d->cmboPrinters->findText("PDF file"));
                d->PButOK_Click();
            } else if (auto* sel = qobject_cast<frmPrintSel*>(w)) {
                sel->PButPrint_Click();
            }
        });
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        CmdPrintVehicle(tank, &editor);
        EXPECT_EQ(parent, &editor);
        EXPECT_EQ(place, centred);
        QDialog& shared = c.parm.isEmpty() ? static_cast<QDialog&>(printVehicleDialog()) : printFormatDialog();
        EXPECT_EQ(shared.parentWidget(), &main);
        EXPECT_EQ(QApplication::activeWindow(), &editor);
    }
    EXPECT_EQ(test::pdfPages(dir.filePath("options.pdf")).size(), 1u);
    EXPECT_EQ(test::pdfPages(dir.filePath("standard.pdf")).size(), 1u);
    setPrintDialogParent(nullptr);
}

// A sheet that fails (its PDF file goes into a folder that is not there)
// is reported over the editor whose Print it was, centred on it, not over
// the progress window that is up at the time.
TEST_F(PrintCommands, APrintErrorOpensOverTheEditor)
{
    test::ScratchProgramDir scratch;
    QWidget editor;
    editor.setWindowTitle("editor");
    editor.setGeometry(10, 150, 500, 420);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    IndicatorScope progress(&widgetIndicators());
    MessageBoxPrompt boxes;
    const ScopedPrompt onScreen(&boxes);
    QTemporaryDir dir;
    dialogs.pdfName = QDir(dir.filePath("no such folder")).filePath("grendel.pdf");

    test::MessageBoxSeen report;
    test::onNextModal([&](QWidget* w) {
        auto* d = qobject_cast<frmPVhl*>(w);
        ASSERT_TRUE(d);
        d->cmboPrinters->setCurrentIndex(d->cmboPrinters->findText("PDF file"));
        d->PButOK_Click();
        test::noteNextMessageBox(report, &editor);
    });
    CmdPrintVehicle(test::sheetVehicle("Gorvane", 0, 50, true), &editor);
    EXPECT_EQ(report.title, "Error");
    EXPECT_EQ(report.parent, &editor);
    EXPECT_EQ(report.place, report.centredOverOwner);
    EXPECT_FALSE(QFile::exists(dialogs.pdfName));
}

TEST_F(PrintCommands, MultiPrintSkipsTheSuperHeavyTankAndRestoresTheList)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    test::ScratchProgramDir scratch;
    test::SettingsScope settings;
    frmMain main;
    auto* db = new DatabaseCommands(main);
    gVehicles.clear();
    mnuVhlMultiPrint_Click(&main);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, "No Vehicles");
    EXPECT_EQ(prompts.fake.shown[0].text, "There are no vehicles within this database.");

    gVehicles.place(0, std::make_unique<Vehicle>(test::sheetVehicle("Alpha", 0, 40)), nullptr);
    gVehicles.place(1, std::make_unique<Vehicle>(test::sheetVehicle("Bravo", 7, 150)), nullptr);
    gVehicles.place(2, std::make_unique<Vehicle>(test::sheetVehicle("Charlie", 2, 30)), nullptr);
    dialogs.choice = SystemPrintChoice{"KorvathA", {}};
    CancelJobs cancel;
    cancel.cancel = {1};
    IndicatorScope scope(&cancel);
    test::onNextModal([](QWidget* w) {
        auto* list = qobject_cast<frmVOpen*>(w);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->windowTitle(), "Multi-Print");
        EXPECT_EQ(list->PButOpen()->text(), "&Print");
        list->lvVHLs()->selectAll();
        list->PButOpen()->setEnabled(true);
        list->PButOpen()->click();
    });
    mnuVhlMultiPrint_Click(&main);
    // Alpha's job cancelled, Bravo refused, Charlie printed.
    ASSERT_EQ(recorded.surfaces().size(), 2u);
    EXPECT_TRUE(recorded.surfaces()[0]->discarded());
    EXPECT_TRUE(recorded.surfaces()[1]->ended());
    EXPECT_TRUE(recorded.surfaces()[1]->findText("Charlie"));
    EXPECT_EQ(prompts.fake.shown.back().title, "Printing not available");
    // The same sheet as the editor's Print with empty crew texts.
    RecordingTarget direct;
    PrintVehicle(gVehicles[2], {}, direct);
    QStringList fromList, fromEditor;
    for (const SurfaceOp& t : recorded.surfaces()[1]->texts())
        fromList << QString("%1 %2 %3").arg(t.x).arg(t.y).arg(t.text);
    for (const SurfaceOp& t : direct.surfaces()[0]->texts())
        fromEditor << QString("%1 %2 %3").arg(t.x).arg(t.y).arg(t.text);
    EXPECT_EQ(fromList, fromEditor);
    EXPECT_EQ(db->vehicleList().windowTitle(), "Open Vehicle");
    EXPECT_EQ(db->vehicleList().PButOpen()->text(), "&Open");
    gVehicles.clear();
    delete db;
}

// Multi-Print brings the list up to date under the busy pointer, which
// stays on from the command until the list shows (the pointer turns normal
// only then, with the list on view and its rows painted); where there is nothing to list, "No
// Vehicles" or "No Fighters" comes under the normal pointer instead.
TEST_F(PrintCommands, MultiPrintKeepsTheBusyPointerUntilTheListShows)
{
    test::ScratchProgramDir scratch;
    test::SettingsScope settings;
    frmMain main;
    auto* db = new DatabaseCommands(main);
    struct PointerLog final : Indicators {
        const QWidget* main = nullptr;
        QStringList events;
        void mouseBusy() override { events << "busy"; }
        void mouseNormal() override
        {
            bool shown = false;
            for (const char* name : {"lvVHLs", "lvFTRs"}) {
                const auto* list = main->findChild<QTreeWidget*>(QLatin1String(name));
                shown = shown || (list && list->isVisible());
            }
            events << (shown ? "normal, list shown" : "normal");
        }
    };
    struct PointerAtMessage final : test::FakePrompt {
        std::vector<bool> busy;
        Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
        {
            busy.push_back(zMouseIsBusy());
            return FakePrompt::message(icon, title, text, buttons);
        }
    };
    struct Case {
        const char* what;
        void (*click)(QWidget*);
        void (*add)();
        const char* none;
    };
    const Case cases[] = {
        {"vehicles", mnuVhlMultiPrint_Click,
         [] { gVehicles.place(0, std::make_unique<Vehicle>(test::sheetVehicle("Alpha", 0, 40)), nullptr); },
         "No Vehicles"},
        {"fighters", mnuFighterMultiPrint_Click,
         [] {
             auto f = zCreateFighter(0, 0, 3);
             f->Name = QStringLiteral("Kestrel");
             gFighters.place(0, std::move(f), nullptr);
         },
         "No Fighters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gVehicles.clear();
        gFighters.clear();
        {
            PointerAtMessage messages;
            ScopedPrompt scope(&messages);
            c.click(&main);
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].title, QLatin1String(c.none));
            EXPECT_FALSE(messages.busy[0]);
            EXPECT_FALSE(zMouseIsBusy());
        }
        c.add();
        PointerLog pointer;
        pointer.main = &main;
        IndicatorScope scope(&pointer);
        QStringList atShowing;
        test::onNextModal([&](QWidget* w) {
            // The list is on the screen once its rows are painted.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !pointer.events.isEmpty() && pointer.events.last() != QLatin1String("busy"); },
                static_cast<int>(test::timeLimitMs(5000))))
                << "the busy pointer never ended while the list was up";
            atShowing = pointer.events;
            if (auto* cancel = w->findChild<QPushButton*>(QStringLiteral("PButCancel")))
                cancel->click();
        });
        c.click(&main);
        const std::string log = atShowing.join("; ").toStdString();
        ASSERT_GE(atShowing.size(), 2) << log;
        for (qsizetype k = 0; k + 1 < atShowing.size(); ++k)
            EXPECT_EQ(atShowing[k], "busy") << log;
        EXPECT_EQ(atShowing.last(), "normal, list shown") << log;
        EXPECT_FALSE(zMouseIsBusy());
    }
    gVehicles.clear();
    gFighters.clear();
    delete db;
}

TEST_F(PrintCommands, PrivateSchedulerQueues)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    setPrinterTargetFactory({});
    const QString out = cupsDir() + "/out/";
    QFile::remove(out + "A.prn");
    QFile::remove(out + "B.prn");

    // The list: A, B, "PDF file", with ports; A is the default.
    {
        frmPVhl d;
        ASSERT_EQ(d.cmboPrinters->count(), 3);
        EXPECT_EQ(d.cmboPrinters->itemText(0), "KorvathA");
        EXPECT_EQ(d.cmboPrinters->itemText(1), "KorvathB");
        EXPECT_EQ(d.cmboPrinters->itemText(2), "PDF file");
        EXPECT_EQ(d.cmboPrinters->currentText(), "KorvathA");
        EXPECT_EQ(d.LPrinterWhere->toolTip(), "file://" + out + "A.prn");
        EXPECT_TRUE(d.LPrinterWhere->text().endsWith("A.prn"));
    }
    const Vehicle tank = test::sheetVehicle("Gorvane", 0, 50, true);

    // Cancel in the progress dialog: nothing reaches either queue. (The
    // scheduler keeps the jobs of tests run before this one.)
    const int jobsBefore = jobsOn("KorvathA") + jobsOn("KorvathB");
    {
        CancelJobs cancel;
        cancel.cancel = {1};
        IndicatorScope scope(&cancel);
        printThroughDialog(tank, [this](frmPVhl& d) { selectPrinter(d, "KorvathA"); });
    }
    EXPECT_EQ(jobsOn("KorvathA") + jobsOn("KorvathB"), jobsBefore);

    // Printing on B makes B the user's default and B's file gets the sheet.
    printThroughDialog(tank, [this](frmPVhl& d) { selectPrinter(d, "KorvathB"); });
    ASSERT_TRUE(waitForPdf(out + "B.prn")) << run("lpstat", {"-W", "all", "-o"}).toStdString();
    EXPECT_FALSE(QFile::exists(out + "A.prn"));
    EXPECT_TRUE(run("lpstat", {"-d"}).contains("KorvathB"));
    EXPECT_FALSE(QFile::exists(cupsDir() + "/lpoptions"));
    EXPECT_EQ(currentDefaultPrinter(), "KorvathB");
    // Drawn on the queue's own paper, the job asks for no other.
    EXPECT_EQ(mediaOfNewestJob("KorvathB").toStdString(), "");
    const auto pages = test::pdfPages(out + "B.prn");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(test::findWord(pages[0], "Gorvane"));

    // A stopped or rejecting queue: "Error 482", no job.
    for (const QString& stop : {QString("cupsdisable"), QString("cupsreject")}) {
        SCOPED_TRACE(stop.toStdString());
        run(stop, {"KorvathB"});
        const int jobs = jobsOn("KorvathB");
        prompts.fake.shown.clear();
        printThroughDialog(tank, [this](frmPVhl& d) { selectPrinter(d, "KorvathB"); });
        ASSERT_FALSE(prompts.fake.shown.empty());
        EXPECT_EQ(prompts.fake.shown.back().title, "Error 482");
        EXPECT_EQ(jobsOn("KorvathB"), jobs);
        run(stop == "cupsdisable" ? "cupsenable" : "cupsaccept", {"KorvathB"});
    }
    // Back to A: the default follows again.
    printThroughDialog(tank, [this](frmPVhl& d) { selectPrinter(d, "KorvathA"); });
    EXPECT_TRUE(run("lpstat", {"-d"}).contains("KorvathA"));
}

TEST_F(PrintCommands, AFailedSwitchIsReportedAndTheSheetStillGoesToTheChosenPrinter)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    // The user's options folder cannot be made: a file stands in its place.
    const QString dotCups = QDir::home().filePath(".cups");
    QDir(dotCups).removeRecursively();
    {
        QFile blocker(dotCups);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    printThroughDialog(test::sheetVehicle("Gorvane", 0, 50, true), [this](frmPVhl& d) { selectPrinter(d, "KorvathB"); });
    QFile::remove(dotCups);
    ASSERT_FALSE(prompts.fake.shown.empty());
    EXPECT_EQ(prompts.fake.shown[0].title, appTitle());
    EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::None);
    EXPECT_TRUE(prompts.fake.shown[0].text.startsWith("SetPrinterFailed. Error code: "));
    bool ok = false;
    EXPECT_GT(prompts.fake.shown[0].text.mid(30).toInt(&ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(printers, QStringList({"KorvathB"}));
    EXPECT_EQ(printed(), 1);
}

// The user's options file goes through the one checked writer: on a full
// disk the switch fails and the old file stays as it was.
TEST_F(PrintCommands, AFullDiskLeavesTheOptionsFileAsItWas)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    const QString path = QDir::home().filePath(".cups/lpoptions");
    ASSERT_TRUE(QDir().mkpath(QDir::home().filePath(".cups")));
    const auto contents = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray old = "Dest KorvathB\nDefault KorvathA\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(old) == old.size());
    }
    {
        const test::ScopedFullDisk full(8); // runs out inside the first line
        EXPECT_NE(zSetDefaultPrinter("KorvathB"), 0);
    }
    EXPECT_EQ(contents(), old);
    EXPECT_EQ(zSetDefaultPrinter("KorvathB"), 0);
    EXPECT_EQ(contents(), QByteArray("Default KorvathB\nDest KorvathA\n"));
    QFile::remove(path);
}

// A sheet whose file cannot be written whole (the full-disk writer, as an
// ordinary user can run it): the printer's temporary file is reported as
// "Disk full" naming the file, the PDF file the user chose as the refusal
// it is ("Not saved", the disk is full); nothing reaches the queue and the
// PDF file that stood there is kept.
TEST_F(PrintCommands, AFullDiskStopsTheSheetWithAReportAndNothingIsSent)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    setPrinterTargetFactory({});
    QTemporaryDir tmp;
    QTemporaryDir dir;
    const TempFolderScope tmpScope(tmp.path());
    dialogs.pdfName = dir.filePath("grendel.pdf");
    {
        QFile old(dialogs.pdfName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old sheet") == 9);
    }
    const Vehicle tank = test::sheetVehicle("Gorvane", 0, 50, true);
    const int jobs = jobsOn("KorvathA");
    {
        const test::ScopedFullDisk full(0);
        printThroughDialog(tank, [this](frmPVhl& d) { selectPrinter(d, "KorvathA"); });
        printThroughDialog(tank, [this](frmPVhl& d) { selectPrinter(d, "PDF file"); });
    }
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_EQ(prompts.fake.shown[0].title, "Error");
    EXPECT_TRUE(prompts.fake.shown[0].text.contains("Error Number: 61")) << prompts.fake.shown[0].text.toStdString();
    EXPECT_TRUE(prompts.fake.shown[0].text.contains("Error Description: Disk full (" + QDir(tmp.path()).filePath("korvath-sheet-")))
        << prompts.fake.shown[0].text.toStdString();
    EXPECT_EQ(prompts.fake.shown[1].title, "Not saved");
    EXPECT_EQ(prompts.fake.shown[1].text, "'grendel.pdf' cannot be saved in '" + dir.path()
                                              + "': the disk is full. Nothing was saved; the file is as it was.");
    EXPECT_EQ(jobsOn("KorvathA"), jobs);
    QFile kept(dialogs.pdfName);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old sheet"));
    EXPECT_TRUE(sheetFilesIn(tmp.path()).isEmpty()) << sheetFilesIn(tmp.path()).join(' ').toStdString();
}

// The same with the temporary folder on a real full file system (tmpfs,
// mounted where the tests run as root): the queue gets no stump, and the
// PDF file, composed without the temporary folder, is whole.
TEST_F(PrintCommands, AFullTemporaryFolderNeitherSendsAStumpNorCutsTheSavedSheet)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    FullFileSystem full;
    if (!full.made())
        GTEST_SKIP() << "a full file system needs root (tmpfs); AFullDiskStopsTheSheet... covers it for a user";
    setPrinterTargetFactory({});
    QTemporaryDir dir; // the PDF file's folder, off the full file system
    const TempFolderScope tmpScope(full.path());
    dialogs.pdfName = dir.filePath("grendel.pdf");
    const Vehicle tank = test::sheetVehicle("Gorvane", 0, 50, true);
    const int jobs = jobsOn("KorvathA");
    printThroughDialog(tank, [this](frmPVhl& d) { selectPrinter(d, "KorvathA"); });
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains("Error Description: Disk full (" + full.path()))
        << prompts.fake.shown[0].text.toStdString();
    EXPECT_EQ(jobsOn("KorvathA"), jobs);
    prompts.fake.shown.clear();
    printThroughDialog(tank, [this](frmPVhl& d) { selectPrinter(d, "PDF file"); });
    EXPECT_TRUE(prompts.fake.shown.empty());
    const auto pages = test::pdfPages(dialogs.pdfName);
    ASSERT_EQ(pages.size(), 1u) << test::lastToolError().toStdString();
    EXPECT_TRUE(test::findWord(pages[0], "Gorvane"));
    EXPECT_TRUE(sheetFilesIn(full.path()).isEmpty());
}

// An ordinary user whose options file cannot be written (a home without
// ~/.cups that the user may not write): the switch answers a failure, never
// 0, so "SetPrinterFailed" is shown. Root passes every permission check, so
// as root the switch runs in a child process that has become nobody. It runs
// on a thread of its own there: libcups keeps its home and its connection
// per thread, and this one must see the child's home, not the parent's.
TEST_F(PrintCommands, AFailedSwitchIsAFailureForAnOrdinaryUser)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    QTemporaryDir home;
    const auto readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(home.path(), readAndEnter));
    const QByteArray homePath = QFile::encodeName(home.path());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30); // a child that hangs fails the test instead
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(3);
        }
        setenv("HOME", homePath.constData(), 1);
        int code = 0;
        std::thread([&code] { code = zSetDefaultPrinter("KorvathB"); }).join();
        _exit(code != 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the failed switch answered success; 3: could not become nobody";
    EXPECT_FALSE(QFileInfo::exists(QDir(home.path()).filePath(".cups")));
    QFile::setPermissions(home.path(), readAndEnter | QFile::WriteOwner);
}

// The paper and the copies chosen in the system print dialog reach the
// queue: one job whose pages are the copies, on that paper rather than the
// queue's own.
TEST_F(PrintCommands, TheSystemDialogsPaperAndCopiesReachTheQueue)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    setPrinterTargetFactory({});
    test::ScratchProgramDir scratch;
    scratch.write("parm.txt", "Use Standard Print Dialog\r\n");
    const QString out = cupsDir() + "/out/";
    QFile::remove(out + "B.prn");
    const int jobs = jobsOn("KorvathB");
    ASSERT_EQ(destinationPaper("KorvathB"), QPageSize::Letter);
    dialogs.choice = SystemPrintChoice{"KorvathB", {}, QPageSize::A4, 2};
    test::onNextModal([](QWidget* w) {
        auto* sel = qobject_cast<frmPrintSel*>(w);
        ASSERT_TRUE(sel);
        sel->PButPrint_Click();
    });
    CmdPrintVehicle(test::sheetVehicle("Gorvane", 0, 50, true), nullptr);
    EXPECT_EQ(dialogs.documentName, "Gorvane");
    ASSERT_TRUE(waitForPdf(out + "B.prn")) << run("lpstat", {"-W", "all", "-o"}).toStdString();
    // The job asks for the paper the sheet is drawn on: the queue neither
    // shrinks it onto its Letter nor prints it on that.
    EXPECT_EQ(mediaOfNewestJob("KorvathB").toStdString(), "iso_a4_210x297mm");
    const auto pages = test::pdfPages(out + "B.prn");
    ASSERT_EQ(pages.size(), 2u);
    for (const test::PdfPage& page : pages) {
        EXPECT_NEAR(page.width, 595.3, 0.5);
        EXPECT_NEAR(page.height, 841.9, 0.5);
        EXPECT_TRUE(test::findWord(page, "Gorvane"));
    }
    EXPECT_EQ(jobsOn("KorvathB"), jobs + 1);
}

// The user's ~/.cups keeps the permissions its user gave it: made
// read-only (mode 555), the switch fails (and is reported) and the folder
// is neither opened up nor written; a folder the switch makes itself is the
// user's alone (700). Run as an ordinary user, in a child process as in the
// test above.
TEST_F(PrintCommands, AReadOnlyCupsFolderIsReportedNotOpenedUp)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    struct Case {
        const char* what;
        bool readOnly;
    };
    for (const Case c : {Case{"a folder made read-only", true}, Case{"no folder yet", false}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        ASSERT_TRUE(QFile::setPermissions(home.path(), QFileDevice::Permissions(0x7777)));
        const QByteArray homePath = QFile::encodeName(home.path());
        const QString cups = QDir(home.path()).filePath(".cups");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(30);
            if (geteuid() == 0) {
                const passwd* nobody = getpwnam("nobody");
                if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0
                    || setuid(nobody->pw_uid) != 0)
                    _exit(3);
            }
            setenv("HOME", homePath.constData(), 1);
            const QByteArray dir = QFile::encodeName(cups);
            if (c.readOnly && (::mkdir(dir.constData(), 0555) != 0 || ::chmod(dir.constData(), 0555) != 0))
                _exit(4);
            int code = 0;
            std::thread([&code] { code = zSetDefaultPrinter("KorvathB"); }).join();
            struct stat st {};
            if (::stat(dir.constData(), &st) != 0)
                _exit(5);
            const bool written = ::access((dir + "/lpoptions").constData(), F_OK) == 0;
            if (c.readOnly)
                _exit(code == 0 ? 1 : (st.st_mode & 07777) != 0555 ? 2 : written ? 6 : 0);
            _exit(code != 0 ? 1 : (st.st_mode & 07777) != 0700 ? 2 : !written ? 6 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the switch answered wrongly; 2: the folder's mode changed; "
                                             "3: could not become nobody; 6: the options file was (not) written";
        QFile::setPermissions(cups, QFileDevice::Permissions(0x7777));
    }
}

// A queue whose options name no paper prints on the printer's own default
// paper, not the locale's: the Letter queue under an A4 locale.
TEST_F(PrintCommands, TheLetterQueuePrintsLetterUnderAnA4Locale)
{
    if (!cupsRunning())
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    const test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // A PDF file's paper follows the C library's locale: C is an A4 one.
    const QByteArray lcAll = qgetenv("LC_ALL");
    const bool hadLcAll = qEnvironmentVariableIsSet("LC_ALL");
    qputenv("LC_ALL", "C");
    const QPageSize::PageSizeId local = localPaper();
    hadLcAll ? qputenv("LC_ALL", lcAll) : qunsetenv("LC_ALL");
    ASSERT_EQ(local, QPageSize::A4);
    EXPECT_EQ(destinationPaper("KorvathA"), QPageSize::Letter);
    PrinterTarget target("KorvathA", std::nullopt);
    const std::unique_ptr<SheetSurface> sheet = target.open();
    EXPECT_DOUBLE_EQ(sheet->paperWidth(), 12240);
    sheet->discard();
}

TEST_F(PrintCommands, RegisteredCommandsAndTheHiddenVandrelEntry)
{
    test::ScratchProgramDir scratch;
    test::SettingsScope settings;
    frmMain main;
    auto* db = new DatabaseCommands(main);
    registerPrinting(main);
    EXPECT_TRUE(main.command("mnuVhlMultiPrint")->isEnabled());
    QAction* vandrel = main.command("mnuFighterPrintVandrel");
    ASSERT_TRUE(vandrel);
    EXPECT_FALSE(vandrel->isVisible());
    EXPECT_FALSE(vandrel->isEnabled());
    gFighters.clear();
    mnuFighterPrintVandrel_Click(&main);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, "No Fighters");
    EXPECT_EQ(prompts.fake.shown[0].text, "There are no fighters within this database.");
    delete db;
}
