/*
 * Runs GUI tests on a display of their own: XSession starts Xvfb, then a window manager (openbox,
 * or the program named by standIn()) on that display, and waits until the manager is in charge.
 * runChildHalf makes a session and reruns this same test binary with a gtest filter on it. The
 * child gets DISPLAY and KORVATH_X_SESSION, so onXSession() holds there. The x* helpers drive
 * input through standIn()'s subcommands. Any failed start fills unavailable_, which callers turn
 * into a skipped test.
 */
#include "x_session.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdio>

namespace korvath::test {
namespace {

// This variable is set only in the child's environment by runChild and tested by onXSession().
const char* const kSessionVariable = "KORVATH_X_SESSION";

QString standIn()
{
#ifdef KORVATH_X_STANDIN
    // The path comes from the build. It is empty when the build did not define it.
    return QStringLiteral(KORVATH_X_STANDIN);
#else
    return {};
#endif
}

// openbox's settings for the tests: its theme and the title bar's layout
// named, whatever the machine's own settings say.
QString openboxConfig() { return QStringLiteral(KORVATH_SOURCE_DIR "/tests/support/openbox-rc.xml"); }

// Asks the process to end, waits up to 5 s (stretched for sanitizer builds), then kills it. A null
// pointer does nothing.
void stop(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(static_cast<int>(timeLimitMs(5000)))) {
            process->kill();
            process->waitForFinished();
        }
    }
    process.reset();
}

} // namespace

XSession::XSession(Manager manager)
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString wm = manager == Manager::Openbox ? QStandardPaths::findExecutable(QStringLiteral("openbox"))
                                                   : standIn();
    // standIn() is needed even with openbox, because the wait-wm step runs it. The message names
    // the first missing piece in the order checked.
    if (server.isEmpty() || standIn().isEmpty() || wm.isEmpty()) {
        unavailable_ = server.isEmpty() ? QStringLiteral("no Xvfb (the xvfb package)")
                       : standIn().isEmpty()
                           ? QStringLiteral("no stand-in window manager (built where libxcb-xtest0-dev is installed)")
                           : QStringLiteral("no openbox (the openbox package)");
        return;
    }
    if (manager == Manager::Openbox && !QFileInfo(openboxConfig()).isReadable()) {
        unavailable_ = QStringLiteral("openbox's settings for the tests cannot be read: ") + openboxConfig();
        return;
    }
    // A display of its own: the server names the number it took.
    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::SeparateChannels);
    // With -displayfd 1, Xvfb writes the display number it took, ending with a newline, to
    // standard output. Separate channels keep its error text for the message below.
    server_->start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x1024x24")});
    // Limits for a machine under heavy load (a server's start took over
    // 20 s beside 24 processor burners): they end only a failing start
    // sooner, and a start that fails skips the test.
    QElapsedTimer clock;
    clock.start();
    QByteArray number;
    // Ends on a full line, on the server's exit, or after 60 s (stretched). For example, output
    // "99\n" gives the display ":99".
    while (!number.endsWith('\n') && server_->state() != QProcess::NotRunning
           && clock.elapsed() < timeLimitMs(60000)) {
        server_->waitForReadyRead(100);
        number += server_->readAllStandardOutput();
    }
    if (!number.endsWith('\n')) {
        unavailable_ = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(server_->readAllStandardError());
        stop(server_);
        return;
    }
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    manager_ = std::make_unique<QProcess>();
    manager_->setProcessEnvironment(env);
    manager_->setProcessChannelMode(QProcess::MergedChannels);
    // StandInActivatingNewWindows differs from the plain "wm" run only in the extra "activate-new"
    // argument.
    if (manager == Manager::Openbox)
        manager_->start(wm, {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), openboxConfig()});
    else if (manager == Manager::StandInActivatingNewWindows)
        manager_->start(wm, {QStringLiteral("wm"), QStringLiteral("activate-new")});
    else
        manager_->start(wm, {QStringLiteral("wm")});
    // The window manager is in charge once it owns the screen's selection.
    QProcess wait;
    wait.setProcessEnvironment(env);
    wait.setProcessChannelMode(QProcess::MergedChannels);
    wait.start(standIn(), {QStringLiteral("wait-wm"), QString::number(timeLimitMs(60000))});
    // The helper gets 60 s to see the manager take over and this process waits 70 s, so the
    // helper's own limit ends first and reports a non-zero exit.
    const bool ready = wait.waitForFinished(static_cast<int>(timeLimitMs(70000))) && wait.exitCode() == 0;
    // The manager may have exited even when the wait succeeded. On any failure, both processes are
    // stopped, the manager first.
    if (!ready || manager_->state() == QProcess::NotRunning) {
        unavailable_ = QStringLiteral("the window manager did not start: ") + QString::fromLocal8Bit(manager_->readAll());
        stop(manager_);
        stop(server_);
    }
}

