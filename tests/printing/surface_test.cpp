// The shared start of the sheets: the PDF surface read back through the
// poppler tools, the recording surface, and the job frame's three ends.
#include "pdf_helpers.h"

#include "printing/pdfsurface.h"
#include "printing/sheetjob.h"

#include "core/indicators.h"
#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvath;
using namespace korvath::printing;

namespace {

// Progress that answers Cancel from a given update on, and logs the calls.
class ScriptedProgress : public Indicators {
public:
    // At -1 no update cancels; at n, update n and every later one answer Cancel.
    int cancelAtUpdate = -1; // 0-based number of the update that sees Cancel
    int updates = 0;
    QStringList log;
    void mouseBusy() override { log << "busy"; }
    void mouseNormal() override { log << "normal"; }
    void openProgress(const QString& title, const QString&, int16_t max) override
    {
        log << "open " + title + " " + QString::number(max);
    }
    bool updateProgress(const QString& info, int16_t value) override
    {
        log << info + " " + QString::number(value);
        // The count is tested before it is incremented, so cancelAtUpdate 0 cancels the very first
        // update.
        const bool cancelled = cancelAtUpdate >= 0 && updates >= cancelAtUpdate;
        ++updates;
        return !cancelled;
    }
    void closeProgress() override { log << "close"; }
};

struct IndicatorScope {
    explicit IndicatorScope(Indicators* i) { setIndicators(i); }
    // Clears the global on leaving the scope, so it does not keep pointing at the test's local
    // progress object.
    ~IndicatorScope() { setIndicators(nullptr); }
};

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureGuiApp(); }
};

} // namespace

TEST_F(SurfaceTest, PdfTextStandsWhereItWasPrintedAndCirclesAreRings)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("t.pdf");
    {
        PainterSurface s(QPageSize::Letter, PainterSurface::saveAs(out));
        EXPECT_DOUBLE_EQ(s.area().L, 0);
        // Letter is 12240 x 15840 twips; the area is 720 twips smaller in each direction, a
        // quarter inch off every side.
        EXPECT_DOUBLE_EQ(s.area().W, 11520);
        EXPECT_DOUBLE_EQ(s.area().H, 15120);
        EXPECT_DOUBLE_EQ(s.paperWidth(), 12240);
        s.setFont(chooseSheetFamily(s.families()), 8, false);
        const double next = s.printLine(1000, 2000, "Tonnage:");
        // printLine answers the y below the printed line, which is the start plus the text's
        // height.
        EXPECT_NEAR(next - 2000, s.textHeight("Tonnage:"), 1e-9);
        s.setFont(chooseSheetFamily(s.families()), 14.25, true);
        s.printLine(3000, 400, "TITLE");
        // At 288 dpi, a radius of 45 twips is 45 * 288 / 1440 = 9 pixels, which is the radius
        // probed below.
        s.circle(QPointF(6000, 8000), 45);
        s.end();
    }
    const auto pages = test::pdfPages(out);
    ASSERT_EQ(pages.size(), 1u) << test::lastToolError().toStdString();
    // 612 points is 8.5 inches.
    EXPECT_NEAR(pages[0].width, 612, 0.5);
    const test::PdfWord* w = test::findWord(pages[0], "Tonnage:");
    ASSERT_TRUE(w);
    const QPointF at = test::twipsToPoints({1000, 2000});
    EXPECT_NEAR(w->box.left(), at.x(), 1.0);
    EXPECT_NEAR(w->box.top(), at.y(), 1.0);
    const test::PdfWord* t = test::findWord(pages[0], "TITLE");
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->box.top(), test::twipsToPoints({3000, 400}).y(), 1.0);

    const QStringList fonts = test::pdfFonts(out);
    ASSERT_FALSE(fonts.isEmpty());
    EXPECT_TRUE(fonts.join(' ').contains("LiberationSans")) << fonts.join(' ').toStdString();

    const QImage img = test::pdfPageImage(out);
    ASSERT_FALSE(img.isNull()) << test::lastToolError().toStdString();
    EXPECT_TRUE(test::ringAt(img, test::twipsToPixels({6000, 8000}), 9));
    // 500 twips to the right is 100 pixels away from the circle, so no ring may be found there.
    EXPECT_FALSE(test::ringAt(img, test::twipsToPixels({6500, 8000}), 9));
}

