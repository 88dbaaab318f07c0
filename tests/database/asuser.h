#pragma once
// A program run as another user, for the tests of what one user's save
// meets in folders and files of another: the work runs in a child process
// of its own (so whatever it changes stays there) and hands its findings
// back as bytes.
#include "test_support.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <optional>
#include <vector>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvath::test {

// The user a child runs as: its id, primary group and further groups.
struct TestUser {
    uid_t uid;
    gid_t primary;
    std::vector<gid_t> groups;
};

// A group and two of its members for the tests that root runs as other
// users (ids no account of the machine has).
inline constexpr gid_t kTestGroup = 64990;
inline constexpr uid_t kTestUserA = 64991;
inline constexpr uid_t kTestUserB = 64992;

// Runs work in a child process and answers what it returned. The child
// runs as user where one is given and this process is root (only root can
// become another user); otherwise as this process's own user. An answer
// starting with '!' says the child did not run or did not end.
inline QByteArray runInChild(const std::optional<TestUser>& user, const std::function<QByteArray()>& work)
{
    int results[2];
    if (::pipe(results) != 0)
        return "!no pipe";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(results[0]);
        ::close(results[1]);
        return "!no child";
    }
    if (child == 0) {
        ::close(results[0]);
        if (user && ::geteuid() == 0
            && (::setgroups(user->groups.size(), user->groups.data()) != 0 || ::setgid(user->primary) != 0
                || ::setuid(user->uid) != 0
                // The child's own /proc files (what it has read) stay its own.
                || ::prctl(PR_SET_DUMPABLE, 1) != 0))
            ::_exit(100);
        const QByteArray out = work();
        qsizetype sent = 0;
        while (sent < out.size()) {
            const ssize_t n = ::write(results[1], out.constData() + sent, static_cast<size_t>(out.size() - sent));
            if (n <= 0)
                ::_exit(101);
            sent += n;
        }
        ::_exit(0);
    }
    ::close(results[1]);
    QByteArray got;
    char b[4096];
    for (ssize_t n; (n = ::read(results[0], b, sizeof b)) > 0;)
        got.append(b, n);
    ::close(results[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "!the child did not end well";
    return got;
}

// The messages a fake prompt showed, as "title: text" each, packed for the
// way back from a child, and unpacked there.
inline QByteArray packMessages(const FakePrompt& prompt, const QStringList& more = {})
{
    QStringList shown;
    for (const auto& m : prompt.shown)
        shown << m.title + QStringLiteral(": ") + m.text;
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << shown << more;
    return out;
}
// Messages one a line, as a test failure shows them.
inline std::string lines(const QStringList& messages) { return messages.join(QLatin1Char('\n')).toStdString(); }

struct ChildFindings {
    QStringList shown; // "title: text" of each message
    QStringList more;  // what else the child reported
};
inline ChildFindings unpackMessages(const QByteArray& bytes)
{
    ChildFindings f;
    QDataStream s(bytes);
    s >> f.shown >> f.more;
    if (bytes.startsWith('!') || s.status() != QDataStream::Ok)
        f.more = QStringList{QStringLiteral("the child reported nothing: ") + QString::fromUtf8(bytes)};
    return f;
}

// What a save told where the folder refused it (Saved: nothing).
enum class FolderSays { Saved, NotFound, CannotSave, CannotReplace };

// The message ("title: text") expected for the database named name in folder.
inline QString folderMessage(FolderSays says, const QString& name, const QString& folder)
{
    const QString where = QLatin1Char('\'') + name + QStringLiteral("' cannot ");
    const QString in = QLatin1Char('\'') + QDir::toNativeSeparators(folder) + QStringLiteral("': the folder ");
    switch (says) {
    case FolderSays::NotFound:
        return QStringLiteral("Folder not found: ") + where + QStringLiteral("be saved in ") + in
            + QStringLiteral("does not exist. Nothing was saved.");
    case FolderSays::CannotSave:
        return QStringLiteral("Not saved: ") + where + QStringLiteral("be saved in ") + in
            + QStringLiteral("does not let you make files in it. Nothing was saved.");
    case FolderSays::CannotReplace:
        return QStringLiteral("Not saved: ") + where + QStringLiteral("be replaced in ") + in
            + QStringLiteral("lets only each file's owner replace it. Nothing was saved.");
    case FolderSays::Saved:
        break;
    }
    return QString();
}

// Every entry below root, as paths relative to it, folders marked "/".
inline QStringList treeBelow(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        out << QDir(root).relativeFilePath(f.filePath()) + (f.isDir() && !f.isSymLink() ? QStringLiteral("/") : QString());
    }
    out.sort();
    return out;
}

} // namespace korvath::test