XSession::~XSession()
{
    // The manager is stopped before the server whose display it uses.
    stop(manager_);
    stop(server_);
}

bool XSession::Child::passed() const
{
    // gtest prints "1 test" only when exactly one test passed. A filter that matched none, or
    // several, fails here even with exit code 0.
    return ended && exitCode == 0 && output.contains(QStringLiteral("[  PASSED  ] 1 test"));
}

XSession::Child XSession::runChild(const QString& filter, qint64 limitMs) const
{
    Child child;
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    // Forces Qt's X11 platform so the child draws on this display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kSessionVariable), display_);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    // If the child never started, the Child is returned as constructed.
    if (!run.waitForStarted())
        return child;
    // A run over its limit is killed. A crash or kill is reported as exit code -1.
    child.ended = run.waitForFinished(static_cast<int>(timeLimitMs(limitMs)));
    if (!child.ended) {
        run.kill();
        run.waitForFinished();
    }
    child.exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    child.output = QString::fromLocal8Bit(run.readAll());
    return child;
}

void runChildHalf(XSession::Manager manager, const QString& filter, qint64 limitMs)
{
    XSession session(manager);
    if (!session.unavailable().isEmpty())
        GTEST_SKIP() << session.unavailable().toStdString();
    const XSession::Child run = session.runChild(filter, limitMs);
    // Lines starting with "measured:" from the child are passed on to this process's output.
    for (const QString& line : run.output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("measured:")))
            std::printf("%s\n", qPrintable(line));
    EXPECT_TRUE(run.ended) << "the child did not end";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

bool onXSession() { return qEnvironmentVariableIsSet(kSessionVariable) && !standIn().isEmpty(); }

bool xClick(QPoint global)
{
    return QProcess::execute(standIn(), {QStringLiteral("click"), QString::number(global.x()),
                                         QString::number(global.y())})
           == 0;
}

bool xWindowManagerSettled(int limitMs)
{
    return QProcess::execute(standIn(), {QStringLiteral("settle"), QString::number(limitMs)}) == 0;
}

std::unique_ptr<QProcess> xType(int gapMs, const QString& keys)
{
    auto typist = std::make_unique<QProcess>();
    typist->setProcessChannelMode(QProcess::ForwardedChannels);
    // The process is returned while still running, so the caller decides when to wait for it.
    typist->start(standIn(), {QStringLiteral("type"), QString::number(gapMs), keys, QString::number(timeLimitMs(5000))});
    return typist;
}

// Each plain character counts 1 and an upper-case one 2. Each {name} counts 1, "Alt+" names 2 and
// "wait " names 0. For example, "aB{Return}{wait 200}{Alt+f}" gives 1+2+1+0+2 = 6.
int xKeyPresses(const QString& keys)
{
    int presses = 0;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] == QLatin1Char('{')) {
            const qsizetype end = keys.indexOf(QLatin1Char('}'), i);
            const QString name = keys.mid(i + 1, end - i - 1);
            i = end;
            if (name.startsWith(QLatin1String("wait ")))
                continue;
            presses += name.startsWith(QLatin1String("Alt+")) ? 2 : 1;
            continue;
        }
        presses += keys[i].isUpper() ? 2 : 1;
    }
    return presses;
}

} // namespace korvath::test