// A discarded sheet is never delivered, and a failed delivery reaches the
// job; composing leaves nothing in the temporary folder either way.
TEST_F(SurfaceTest, DiscardAndFailedDeliveryLeaveNoFile)
{
    QTemporaryDir tmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // TMPDIR points at an empty folder, so any file left behind by composing shows up in the check
    // at the end.
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    int delivered = 0;
    {
        PainterSurface s(QPageSize::Letter, [&delivered](const QByteArray&) { ++delivered; });
        s.printLine(1000, 2000, "Tonnage:");
        s.discard();
    }
    EXPECT_EQ(delivered, 0);
    {
        // This surface is dropped without end() or discard().
        PainterSurface s(QPageSize::Letter, [&delivered](const QByteArray&) { ++delivered; });
    }
    EXPECT_EQ(delivered, 0) << "a sheet dropped unfinished is not delivered";
    // The callback checks that it received PDF bytes and then throws, so end() must pass the throw
    // on to its caller.
    PainterSurface f(QPageSize::A4, [](const QByteArray& pdf) {
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        throw PrinterNotReady("stopped");
    });
    // A4 is about 595 points wide, which is 11900 twips less 720 for the margins; the slack covers
    // the width not being a whole number of points.
    EXPECT_NEAR(f.area().W, 595 * 20 - 720, 2);
    EXPECT_THROW(f.end(), PrinterNotReady);
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    qputenv("TMPDIR", oldTmp);
}

// A sheet saved on a full disk is reported as "Disk full" naming the file,
// and the file that stood there stays as it was; so for every way the disk
// can run out.
TEST_F(SurfaceTest, ASheetSavedOnAFullDiskLeavesTheOldFile)
{
    using Mode = test::ScopedFullDisk::Mode;
    // SCOPED_TRACE tags each failure with the mode's number.
    for (const Mode mode : {Mode::NoSpace, Mode::ShortFlush, Mode::SyncFails}) {
        SCOPED_TRACE(int(mode));
        QTemporaryDir dir;
        const QString out = dir.filePath("t.pdf");
        {
            QFile old(out);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old sheet") == 9);
        }
        {
            PainterSurface s(QPageSize::Letter, PainterSurface::saveAs(out));
            s.printLine(1000, 2000, "Tonnage:");
            // The disk is made full only after printing, so the write in end() is what meets it.
            const test::ScopedFullDisk full(100, mode);
            try {
                s.end();
                ADD_FAILURE() << "no failure";
            } catch (const SheetError& e) {
                EXPECT_EQ(e.info().number, err::DiskFull);
                EXPECT_EQ(e.info().description, "Disk full (" + out + ")");
            }
        }
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old sheet"));
        // With hidden files listed too, only t.pdf may remain, so the save leaves no temporary
        // file of its own behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.pdf"});
    }
}

