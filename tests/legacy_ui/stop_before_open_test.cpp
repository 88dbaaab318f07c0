// The work that ends by opening another database (Open V2 Database's
// import, Upgrade Existing v3 Database's upgrade of a version-1 file) asked
// to stop, by the program's exit or by its progress window's Cancel, at each
// of its moments, with two unsaved New Vehicle editors open. Until the new
// file has taken its place nothing is written; once it has, it is not
// opened and the user is told where it is. Either way the database the user
// works in stays open, and the exit's "Save?" stores both editors' units
// there. (The request was lost when it came as the last units converted, as
// the progress window closed or while the new file was synced: the import
// was written and opened, and the exit stored the editors' units in it.)
//
// Each request is made where the work stands at a moment the test finds
// through the program's seams (the progress calls, the writer's system
// calls, the prompt): it waits among the window's events, as a click or a
// close request the user made there would, for the next moment the work
// lets them run.
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"
#include "legacy/ui/legacycommands.h"

#include "core/convdata.h"
#include "core/fileio.h"
#include "core/indicators.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "core/ui/workrefusal.h"
#include "core/work.h"
#include "fighter_editor/fightereditorfactory.h"
#include "vehicle_editor/frmvhl.h"
#include "vehicle_editor/vehicleeditorfactory.h"

#include "../legacy/legacy_support.h"

#include "gui_app.h"
#include "test_support.h"
#include "widget_indicators_seams.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {
namespace {

// How the user asks the work to stop.
enum class Request {
    Exit,
    Cancel,
    // No stop: another window's message comes up while the work lets the
    // window's events run under the database's lock, and another program
    // saves the target while it is up.
    AnotherWindowsMessage,
    // The same message, and no other program's save.
    AnotherWindowsMessageAlone,
};

// The moments of the work at which the request is made.
enum class Moment {
    Reading,          // while the source is read
    Vehicles,         // while the vehicles convert
    Fighters,         // while the fighters convert
    LastUnit,         // once the last unit has converted, before the work asks again
    ProgressCloses,   // as the progress window closes
    LockWait,         // while the save waits for the database's lock, which another program holds
    LockHeld,         // once the wait for the lock shows, another program holding it past the wait's limit
    NewFileSynced,    // while the complete new file is synced, before it takes its place
    NewFileInPlace,   // as the new file takes its place
    NoUpgradeMessage, // while "No upgrade needed" is up (a current file chosen for the upgrade)
};

const char* momentName(Moment m)
{
    switch (m) {
    case Moment::Reading: return "while the file is read";
    case Moment::Vehicles: return "while vehicles convert";
    case Moment::Fighters: return "while fighters convert";
    case Moment::LastUnit: return "after the last unit converted";
    case Moment::ProgressCloses: return "as the progress window closes";
    case Moment::LockWait: return "while another program holds the lock";
    case Moment::LockHeld: return "while the wait for another program's lock shows";
    case Moment::NewFileSynced: return "while the new file is synced";
    case Moment::NewFileInPlace: return "as the new file takes its place";
    case Moment::NoUpgradeMessage: return "while 'No upgrade needed' is up";
    }
    return "";
}

// The progress calls passed on to the program's own indicators, with the
// moments of the conversion found on the way, and the wait for the lock
// once its window is up.
class MomentIndicators final : public test::WidgetIndicatorsSeams {
public:
    std::function<void(Moment, bool after)> at; // before the call is passed on, and after
    std::function<void()> conversionEnded;
    QString waitShown; // the wait's window as it showed: title, then text

