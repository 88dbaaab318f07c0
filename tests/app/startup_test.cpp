#include "core/errorreport.h"
#include "core/globals.h"
#include "core/indicators.h"
#include "core/loaders.h"
#include "core/numeric.h"
#include "core/userfiles.h"
#include "core/ui/widgetindicators.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"
#include "database/database.h"
#include "database/sampledb.h"
#include "database/ui/mainwindow.h"
#include "devdata.h"
#include "gui_app.h"
#include "message_owners.h"
#include "programstartup.h"
#include "settings_scope.h"
#include "test_support.h"
#include "../database/filebytes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QDialog>
#include <QMenu>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace korvath;
using namespace korvath::test;

namespace {

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApp();
        setIndicators(&widgetIndicators());
        ASSERT_TRUE(writeDevData(dir.path()));
    }
    void TearDown() override
    {
        setIndicators(nullptr);
        gLogFile().clear();
    }
    QString log() const
    {
        QFile f(dir.file("Korvath.Log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    ScratchProgramDir dir;
    SettingsScope settings;
    PromptScope prompt;
};

TEST_F(ProgramStart, ShowsTheMainWindowAfterLoadingTheData)
{
    ProgramStartup windows;
    ASSERT_TRUE(zMain(windows));
    frmMain* main = windows.mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), "The Korvath 3.0 - ");
    EXPECT_EQ(windows.splash(), nullptr) << "the splash window is gone";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the normal pointer is back";
    EXPECT_FALSE(gWeapons.empty());
    EXPECT_FALSE(gArmorLoc.empty());
    EXPECT_FALSE(gIntLoc.empty());
    EXPECT_TRUE(prompt.fake.shown.empty());
    EXPECT_TRUE(log().startsWith("Logging initialized for The Korvath v3.0.18 on "));
    EXPECT_TRUE(main->command("mnuSearch")->isEnabled()) << "the search is offered";

    QWidget* pic = nullptr;
    for (QWidget* w : loadedWindows())
        if (w->objectName() == "frmPic")
            pic = w;
    ASSERT_NE(pic, nullptr) << "the silhouette window is loaded";
    EXPECT_FALSE(pic->isVisible());
    main->close();
}

TEST_F(ProgramStart, SplashBarFollowsTheCatalogues)
{
    // The bar's last position before the splash closes: the catalogues add
    // up to its maximum, minus what the rounding of the steps leaves.
    // However fast the catalogues load, the bar shows where each one ended.
    class Watching : public ProgramStartup {
    public:
        int maximum = 0, last = 0, shownAtClose = -1;
        void setLoadMaximum(int m) override { maximum = m, ProgramStartup::setLoadMaximum(m); }
        void setLoadPosition(int p) override
        {
            last = p;
            EXPECT_TRUE(splash() && splash()->isVisible());
            EXPECT_LE(p, maximum);
            ProgramStartup::setLoadPosition(p);
        }
        void closeSplash() override
        {
            if (splash())
                shownAtClose = splash()->PBarProg()->value();
            ProgramStartup::closeSplash();
        }
    } windows;
    ASSERT_TRUE(zMain(windows));
    EXPECT_GT(windows.maximum, 0);
    EXPECT_GT(windows.last, windows.maximum / 2);
    EXPECT_EQ(windows.shownAtClose, windows.last);
    windows.mainWindow()->close();
}

bool pictureDecodersLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("imageformats");
}