// A saved sheet is an ordinary new file: the user's umask decides its
// permissions. A sheet saved over an older one keeps that file's.
TEST_F(SurfaceTest, ASavedSheetTakesItsPermissionsFromTheUmask)
{
    struct Case {
        mode_t umask;
        mode_t old; // 0: no file there before
        mode_t expected;
    } cases[] = {{077, 0, 0600}, {027, 0, 0640}, {002, 0, 0664}, {022, 0640, 0640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " old " << c.old);
        QTemporaryDir dir;
        const QString out = dir.filePath("t.pdf");
        const QByteArray native = QFile::encodeName(out);
        if (c.old) {
            QFile old(out);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old sheet") == 9);
            old.close();
            ASSERT_EQ(::chmod(native.constData(), c.old), 0);
        }
        // umask answers the previous mask, which is restored right after the save.
        const mode_t before = ::umask(c.umask);
        {
            PainterSurface s(QPageSize::Letter, PainterSurface::saveAs(out));
            s.printLine(1000, 2000, "Tonnage:");
            s.end();
        }
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat(native.constData(), &st), 0);
        // & 07777 keeps the permission bits and drops the file-type bits.
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

TEST_F(SurfaceTest, FontChoice)
{
    // With both in the list, Arial is chosen; without it, Liberation Sans is chosen; a lowercase
    // "arial" is not matched, and the answer is empty.
    EXPECT_EQ(chooseSheetFamily({"System", "Arial", "Liberation Sans"}), "Arial");
    EXPECT_EQ(chooseSheetFamily({"System", "Liberation Sans"}), "Liberation Sans");
    EXPECT_EQ(chooseSheetFamily({"System", "arial"}), "");
}

TEST_F(SurfaceTest, JobEndsByStepAndCancel)
{
    // Cancel seen at update n: the job is discarded; steps before ran.
    struct Case {
        int cancelAt;
        SheetOutcome outcome;
        // How many texts the surface recorded before the job ended.
        int texts;
    } cases[] = {{-1, SheetOutcome::Printed, 2}, {0, SheetOutcome::Cancelled, 0}, {1, SheetOutcome::Cancelled, 1},
                 // the final re-read after the last step
                 {2, SheetOutcome::Cancelled, 2}};
    for (const Case& c : cases) {
        ScriptedProgress progress;
        progress.cancelAtUpdate = c.cancelAt;
        IndicatorScope scope(&progress);
        RecordingTarget target;
        SheetJob job(target, "Unit", {QStringLiteral("PrintGroundVehicle")});
        // Each step is one progress update, so update 0 is "A" and update 1 is "Finished
        // printing...".
        const SheetOutcome o = job.run([](SheetJob& j) {
            j.step("A", 5);
            j.print(0, 0, "one");
            j.step("Finished printing...", 100);
            j.print(0, 0, "two");
        });
        EXPECT_EQ(o, c.outcome) << c.cancelAt;
        ASSERT_EQ(target.surfaces().size(), 1u);
        const RecordingSurface& s = *target.surfaces()[0];
        EXPECT_EQ(int(s.texts().size()), c.texts) << c.cancelAt;
        // A surface is either ended or discarded, never both.
        EXPECT_EQ(s.ended(), c.outcome == SheetOutcome::Printed);
        EXPECT_EQ(s.discarded(), c.outcome != SheetOutcome::Printed);
        EXPECT_EQ(progress.log.first(), "busy");
        // Progress opens with the title "Printing " plus the unit name and a maximum of 100.
        EXPECT_EQ(progress.log[1], "open Printing Unit 100");
        EXPECT_TRUE(progress.log.contains("close"));
        // A printed job ends its log with close; a cancelled one still closes, then logs normal
        // last.
        EXPECT_EQ(progress.log.last(), c.outcome == SheetOutcome::Printed ? "close" : "normal");
        // After run returns, no job is left marked busy.
        EXPECT_FALSE(SheetJob::busy());
    }
}

TEST_F(SurfaceTest, JobFailuresAreReportedNotThrown)
{
    // Prompts are collected in prompts.fake.shown, which the checks below read.
    test::PromptScope prompts;
    ScriptedProgress progress;
    IndicatorScope scope(&progress);
    {
        RecordingTarget target;
        // Every surface the target opens throws PrinterNotReady when it is ended.
        target.onOpen = [](RecordingSurface& s) {
            s.failAt(SurfaceOp::Kind::End, [] { throw PrinterNotReady("stopped"); });
        };
        SheetJob job(target, "Unit", {QStringLiteral("PrintGroundVehicle")});
        // The throw from End is caught by run, which answers Failed.
        EXPECT_EQ(job.run([](SheetJob& j) { j.step("Finished printing...", 100); }), SheetOutcome::Failed);
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, "Error 482");
        EXPECT_EQ(prompts.fake.shown[0].text, printerErrorText());
        EXPECT_TRUE(target.surfaces()[0]->discarded());
        // The failure is shown on the progress as killing the job at 100.
        EXPECT_TRUE(progress.log.contains("Killing print job... 100"));
    }
    {
        RecordingTarget target;
        SheetJob job(target, "Unit", {QStringLiteral("zPrintVTOL")});
        // Loading a missing picture fails the job, and its error prompt names the function given
        // to the job.
        EXPECT_EQ(job.run([](SheetJob& j) { j.canvas().picArmor.load("nosuch.krp"); }), SheetOutcome::Failed);
        ASSERT_EQ(prompts.fake.shown.size(), 2u);
        EXPECT_EQ(prompts.fake.shown[1].title, "Error");
        EXPECT_TRUE(prompts.fake.shown[1].text.contains("Function: zPrintVTOL"));
    }
}

TEST_F(SurfaceTest, EveryJobStartsFromTheDefinedCaptions)
{
    RecordingTarget target;
    // The same target serves both jobs; at k = 1 the caption changed at k = 0 must be back to its
    // defined empty value.
    for (int k = 0; k < 2; ++k) {
        SheetJob job(target, "Unit", {QStringLiteral("PrintGroundVehicle")});
        job.run([k](SheetJob& j) {
            EXPECT_EQ(j.canvas().lVTOLCritResults[6].Caption, "") << k;
            EXPECT_EQ(j.canvas().lVTOLData[26].Caption, "Pilot Name:");
            EXPECT_EQ(j.canvas().lVTOLWeapDesc[16].Caption, "15");
            j.canvas().lVTOLCritResults[6].Caption = "_   Turret Locked";
        });
    }
}