    void openProgress(const QString& title, const QString& info, int16_t maximum) override
    {
        title_ = title;
        info_ = info;
        maximum_ = maximum;
        WidgetIndicatorsSeams::openProgress(title, info, maximum);
        frmProg* shown = widgetIndicators().progressDialog();
        if (title != QLatin1String("Database in use") || !shown || !shown->isVisible())
            return;
        waitShown = shown->windowTitle() + QStringLiteral(": ") + shown->LInfo()->text();
        if (at)
            at(Moment::LockHeld, false);
    }
    bool updateProgress(const QString& info, int16_t value) override
    {
        std::optional<Moment> m;
        if (title_ == QLatin1String("Reading"))
            m = Moment::Reading;
        else if (info_ == QLatin1String("Converting vehicles..."))
            m = Moment::Vehicles;
        else if (info_ == QLatin1String("Converting Fighters..."))
            m = value == maximum_ ? Moment::LastUnit : Moment::Fighters;
        if (m && at)
            at(*m, false);
        const bool goOn = WidgetIndicatorsSeams::updateProgress(info, value);
        if (m && at)
            at(*m, true);
        return goOn;
    }
    void closeProgress() override
    {
        if (conversionEnded && title_ == QLatin1String("Converting"))
            std::exchange(conversionEnded, nullptr)();
        if (at)
            at(Moment::ProgressCloses, false);
        title_.clear();
        WidgetIndicatorsSeams::closeProgress();
    }

private:
    QString title_, info_;
    int16_t maximum_ = 0;
};

// The prompt of the tests, which also notes over which window each message
// came, and makes the request while a message of the title given is up (its
// own window's events run then, as a message box's do).
class NotingPrompt final : public test::FakePrompt {
public:
    QStringList owners;
    QString requestWhile;
    std::function<void()> request;
    // The next "Save?" is answered Cancel; then saveCancelled.
    bool cancelSave = false;
    bool saveCancelled = false;
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
    {
        QWidget* owner = zMessageOwner();
        owners << (owner ? owner->objectName() : QStringLiteral("(none)"));
        if (cancelSave && title == QLatin1String("Save?")) {
            cancelSave = false;
            saveCancelled = true;
            answers.push_front(Answer::Cancel);
        }
        if (request && title == requestWhile) {
            std::exchange(request, nullptr)();
            QCoreApplication::processEvents();
        }
        return FakePrompt::message(icon, title, text, buttons);
    }
};

// Where the work's new file goes.
enum class Target {
    Apart,        // a file of its own (Imp.KRD), or the version-1 file upgraded (old.krd)
    OpenDatabase, // the import's over the database open (units.krd), which the user agreed to overwrite
};

struct Case {
    const char* work; // "import" or "upgrade"
    Moment moment;
    Request request;
    // What the case comes to: whether the new file was written (in its
    // place), and what the user was told (the message's title; "-" for
    // none).
    bool written;
    const char* told;
    Target target = Target::Apart;
    // The exit's first "Save?" is answered Cancel: the exit does not go
    // through, and what it stopped is told then.
    bool exitCancelled = false;
};

// What each case must come to.
std::string expected(const Case& c)
{
    const bool import = QLatin1String(c.work) == QLatin1String("import");
    const bool intoOpen = c.target == Target::OpenDatabase;
    const QString target = import ? (intoOpen ? QStringLiteral("units.krd") : QStringLiteral("Imp.KRD"))
                                  : QStringLiteral("old.krd");
    const QString sep = QDir::separator();
    const QString targetPath = QStringLiteral("<folder>") + sep + target;
    const QString openStill = QStringLiteral(" The database open is still '<folder>") + sep + QStringLiteral("units.krd'.");
    const QString title = QLatin1String(c.told);
    QString told = QStringLiteral("-");
    if (title == QLatin1String("Not opened"))
        told = (import ? QStringLiteral("The new database '") : QStringLiteral("The upgraded database '")) + targetPath
            + QStringLiteral("' was written whole before you asked to stop; it was not opened.") + openStill;
    else if (title == QLatin1String("Database replaced"))
        told = QStringLiteral("The new database '") + targetPath
            + QStringLiteral("' had taken the place of the database open, as you chose, before you asked to stop. "
                             "That file now holds the imported units, and so does the database open: what you save "
                             "from your editors goes into it, beside them.");
    else if (title == QLatin1String("Database in use"))
        told = QStringLiteral("The database '") + targetPath
            + QStringLiteral("' is being saved by another program. Nothing was changed; please try again in a moment.");
    if (told != QLatin1String("-"))
        told = title + QStringLiteral(": ") + told + QStringLiteral(" (over frmMain)");
    // What the exit stopped before anything was written, told once the exit
    // was called off.
    QString onCancel = QStringLiteral("-");
    if (c.exitCancelled)
        onCancel = (import ? QStringLiteral("Open V2 Database: The import was stopped before the new database '")
                                 + targetPath + QStringLiteral("' was written. Nothing was imported.")
                           : QStringLiteral("Upgrade Existing v3 Database: The upgrade was stopped before '")
                                 + targetPath + QStringLiteral("' was converted. Nothing was upgraded; the file is as "
                                                               "it was."))
            + openStill + QStringLiteral(" (over frmMain)");
    // Not stopped, the new database is opened, and takes the editors' units.
    const QString opened = c.request == Request::AnotherWindowsMessageAlone ? target : QStringLiteral("units.krd");
    QString savedIn;
    for (const char* name : {"Held Tank A", "Held Tank B"})
        savedIn += QStringLiteral("; '%1' saved in %2").arg(QLatin1String(name), opened);
    QStringList besides;
    if (intoOpen)
        besides << (c.written ? QStringLiteral("units.krd holds no old unit")
                              : QStringLiteral("units.krd holds its old units too"));
    if (c.request == Request::AnotherWindowsMessage)
        besides << QStringLiteral("the other program's save kept");
    if (c.moment == Moment::LockHeld)
        besides << QStringLiteral("the wait showed 'Database in use: Another program is using the database. Waiting "
                                  "until it has finished...'")
                << QStringLiteral("the lock tried 0 times once the stop was asked")
                << QStringLiteral("the target as it was");
    return QStringLiteral("written %1, opened %2%3; told: %4; told once the exit was called off: %5%6; other "
                          "files: none")
        .arg(c.written ? QStringLiteral("yes") : QStringLiteral("no"), opened, savedIn, told, onCancel,
             besides.isEmpty() ? QString() : QStringLiteral("; ") + besides.join(QStringLiteral("; ")))
        .toStdString();
}

class StopBeforeOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.loaded);
        ASSERT_TRUE(TLoadConversionData());
        QApplication::setQuitOnLastWindowClosed(false);
        installLegacySupport();
        installWorkGuard();
        registerVehicleEditor();
        registerFighterEditor();
    }
    void TearDown() override
    {
        setVehicleEditorFactory(nullptr);
        setFighterEditorFactory(nullptr);
    }

    // Runs one case in a program of its own and answers what it came to, as
    // one line: what was written and opened, what was told, and in which
    // database each editor's unit was saved.
    std::string run(const Case& c)
    {
        QTemporaryDir tmp;
        const QDir folder(tmp.path());
        const QString units = folder.filePath(QStringLiteral("units.krd"));
        const QString source = folder.filePath(QStringLiteral("old.vdt"));
        const QString imported = folder.filePath(QStringLiteral("Imp.KRD"));
        const QString old = folder.filePath(QStringLiteral("old.krd"));
        const bool import = QLatin1String(c.work) == QLatin1String("import");
        const bool current = c.moment == Moment::NoUpgradeMessage;
        const bool intoOpen = c.target == Target::OpenDatabase;
        EXPECT_TRUE(QFile::copy(test::builtSampleDatabase(), units));
        const QByteArray unitsBefore = test::readFile(units);
        QByteArray vdt = "Korvath Database, Certified\r\n";
        for (int i = 0; i < 4; ++i)
            vdt += "Vhl,0,0,0,Zank " + QByteArray::number(i) + ",20,4,1,1,4,4,4,4,0,0,Medium Laser;0;\r\n";
        for (int i = 0; i < 4; ++i)
            vdt += "Fighter,0,0,0,Vesk " + QByteArray::number(i) + ",20,4,0,2,8,6,6,3,3,0,2,0,0,0,Medium Laser;1-0;\r\n";
        EXPECT_TRUE(test::writeFile(source, vdt));
        const QByteArray oldBytes = current ? test::readFile(units) : test::v1Database({}, {});
        EXPECT_TRUE(test::writeFile(old, oldBytes));
        const QString target = import ? (intoOpen ? units : imported) : old;
        const std::optional<QByteArray> targetBefore =
            QFile::exists(target) ? std::optional<QByteArray>(test::readFile(target)) : std::nullopt;
        // What another program saves into the target meanwhile: a database
        // of its own (for the upgrade, a version-1 one, which it still is).
        const QByteArray othersSave = import ? unitsBefore : test::v1Database({}, {});
        const auto othersSaveReplaces = [&] {
            const QString temporary = target + QStringLiteral(".other");
            EXPECT_TRUE(test::writeFile(temporary, othersSave));
            EXPECT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()), 0);
        };
        // A unit of the database open before the work, by its name.
        UnitList<Vehicle> vehiclesBefore;
        UnitList<Fighter> fightersBefore;
        EXPECT_EQ(zReadDatabaseFile(units, vehiclesBefore, fightersBefore).status, DatabaseReadResult::Read);
        const QByteArray oldUnit = vehiclesBefore[0].Name.toLatin1();

        test::ScopedLog log;
        NotingPrompt prompts;
        prompts.cancelSave = c.exitCancelled;
        ScopedPrompt promptScope(&prompts);
        auto main = std::make_unique<frmMain>();
        main->setObjectName(QStringLiteral("frmMain"));
        new DatabaseCommands(*main);
        bindLegacyCommands(*main);
        main->zOpenDatabase(units);
        main->show();
        // Two unsaved New Vehicle editors.
        std::vector<QPointer<QWidget>> editors;
        for (const char* name : {"Held Tank A", "Held Tank B"}) {
            QWidget* w = vehicleEditorFactory()->createVehicleEditor(zCreateVehicle(0, 1, 0), true);
            static_cast<frmVhl*>(w)->TName->setText(QLatin1String(name));
            w->show();
            editors.emplace_back(w);
        }

        // The request, made where the work stands: it waits among the
        // window's events.
        bool made = false;
        const auto request = [&] {
            if (made)
                return;
            made = true;
            if (c.request == Request::Exit) {
                QMetaObject::invokeMethod(main->command(QStringLiteral("mnuFileExit")), "trigger",
                                          Qt::QueuedConnection);
            } else if (c.request == Request::AnotherWindowsMessage || c.request == Request::AnotherWindowsMessageAlone) {
                // Another window's message, which lets the work's lock go;
                // another program saves the target while it is up.
                prompts.requestWhile = QStringLiteral("Another window");
                if (c.request == Request::AnotherWindowsMessage)
                    prompts.request = othersSaveReplaces;
                QTimer::singleShot(0, [] {
                    prompt().message(UserPrompt::Icon::Information, QStringLiteral("Another window"),
                                     QStringLiteral("A message of another window."));
                });
            } else if (frmProg* progress = widgetIndicators().progressDialog()) {
                QMetaObject::invokeMethod(progress->PButCancel(), &QPushButton::click, Qt::QueuedConnection);
            } else {
                ADD_FAILURE() << "no progress window to press Cancel in";
            }
        };
        MomentIndicators indicators;
        indicators.at = [&](Moment m, bool after) {
            // At the last unit the request comes once its step has let the
            // window's events run; at every other moment, as it begins.
            if (m == c.moment && after == (m == Moment::LastUnit))
                request();
        };
        setIndicators(&indicators);
        // The work asks again only every so often where its clock says so:
        // a clock that stands still lets it ask without running the events.
        widgetIndicators().setClock([] { return qint64(0); });
        // The writer's calls, from the end of the conversion (the import) or
        // from the start (the upgrade) on: the sync of the complete file, and
        // its move into place.
        bool armed = !import;
        if (import)
            indicators.conversionEnded = [&] { armed = true; };
        // The stop, once the work's events have taken it: the wait's Cancel,
        // or the exit's.
        const auto stopTaken = [&] {
            const frmProg* progress = widgetIndicators().progressDialog();
            return made
                && ((progress && progress->wCancel == -1) || widgetIndicators().cancellingEveryProgress()
                    || zWorkAskedToStop());
        };
        // Where another program holds the lock past the wait's limit, the
        // tries the wait made after the stop was taken: it goes on to its
        // limit where it looks at the stop only there.
        int triesAfterStop = 0;
        if (c.moment == Moment::LockHeld)
            DatabaseLock::setWaitLimit(static_cast<int>(test::timeLimitMs(3000)));
        FileWriteOps ops;
        // Another program holds the database's lock the first time the
        // work asks for it; the work waits, letting the window's events run,
        // and takes it at its next try.
        ops.lock = [&](int fd, int operation) {
            struct stat held {};
            struct stat named {};
            const bool onTarget = operation == (LOCK_EX | LOCK_NB) && ::fstat(fd, &held) == 0
                && ::stat(QFile::encodeName(target).constData(), &named) == 0 && held.st_ino == named.st_ino
                && held.st_dev == named.st_dev;
            if (armed && c.moment == Moment::LockWait && onTarget) {
                armed = false;
                request();
                errno = EWOULDBLOCK;
                return -1;
            }
            if (armed && c.moment == Moment::LockHeld && onTarget) {
                triesAfterStop += stopTaken() ? 1 : 0;
                errno = EWOULDBLOCK;
                return -1;
            }
            return ::flock(fd, operation);
        };
        ops.sync = [&](int fd) {
            if (armed && c.moment == Moment::NewFileSynced) {
                armed = false;
                request();
            }
            return ::fsync(fd);
        };
        ops.rename = [&](int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
            if (armed && c.moment == Moment::NewFileInPlace) {
                armed = false;
                // The request comes as the move is made: after it.
                const int r = ::renameat2(fromDir, from, toDir, to, flags);
                const int e = errno;
                request();
                errno = e;
                return r;
            }
            return ::renameat2(fromDir, from, toDir, to, flags);
        };
        setFileWriteOps(ops);
        if (current) {
            prompts.requestWhile = QStringLiteral("No upgrade needed");
            prompts.request = request;
        }

        // The command, its file dialogs answered.
        std::deque<QString> names = import ? std::deque<QString>{source, target} : std::deque<QString>{old};
        const std::function<void()> answerNext = [&] {
            test::onNextModal([&](QWidget* w) {
                auto* files = qobject_cast<QFileDialog*>(w);
                if (!files || names.empty()) {
                    ADD_FAILURE() << "expected a file dialog";
                    return;
                }
                files->selectFile(names.front());
                names.pop_front();
                QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
                if (!names.empty())
                    answerNext();
            });
        };
        answerNext();
        main->command(QLatin1String(import ? "mnuFileOpenV2" : "mnuFileUpgDB"))->trigger();
        setFileWriteOps({});
        DatabaseLock::setWaitLimit(10000);
        const QString openAfter = QFileInfo(gOpenDBFile).fileName();
        EXPECT_TRUE(made) << "the work never came to the moment";
        const auto toldAt = prompts.shown.size();

        // The program's exit, where the request was another, and the exit's
        // "Save?" answered Yes for each editor (or Cancel the first time:
        // then, once the exit was called off and what it stopped was told,
        // the exit again).
        if (c.request != Request::Exit)
            main->command(QStringLiteral("mnuFileExit"))->trigger();
        const auto exitEnds = [&] {
            for (int i = 0; i < 2000 && main->isVisible() && !(prompts.saveCancelled && !main->exitWaitsForWork()); ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(2);
            }
        };
        exitEnds();
        QString toldOnCancel = QStringLiteral("-");
        if (c.exitCancelled) {
            EXPECT_TRUE(prompts.saveCancelled && main->isVisible()) << "the exit was not called off";
            const auto calledOff = prompts.shown.size();
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            toldOnCancel = toldAmong(prompts, calledOff, prompts.shown.size());
            prompts.saveCancelled = false;
            main->command(QStringLiteral("mnuFileExit"))->trigger();
            exitEnds();
        }
        EXPECT_FALSE(main->isVisible()) << "the program did not end";
        setIndicators(nullptr);
        widgetIndicators().setClock({});
        widgetIndicators().cancelEveryProgress(false);

        // What the case came to.
        const QByteArray targetBytes = test::readFile(target);
        // The import's new file holds its units; the upgrade's is a current
        // database where a version-1 one was.
        const bool written = import ? targetBytes.contains("Zank 0")
                                    : oldBytes.mid(30, 2) == QByteArray::fromHex("0100")
                && targetBytes.mid(30, 2) == QByteArray::fromHex("0200");
        const QString told = toldAmong(prompts, 0, toldAt);
        QString savedIn;
        for (const char* name : {"Held Tank A", "Held Tank B"}) {
            QStringList in;
            if (test::readFile(units).contains(name))
                in << QStringLiteral("units.krd");
            if (target != units && targetBytes.contains(name))
                in << QFileInfo(target).fileName();
            savedIn += QStringLiteral("; '%1' saved in %2").arg(QLatin1String(name), in.isEmpty() ? QStringLiteral("nothing") : in.join(QLatin1Char('+')));
        }
        // Besides: whether the database open holds the imported units and
        // those it held before, what another program saved is still there,
        // and the log says another program changed the database open.
        QStringList besides;
        if (intoOpen)
            besides << (targetBytes.contains(oldUnit) ? QStringLiteral("units.krd holds its old units too")
                                                      : QStringLiteral("units.krd holds no old unit"));
        if (c.request == Request::AnotherWindowsMessage)
            besides << (targetBytes == othersSave ? QStringLiteral("the other program's save kept")
                                                  : QStringLiteral("the other program's save lost"));
        if (log.text().contains(QStringLiteral("was changed by another program; its units were read again")))
            besides << QStringLiteral("logged: changed by another program");
        if (c.moment == Moment::LockHeld)
            besides << QStringLiteral("the wait showed '%1'").arg(indicators.waitShown)
                    << QStringLiteral("the lock tried %1 times once the stop was asked").arg(triesAfterStop)
                    << ((QFile::exists(target) ? std::optional<QByteArray>(targetBytes) : std::nullopt) == targetBefore
                            ? QStringLiteral("the target as it was")
                            : QStringLiteral("the target changed"));
        // Nothing the work was writing beside it: the temporary file, or a
        // backup of the version-1 file that was not upgraded.
        QStringList others = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
        others.removeAll(QStringLiteral("units.krd"));
        others.removeAll(QStringLiteral("old.vdt"));
        others.removeAll(QStringLiteral("old.krd"));
        if (import && !intoOpen)
            others.removeAll(QStringLiteral("Imp.KRD"));
        if (!import && written)
            others.removeAll(QStringLiteral("old.krd.v1.bak"));
        for (const QPointer<QWidget>& w : editors)
            delete w.data();
        main.reset();
        gVehicles.clear();
        gFighters.clear();
        gOpenDBFile.clear();
        return QStringLiteral("written %1, opened %2%3; told: %4; told once the exit was called off: %5%6; other "
                              "files: %7")
            .arg(written ? QStringLiteral("yes") : QStringLiteral("no"), openAfter, savedIn, told, toldOnCancel,
                 besides.isEmpty() ? QString() : QStringLiteral("; ") + besides.join(QStringLiteral("; ")),
                 others.isEmpty() ? QStringLiteral("none") : others.join(QStringLiteral(", ")))
            .replace(QDir::toNativeSeparators(folder.path()), QStringLiteral("<folder>"))
            .toStdString();
    }

    // The messages from..to that say what became of the work, by title and
    // text, with the window each came over.
    static QString toldAmong(const NotingPrompt& prompts, size_t from, size_t to)
    {
        QStringList told;
        for (size_t i = from; i < to; ++i) {
            const auto& m = prompts.shown[i];
            if (m.title == QLatin1String("Not opened") || m.title == QLatin1String("Database replaced")
                || m.title == QLatin1String("Database in use") || m.title == QLatin1String("Open V2 Database")
                || m.title == QLatin1String("Upgrade Existing v3 Database"))
                told << m.title + QStringLiteral(": ") + m.text + QStringLiteral(" (over ")
                            + prompts.owners[static_cast<int>(i)] + QLatin1Char(')');
        }
        return told.isEmpty() ? QStringLiteral("-") : told.join(QStringLiteral(" | "));
    }

    void runCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            const char* request = c.request == Request::Exit                    ? "Exit"
                                  : c.request == Request::Cancel                ? "Cancel"
                                  : c.request == Request::AnotherWindowsMessage ? "another window's message"
                                                                                : "another window's message alone";
            const std::string what = std::string(c.work)
                + (c.target == Target::OpenDatabase ? " into the database open" : "") + ", " + request + " "
                + momentName(c.moment) + (c.exitCancelled ? ", the exit called off" : "");
            SCOPED_TRACE(what);
            const std::string got = run(c);
            EXPECT_EQ(got, expected(c));
            std::printf("%-62s %s\n", what.c_str(), got.c_str());
        }
    }

    bool gui = (test::ensureGuiApp(), true); // before the program directory
    test::BuiltProgramDir dir;
};

