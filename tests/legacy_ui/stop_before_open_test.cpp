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

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {
namespace {

// How the user asks the work to stop.
enum class Request { Exit, Cancel };

// The moments of the work at which the request is made.
enum class Moment {
    Reading,          // while the source is read
    Vehicles,         // while the vehicles convert
    Fighters,         // while the fighters convert
    LastUnit,         // once the last unit has converted, before the work asks again
    ProgressCloses,   // as the progress window closes
    LockWait,         // while the save waits for the database's lock, which another program holds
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
    case Moment::NewFileSynced: return "while the new file is synced";
    case Moment::NewFileInPlace: return "as the new file takes its place";
    case Moment::NoUpgradeMessage: return "while 'No upgrade needed' is up";
    }
    return "";
}

// The progress calls passed on to the program's own indicators, with the
// moments of the conversion found on the way.
class MomentIndicators final : public test::WidgetIndicatorsSeams {
public:
    std::function<void(Moment, bool after)> at; // before the call is passed on, and after
    std::function<void()> conversionEnded;

    void openProgress(const QString& title, const QString& info, int16_t maximum) override
    {
        title_ = title;
        info_ = info;
        maximum_ = maximum;
        WidgetIndicatorsSeams::openProgress(title, info, maximum);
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
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
    {
        QWidget* owner = zMessageOwner();
        owners << (owner ? owner->objectName() : QStringLiteral("(none)"));
        if (request && title == requestWhile) {
            std::exchange(request, nullptr)();
            QCoreApplication::processEvents();
        }
        return FakePrompt::message(icon, title, text, buttons);
    }
};

struct Case {
    const char* work; // "import" or "upgrade"
    Moment moment;
    Request request;
    // What the case comes to: whether the new file was written (in its
    // place), whether it was opened, and whether "Not opened" told where it is.
    bool written;
    bool opened;
    bool told;
};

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
        EXPECT_TRUE(QFile::copy(test::builtSampleDatabase(), units));
        QByteArray vdt = "Korvath Database, Certified\r\n";
        for (int i = 0; i < 4; ++i)
            vdt += "Vhl,0,0,0,Zank " + QByteArray::number(i) + ",20,4,1,1,4,4,4,4,0,0,Medium Laser;0;\r\n";
        for (int i = 0; i < 4; ++i)
            vdt += "Fighter,0,0,0,Vesk " + QByteArray::number(i) + ",20,4,0,2,8,6,6,3,3,0,2,0,0,0,Medium Laser;1-0;\r\n";
        EXPECT_TRUE(test::writeFile(source, vdt));
        const QByteArray oldBytes = current ? test::readFile(units) : test::v1Database({}, {});
        EXPECT_TRUE(test::writeFile(old, oldBytes));

        NotingPrompt prompts;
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
        FileWriteOps ops;
        // Another program holds the database's lock the first time the
        // work asks for it; the work waits, letting the window's events run
        // (but the user's input), and takes it at its next try.
        const QString target = import ? imported : old;
        ops.lock = [&](int fd, int operation) {
            struct stat held {};
            struct stat named {};
            if (armed && c.moment == Moment::LockWait && operation == (LOCK_EX | LOCK_NB) && ::fstat(fd, &held) == 0
                && ::stat(QFile::encodeName(target).constData(), &named) == 0 && held.st_ino == named.st_ino
                && held.st_dev == named.st_dev) {
                armed = false;
                request();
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
        std::deque<QString> names = import ? std::deque<QString>{source, imported} : std::deque<QString>{old};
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
        const QString openAfter = QFileInfo(gOpenDBFile).fileName();
        EXPECT_TRUE(made) << "the work never came to the moment";
        const auto toldAt = prompts.shown.size();

        // The program's exit, where the request was another, and the exit's
        // "Save?" answered Yes for each editor.
        if (c.request != Request::Exit)
            main->command(QStringLiteral("mnuFileExit"))->trigger();
        for (int i = 0; i < 2000 && main->isVisible(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        EXPECT_FALSE(main->isVisible()) << "the program did not end";
        setIndicators(nullptr);
        widgetIndicators().setClock({});
        widgetIndicators().cancelEveryProgress(false);

        // What the case came to.
        const QByteArray targetBytes = test::readFile(target);
        // The upgrade's new file: a current database where a version-1 one was.
        const bool written = import ? QFile::exists(imported)
                                    : oldBytes.mid(30, 2) == QByteArray::fromHex("0100")
                && targetBytes.mid(30, 2) == QByteArray::fromHex("0200");
        QString told = QStringLiteral("-");
        for (size_t i = 0; i < toldAt; ++i)
            if (prompts.shown[i].title == QLatin1String("Not opened"))
                told = prompts.shown[i].text + QStringLiteral(" (over ") + prompts.owners[static_cast<int>(i)]
                    + QLatin1Char(')');
        QString savedIn;
        for (const char* name : {"Held Tank A", "Held Tank B"}) {
            QStringList in;
            if (test::readFile(units).contains(name))
                in << QStringLiteral("units.krd");
            if (targetBytes.contains(name))
                in << QFileInfo(target).fileName();
            savedIn += QStringLiteral("; '%1' saved in %2").arg(QLatin1String(name), in.isEmpty() ? QStringLiteral("nothing") : in.join(QLatin1Char('+')));
        }
        // Nothing the work was writing beside it: the temporary file, or a
        // backup of the version-1 file that was not upgraded.
        QStringList others = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
        others.removeAll(QStringLiteral("units.krd"));
        others.removeAll(QStringLiteral("old.vdt"));
        others.removeAll(QStringLiteral("old.krd"));
        others.removeAll(QStringLiteral("Imp.KRD"));
        if (!import && written)
            others.removeAll(QStringLiteral("old.krd.v1.bak"));
        for (const QPointer<QWidget>& w : editors)
            delete w.data();
        main.reset();
        gVehicles.clear();
        gFighters.clear();
        gOpenDBFile.clear();
        return QStringLiteral("written %1, opened %2%3; told: %4; other files: %5")
            .arg(written ? QStringLiteral("yes") : QStringLiteral("no"), openAfter, savedIn, told,
                 others.isEmpty() ? QStringLiteral("none") : others.join(QStringLiteral(", ")))
            .toStdString();
    }

    bool gui = (test::ensureGuiApp(), true); // before the program directory
    test::BuiltProgramDir dir;
};

// What each case must come to.
std::string expected(const Case& c, const QString& folder)
{
    const bool import = QLatin1String(c.work) == QLatin1String("import");
    const QString target = import ? QStringLiteral("Imp.KRD") : QStringLiteral("old.krd");
    const QString told = c.told ? (import ? QStringLiteral("The new database '") : QStringLiteral("The upgraded database '"))
            + QDir::toNativeSeparators(QDir(folder).filePath(target))
            + QStringLiteral("' was written whole before you asked to stop; it was not opened. The database open is "
                             "still '")
            + QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("units.krd")))
            + QStringLiteral("'. (over frmMain)")
                                : QStringLiteral("-");
    QString savedIn;
    for (const char* name : {"Held Tank A", "Held Tank B"})
        savedIn += QStringLiteral("; '%1' saved in units.krd").arg(QLatin1String(name));
    return QStringLiteral("written %1, opened units.krd%2; told: %3; other files: none")
        .arg(c.written ? QStringLiteral("yes") : QStringLiteral("no"), savedIn, told)
        .toStdString();
}

TEST_F(StopBeforeOpen, AnExitOrCancelAtAnyMomentWritesNothingUnfinishedOpensNothingAndTheEditorsSaveWhereTheUserWorks)
{
    // Cancel only while the progress window is up: the import's, from its
    // reading to its close. The upgrade has no progress window, and no
    // Cancel.
    const Case cases[] = {
        {"import", Moment::Reading, Request::Exit, false, false, false},
        {"import", Moment::Reading, Request::Cancel, false, false, false},
        {"import", Moment::Vehicles, Request::Exit, false, false, false},
        {"import", Moment::Vehicles, Request::Cancel, false, false, false},
        {"import", Moment::Fighters, Request::Exit, false, false, false},
        {"import", Moment::Fighters, Request::Cancel, false, false, false},
        {"import", Moment::LastUnit, Request::Exit, false, false, false},
        {"import", Moment::LastUnit, Request::Cancel, false, false, false},
        {"import", Moment::ProgressCloses, Request::Exit, false, false, false},
        {"import", Moment::ProgressCloses, Request::Cancel, false, false, false},
        {"import", Moment::LockWait, Request::Exit, false, false, false},
        {"import", Moment::NewFileSynced, Request::Exit, false, false, false},
        {"import", Moment::NewFileInPlace, Request::Exit, true, false, true},
        {"upgrade", Moment::LockWait, Request::Exit, false, false, false},
        {"upgrade", Moment::NewFileSynced, Request::Exit, false, false, false},
        {"upgrade", Moment::NewFileInPlace, Request::Exit, true, false, true},
        {"upgrade", Moment::NoUpgradeMessage, Request::Exit, false, false, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.work) + ", " + (c.request == Request::Exit ? "Exit" : "Cancel") + " "
            + momentName(c.moment);
        SCOPED_TRACE(what);
        const std::string got = run(c);
        // The case's folder, a temporary one, as what it told names it.
        QString folder;
        const auto at = got.find("database '");
        if (at != std::string::npos) {
            const std::string path = got.substr(at + 10);
            folder = QFileInfo(QString::fromStdString(path.substr(0, path.find('\'')))).absolutePath();
        }
        EXPECT_EQ(got, expected(c, folder));
        std::printf("%-62s %s\n", what.c_str(), got.c_str());
    }
}

} // namespace
} // namespace korvath