// The program's own start (with its style and on-screen services) from the
// reference data the build assembled shows the main window without loading
// a picture decoder: start-up reads no picture, and the decoders cost more
// than the catalogues. The data is copied byte for byte, as encoding the
// development pictures would load the decoders beforehand.
TEST(ProgramOwnStart, LoadsNoPictureDecoder)
{
    ensureGuiApp();
    ScratchProgramDir dir;
    SettingsScope settings;
    PromptScope prompt;
    const QDir built(QStringLiteral(KORVATH_PROGRAM_DIR));
    QDir(dir.path()).mkdir(QStringLiteral("krp"));
    for (const QString& name : built.entryList({QStringLiteral("*.bin")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(built.filePath(name), dir.file(name))) << name.toStdString();
    for (const QString& name : QDir(built.filePath(QStringLiteral("krp"))).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(built.filePath(QStringLiteral("krp/") + name), dir.file(QStringLiteral("krp/") + name)));

    const bool loadedBefore = pictureDecodersLoaded();
    ProgramStartup windows;
    ASSERT_TRUE(startProgram(windows));
    ASSERT_NE(windows.mainWindow(), nullptr);
    EXPECT_TRUE(windows.mainWindow()->isVisible());
    // The arrows of a bar too narrow for its entries are drawn all the same.
    for (QStyle::StandardPixmap arrows :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
        EXPECT_FALSE(QApplication::style()->standardIcon(arrows).pixmap(16).isNull());
    if (!loadedBefore) {
        EXPECT_FALSE(pictureDecodersLoaded());
    }
    windows.mainWindow()->close();
    setIndicators(nullptr);
    gLogFile().clear();
}

TEST_F(ProgramStart, MissingCatalogueEndsBeforeTheMainWindowIsLoaded)
{
    QFile::remove(dir.file("intloc.bin"));
    ProgramStartup windows;
    EXPECT_FALSE(zMain(windows));
    EXPECT_EQ(windows.mainWindow(), nullptr);
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    EXPECT_EQ(prompt.fake.shown[0].title, "Unable to find file");
    EXPECT_TRUE(log().contains("Unable to find the internal structure database file. "));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

// With "Special Menu" in parm.txt the main window offers the reference-data
// commands, and "Write new datafile" rewrites weapons.bin from the catalogue
// in memory, which the start-up loader reads back unchanged.
TEST_F(ProgramStart, SpecialMenuRewritesTheWeaponCatalogue)
{
    dir.write("parm.txt", "Special Menu\r\n");
    ProgramStartup windows;
    ASSERT_TRUE(zMain(windows));
    frmMain* main = windows.mainWindow();
    ASSERT_NE(main, nullptr);
    for (const char* name : {"mnuSpecialImport", "mnuSpecialWriteData", "mnuSpecialCreateArmor",
                             "mnuSpecialCreateInternal"})
        EXPECT_TRUE(main->command(QLatin1String(name))->isEnabled()) << name;

    const std::vector<WeaponRec> loaded = gWeapons;
    QFile::remove(dir.file("weapons.bin"));
    main->command(QStringLiteral("mnuSpecialWriteData"))->trigger();
    ASSERT_TRUE(QFile::exists(dir.file("weapons.bin")));
    gWeapons.clear();
    EXPECT_EQ(zLoadWeapons(), std::optional<int16_t>(kTrue));
    EXPECT_EQ(gWeapons, loaded);
    main->close();
}

// Damaged files far larger than memory (sparse: no disk space) cost
// start-up nothing: a 2 GiB parm.txt without line ends, and a 2 GiB
// database with a sound header and junk after it as the last database,
// refused with one report.
TEST_F(ProgramStart, HugeDamagedFilesCostStartUpNothing)
{
    class Timed : public ProgramStartup {
    public:
        qint64 openMs = -1;
        void openStartupDatabase(const QString& path) override
        {
            QElapsedTimer t;
            t.start();
            ProgramStartup::openStartupDatabase(path);
            openMs = t.elapsed();
        }
    };
    auto startMs = [](Timed& windows) {
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(zMain(windows));
        const qint64 ms = t.elapsed();
        windows.mainWindow()->close();
        return ms;
    };
    qint64 plain = INT64_MAX;
    for (int i = 0; i < 2; ++i) {
        Timed windows;
        plain = std::min(plain, startMs(windows));
    }

    const QString huge = dir.file("huge.krd");
    QByteArray head = QByteArray("Korvath 3 Database").leftJustified(30, ' ') + QByteArray::fromHex("0200");
    head += QByteArray(4096, '\xFE');
    if (!writeSparseFile(dir.file("parm.txt"), "Special Menu", qint64(2) << 30)
        || !writeSparseFile(huge, head, qint64(2) << 30))
        GTEST_SKIP() << "no sparse files here";
    SettingsScope::set("General/OpenLast", 1);
    SettingsScope::set("General/LastDB", huge);
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    Timed windows;
    const qint64 withHugeFiles = startMs(windows);
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    RecordProperty("plain_start_ms", static_cast<int>(plain));
    RecordProperty("huge_start_ms", static_cast<int>(withHugeFiles));
    RecordProperty("huge_open_ms", static_cast<int>(windows.openMs));
    EXPECT_LT(windows.openMs, test::timeLimitMs(200));
    EXPECT_LT(withHugeFiles - windows.openMs - plain, test::timeLimitMs(100)) << "parm.txt cost start-up that much";
    EXPECT_LT((after.ru_maxrss - before.ru_maxrss) / 1024, 50) << "MB more memory";
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    EXPECT_TRUE(prompt.fake.shown[0].text.contains("huge.krd"));
    QFile::remove(huge);
    QFile::remove(dir.file("parm.txt"));
}

// A named pipe as the last database, and as parm.txt, does not hold up the
// start: the program starts within 3 s, the database is refused with one
// message naming it and saying what it is, and parm.txt with a line in the
// log. (A start still waiting after 3 s is released by opening the pipes
// for writing, so that the test fails rather than hangs.)
TEST_F(ProgramStart, NamedPipeAsLastDatabaseIsRefusedAtOnce)
{
    const QString pipe = dir.file("pipe.krd");
    const QString parm = dir.file("parm.txt");
    for (const QString& p : {pipe, parm})
        ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
    SettingsScope::set("General/OpenLast", 1);
    SettingsScope::set("General/LastDB", pipe);

    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!started && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!started) {
            released = true;
            for (const QString& p : {pipe, parm}) {
                const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    QElapsedTimer t;
    t.start();
    ProgramStartup windows;
    const bool ok = zMain(windows);
    const qint64 ms = t.elapsed();
    started = true;
    watchdog.join();
    ASSERT_TRUE(ok);
    RecordProperty("pipe_start_ms", static_cast<int>(ms));
    EXPECT_FALSE(released) << "the start waited on a pipe";
    EXPECT_LT(ms, test::timeLimitMs(3000));
    ASSERT_NE(windows.mainWindow(), nullptr);
    EXPECT_TRUE(windows.mainWindow()->isVisible());
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    EXPECT_EQ(prompt.fake.shown[0].title, "Not opened");
    EXPECT_EQ(prompt.fake.shown[0].text, "'pipe.krd' cannot be opened in '" + QDir::toNativeSeparators(dir.path())
                                             + "': it is a named pipe, not a file. Nothing was opened.");
    EXPECT_TRUE(log().contains(QDir::toNativeSeparators(parm))) << log().toStdString();
    windows.mainWindow()->close();
    QFile::remove(pipe);
    QFile::remove(parm);
}

// The catalogues, pictures and sample database the build assembled, copied
// into a scratch program directory.
void copyBuiltProgramDir(const QString& to)
{
    const QDir built(QStringLiteral(KORVATH_PROGRAM_DIR));
    QDir(to).mkdir(QStringLiteral("krp"));
    QDir(to).mkdir(QStringLiteral("sample"));
    for (const QString& name : built.entryList({QStringLiteral("*.bin")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(built.filePath(name), QDir(to).filePath(name))) << name.toStdString();
    for (const QString& name : QDir(built.filePath(QStringLiteral("krp"))).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(built.filePath(QStringLiteral("krp/") + name), QDir(to).filePath(QStringLiteral("krp/") + name)));
    ASSERT_TRUE(QFile::copy(test::builtSampleDatabase(), QDir(to).filePath(QStringLiteral("sample/Korvath.KRD"))));
}


// An installed or shared program directory that the user cannot write: the
// program starts with its log in the user's state folder and the default
// database made from the sample in the user's data folder, open, without a
// message; nothing is written beside the program. The next start keeps the
// designs the user saved.
TEST(ProgramReadOnlyDir, KeepsTheLogAndDefaultDatabaseInTheUsersFolders)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder: run as an unprivileged user";
    ensureGuiApp();
    ScratchProgramDir dir;
    SettingsScope settings;
    PromptScope prompt;
    UserFoldersScope folders;
    copyBuiltProgramDir(dir.path());
    ReadOnlyFolderScope readOnly(dir.path());
    ASSERT_TRUE(readOnly.made());
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString defaultDb = QDir(folders.dataFolder()).filePath(QStringLiteral("Korvath.KRD"));
    setIndicators(&widgetIndicators());

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ProgramStartup windows;
        ASSERT_TRUE(zMain(windows));
        ASSERT_NE(windows.mainWindow(), nullptr);
        EXPECT_TRUE(windows.mainWindow()->isVisible());
        EXPECT_EQ(gOpenDBFile, defaultDb);
        EXPECT_EQ(windows.mainWindow()->windowTitle(), "The Korvath 3.0 - " + defaultDb);
        EXPECT_TRUE(prompt.fake.shown.empty()) << prompt.fake.shown[0].text.toStdString();
        EXPECT_EQ(gLogFile(), QDir(folders.stateFolder()).filePath(QStringLiteral("Korvath.Log")));
        EXPECT_TRUE(readFile(gLogFile()).startsWith("Logging initialized for The Korvath v3.0.18 on "));
        if (start == 1) {
            EXPECT_EQ(readFile(defaultDb), readFile(test::builtSampleDatabase()));
            // The user's own design, saved into the default database.
            auto mine = std::move(zSampleVehicles(nullptr).front());
            mine->Name = QStringLiteral("My own design");
            ASSERT_TRUE(zDatabase().store(*mine));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        windows.mainWindow()->close();
    }
    bool kept = false;
    for (int i = 0; i < gVehicles.count(); ++i)
        kept = kept || (!gVehicles.isBlank(i) && gVehicles[i].Name == QLatin1String("My own design"));
    EXPECT_TRUE(kept) << "the second start opened the user's database, not a new copy of the sample";
    setIndicators(nullptr);
    gLogFile().clear();
}

// The last database named by the settings: a missing file opens nothing,
// silently; a folder is no database and is told once as what it is, naming
// it and its folder, as a refusal.
TEST_F(ProgramStart, LastDatabaseThatIsAFolderIsReported)
{
    const QString folder = dir.file("units.krd");
    ASSERT_TRUE(QDir(dir.path()).mkdir("units.krd"));
    const struct {
        QString last;
        bool reported;
    } cases[] = {{dir.file("gone.krd"), false}, {folder, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last.toStdString());
        prompt.fake.shown.clear();
        SettingsScope::set("General/OpenLast", 1);
        SettingsScope::set("General/LastDB", c.last);
        ProgramStartup windows;
        ASSERT_TRUE(zMain(windows));
        EXPECT_NE(gOpenDBFile, c.last);
        ASSERT_EQ(prompt.fake.shown.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            const QString told = "'units.krd' cannot be opened in '" + QDir::toNativeSeparators(dir.path())
                + "': it is a folder, not a file. Nothing was opened.";
            EXPECT_EQ(prompt.fake.shown[0].title, "Not opened");
            EXPECT_EQ(prompt.fake.shown[0].text, told);
            EXPECT_TRUE(log().contains("zOpenDatabase refused: " + told)) << log().toStdString();
        }
        windows.mainWindow()->close();
    }
}

} // namespace

namespace {

// The start-up errors open over the window on screen at the time: the splash
// window while the catalogues load, the main window once it is up. Neither
// is active then under a window manager (a splash window is never
// activated, the main window only some time after it is shown), so the
// windows here are left inactive as a window manager leaves them.
TEST_F(ProgramStart, StartUpErrorsOpenOverTheWindowOnScreen)
{
    class Inactive : public ProgramStartup {
    public:
        void showSplash() override
        {
            ProgramStartup::showSplash();
            QApplication::setActiveWindow(nullptr);
        }
        void openStartupDatabase(const QString& path) override
        {
            QApplication::setActiveWindow(nullptr);
            ProgramStartup::openStartupDatabase(path);
        }
    };
    MessageOwners owners;

    {
        QFile::remove(dir.file("intloc.bin"));
        Inactive windows;
        EXPECT_FALSE(zMain(windows));
        ASSERT_EQ(owners.owners.size(), 1u);
        EXPECT_NE(owners.owners[0], nullptr);
        EXPECT_EQ(owners.owners[0], windows.splash());
        ASSERT_TRUE(writeDevData(dir.path()));
    }
    owners.owners.clear();
    {
        dir.write("damaged.krd", "This is no database of units.");
        SettingsScope::set("General/OpenLast", 1);
        SettingsScope::set("General/LastDB", dir.file("damaged.krd"));
        Inactive windows;
        ASSERT_TRUE(zMain(windows));
        ASSERT_EQ(owners.owners.size(), 1u);
        EXPECT_NE(owners.owners[0], nullptr);
        EXPECT_EQ(owners.owners[0], windows.mainWindow());
        windows.mainWindow()->close();
    }
}

// About, New Vehicle, New Fighter and Search open centred on the main
// window, wherever it stands (they opened at the screen's centre, away from
// a main window at the screen's corner), with their whole frame on the
// screen: also where the main window stands partly off it, as a window
// manager may put it with its title bar above the screen's top (New once
// kept only its client area on the screen there, its title bar above).
// Each opens twice: the first time its frame is not known yet.
TEST_F(ProgramStart, DialogsOfTheMainWindowOpenOverItWhollyOnTheScreen)
{
    ProgramStartup windows;
    ASSERT_TRUE(zMain(windows));
    frmMain* main = windows.mainWindow();
    ASSERT_NE(main, nullptr);
    const QRect screen = main->screen()->availableGeometry();
    struct Corner {
        const char* what;
        QPoint at;
    };
    const QSize size = main->frameGeometry().size();
    const Corner corners[] = {
        {"top left", screen.topLeft()},
        {"bottom right", screen.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1)},
        {"title bar above the top", screen.topLeft() + QPoint(40, -20)},
        {"half off the left", screen.topLeft() + QPoint(-size.width() / 2, 200)},
        {"half below the bottom", screen.bottomLeft() + QPoint(300, -size.height() / 2)},
    };
    for (const Corner& corner : corners) {
        main->move(corner.at);
        QCoreApplication::processEvents();
        for (const char* command : {"mnuAboutKR", "mnuVhlNew", "mnuFIghterNew", "mnuSearch"}) {
            for (int showing = 1; showing <= 2; ++showing) {
                SCOPED_TRACE(std::string(corner.what) + ", " + command + ", showing " + std::to_string(showing));
                bool opened = false;
                QRect placed;
                QPoint centred;
                onNextModal([&](QWidget* dialog) {
                    opened = true;
                    placed = dialog->frameGeometry();
                    centred = zPlaceOverOwner(main->frameGeometry(), dialog->size(), zFrameMargins(dialog), screen);
                    // Left by its own button: New has no close box.
                    for (const char* button : {"PButCancel", "PButDone", "cmdOK"})
                        if (auto* b = dialog->findChild<QPushButton*>(QLatin1String(button))) {
                            b->click();
                            return;
                        }
                    ADD_FAILURE() << "no button leaves the dialog";
                    static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
                });
                main->command(QLatin1String(command))->trigger();
                ASSERT_TRUE(opened);
                EXPECT_TRUE(screen.contains(placed)) << "frame " << placed.x() << "," << placed.y() << " "
                                                     << placed.width() << "x" << placed.height();
                EXPECT_EQ(placed.topLeft(), centred);
                // Over the main window, and so away from the screen's centre.
                EXPECT_TRUE(main->frameGeometry().intersects(placed));
                EXPECT_GT((placed.center() - screen.center()).manhattanLength(), 40);
            }
        }
    }
    main->close();
}

} // namespace

namespace {

// File -> Exit, chosen from the keyboard, ends the program's main loop once
// the main window's orderly exit went through, also while another window of
// the program stays on the screen (one that refused to close): the toolkit
// alone would keep the program running for it, with no main window to end
// it from.
TEST_F(ProgramStart, TheMainLoopEndsWithTheMainWindowsExit)
{
    class Refusing : public QWidget {
    protected:
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    };
    ProgramStartup windows;
    ASSERT_TRUE(zMain(windows));
    frmMain* main = windows.mainWindow();
    ASSERT_NE(main, nullptr);
    Refusing stays;
    stays.setWindowTitle(QStringLiteral("stays"));
    stays.show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, static_cast<int>(timeLimitMs(5000))));

    bool chosen = false;
    QTimer::singleShot(0, main, [&] {
        QTest::keyClick(main, Qt::Key_F, Qt::AltModifier);
        QMenu* file = main->menu(QStringLiteral("mnuFile"));
        if (QApplication::activePopupWidget() != file)
            return;
        chosen = true;
        QTest::keyClick(file, Qt::Key_X);
    });
    // A loop that does not end is ended here, with another status.
    const int kStillRunning = 7;
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    QObject::connect(&stillRunning, &QTimer::timeout, [kStillRunning] { QCoreApplication::exit(kStillRunning); });
    stillRunning.start(static_cast<int>(timeLimitMs(10000)));
    const int status = runMainLoop(windows);
    stillRunning.stop();
    EXPECT_TRUE(chosen) << "Alt+F opened the File menu";
    EXPECT_EQ(status, 0) << "the main loop went on after the exit";
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(stays.isVisible());
    EXPECT_TRUE(prompt.fake.shown.empty());
}

} // namespace

namespace {

// A desktop style that shows the buttons' letters only while Alt is held
// (several do), here with Alt not held.
class LettersWhileAltIsHeld final : public QProxyStyle {
public:
    LettersWhileAltIsHeld() : QProxyStyle(QStringLiteral("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_UnderlineShortcut)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Both editors show the letters of their buttons underlined ("&Close" as
// Close with its C underlined), whatever the desktop's style does with them:
// the fighter editor showed none while the vehicle editor showed them.
TEST_F(ProgramStart, BothEditorsShowTheirButtonsLettersWhateverTheDesktopStyle)
{
    const QString before = QApplication::style()->name();
    QApplication::setStyle(makeProgramStyle(new LettersWhileAltIsHeld));
    ProgramStartup windows;
    ASSERT_TRUE(zMain(windows));
    frmMain* main = windows.mainWindow();
    ASSERT_NE(main, nullptr);
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        SCOPED_TRACE(command);
        onNextModal([](QWidget* dialog) {
            if (auto* create = dialog->findChild<QPushButton*>(QStringLiteral("PButCreate")))
                QTest::mouseClick(create, Qt::LeftButton);
        });
        main->command(QLatin1String(command))->trigger();
        QWidget* editor = nullptr;
        for (QWidget* w : loadedWindows())
            if (w->objectName() == QLatin1String("frmVhl") || w->objectName() == QLatin1String("frmFtr"))
                editor = w;
        ASSERT_NE(editor, nullptr);
        int lettered = 0;
        for (QPushButton* button : editor->findChildren<QPushButton*>()) {
            const QString text = button->text();
            if (!button->isVisible() || !text.contains(QLatin1Char('&')))
                continue;
            ++lettered;
            // The button as shown, and as shown without its letter.
            const QImage shown = button->grab().toImage();
            button->setText(QString(text).remove(QLatin1Char('&')));
            const QImage plain = button->grab().toImage();
            button->setText(text);
            EXPECT_NE(shown, plain) << text.toStdString() << " shows no underlined letter";
        }
        EXPECT_GE(lettered, 3) << "Print, Close and Save at least";
        delete editor;
        QCoreApplication::processEvents();
    }
    main->close();
    QApplication::setStyle(before);
}

} // namespace