TEST_F(StopBeforeOpen, AnExitOrCancelAtAnyMomentWritesNothingUnfinishedOpensNothingAndTheEditorsSaveWhereTheUserWorks)
{
    // Cancel only while a progress window is up: the import's, from its
    // reading to its close (and the wait's, below). The upgrade has no
    // progress window but the wait's.
    runCases({
        {"import", Moment::Reading, Request::Exit, false, "-"},
        {"import", Moment::Reading, Request::Cancel, false, "-"},
        {"import", Moment::Vehicles, Request::Exit, false, "-"},
        {"import", Moment::Vehicles, Request::Cancel, false, "-"},
        {"import", Moment::Fighters, Request::Exit, false, "-"},
        {"import", Moment::Fighters, Request::Cancel, false, "-"},
        {"import", Moment::LastUnit, Request::Exit, false, "-"},
        {"import", Moment::LastUnit, Request::Cancel, false, "-"},
        {"import", Moment::ProgressCloses, Request::Exit, false, "-"},
        {"import", Moment::ProgressCloses, Request::Cancel, false, "-"},
        {"import", Moment::LockWait, Request::Exit, false, "-"},
        {"import", Moment::NewFileSynced, Request::Exit, false, "-"},
        {"import", Moment::NewFileInPlace, Request::Exit, true, "Not opened"},
        {"upgrade", Moment::LockWait, Request::Exit, false, "-"},
        {"upgrade", Moment::NewFileSynced, Request::Exit, false, "-"},
        {"upgrade", Moment::NewFileInPlace, Request::Exit, true, "Not opened"},
        {"upgrade", Moment::NoUpgradeMessage, Request::Exit, false, "-"},
    });
}

// Another program holds the database's lock past the wait's limit: the
// wait says so in a window of its own, and its Cancel or the program's exit
// ends it at once (no further try for the lock), with nothing written and
// nothing said. (The wait showed only the busy pointer; it looked at a stop
// only once at its limit, and went on trying until then.)
TEST_F(StopBeforeOpen, TheWaitForAnotherProgramsLockShowsItselfAndEndsAtOnceOnCancelOrExit)
{
    runCases({
        {"import", Moment::LockHeld, Request::Cancel, false, "-"},
        {"import", Moment::LockHeld, Request::Exit, false, "-"},
        {"upgrade", Moment::LockHeld, Request::Cancel, false, "-"},
        {"upgrade", Moment::LockHeld, Request::Exit, false, "-"},
    });
}

// An exit that stopped the work before anything was written, called off at
// an editor's "Save?" (Cancel): the program goes on, and says what became
// of the work, as a Multi-Print stopped by the exit does. (Nothing was said.)
TEST_F(StopBeforeOpen, AnExitCalledOffAtSaveSaysWhatBecameOfTheWorkItStopped)
{
    Case cases[] = {
        {"import", Moment::Vehicles, Request::Exit, false, "-"},
        {"import", Moment::LockWait, Request::Exit, false, "-"},
        {"upgrade", Moment::LockWait, Request::Exit, false, "-"},
        {"upgrade", Moment::NewFileSynced, Request::Exit, false, "-"},
    };
    for (Case& c : cases)
        c.exitCancelled = true;
    runCases({std::begin(cases), std::end(cases)});
}

// An import into the database open (the user agreed to overwrite it),
// stopped once its file had taken the database's place: the file holds the
// imported units, and so does the database open, as the message says; the
// editors' units go in beside them, and nothing is logged as another
// program's change. (The message named the same file as the new one and
// the one still open; the lists kept the old units until the next save read
// the file again, logging "changed by another program; its units were read
// again".) Stopped before, the database open is as it was.
TEST_F(StopBeforeOpen, AnImportIntoTheDatabaseOpenStoppedOnceItsFileTookItsPlaceSaysSo)
{
    Case cases[] = {
        {"import", Moment::NewFileSynced, Request::Exit, false, "-"},
        {"import", Moment::NewFileInPlace, Request::Exit, true, "Database replaced"},
    };
    for (Case& c : cases)
        c.target = Target::OpenDatabase;
    runCases({std::begin(cases), std::end(cases)});
}

// Another window's message shown while the work's last moment lets the
// window's events run lets the database's lock go; another program saves
// the target meanwhile. The work takes the lock again and looks at the file:
// the other program's save is not replaced, and the user is told that the
// database is being saved by another program. (The new file took its place
// over the other program's save.) Where nobody saved meanwhile, the work
// goes on as if no message had come (the upgrade's backup, a second name
// for the file made under the lock, is no change of another program's).
TEST_F(StopBeforeOpen, AnotherProgramsSaveWhileAMessageLetTheLockGoIsNotReplaced)
{
    runCases({
        {"import", Moment::NewFileSynced, Request::AnotherWindowsMessage, false, "Database in use"},
        {"upgrade", Moment::NewFileSynced, Request::AnotherWindowsMessage, false, "Database in use"},
        {"import", Moment::NewFileSynced, Request::AnotherWindowsMessageAlone, true, "-"},
        {"upgrade", Moment::NewFileSynced, Request::AnotherWindowsMessageAlone, true, "-"},
    });
}

} // namespace
} // namespace korvath
