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
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <optional>
#include <vector>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvath::test {

inline constexpr gid_t kTestGroup = 64990;
inline constexpr uid_t kTestUserA = 64991;
inline constexpr uid_t kTestUserB = 64992;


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
// The scratch folder of a table of folder cases run as the saver: a folder
// every user may pass through, with a folder of its own for each case that
// the saver owns.
class FolderCases {
public:
    explicit FolderCases(const QString& name)
        : base_(QDir(QDir::tempPath()).filePath(name + QStringLiteral("-XXXXXX")))
    {
        valid_ = base_.isValid() && ::chmod(QFile::encodeName(base_.path()).constData(), 0711) == 0;
    }
    bool valid() const { return valid_; }
    QString base() const { return base_.path(); }

    // The user whose program saves: as root, one without root's rights
    // (a member of kTestGroup); else this process's own user.
    static bool root() { return ::geteuid() == 0; }
    static std::optional<TestUser> saver()
    {
        return root() ? std::optional<TestUser>(TestUser{kTestUserB, kTestUserB, {kTestGroup}}) : std::nullopt;
    }
    static uid_t saverUid() { return root() ? kTestUserB : ::geteuid(); }

    // Gives path to owner (-1: the saver) and group (-1: as it is), with
    // mode. False where that could not be done.
    static bool place(const QString& path, uid_t owner, gid_t group, mode_t mode)
    {
        const QByteArray native = QFile::encodeName(path);
        return ::chown(native.constData(), owner == uid_t(-1) ? saverUid() : owner, group) == 0
            && ::chmod(native.constData(), mode) == 0;
    }

    // The next case's own folder, made and given to the saver (empty when
    // that failed).
    QString nextCase()
    {
        const QString own = QDir(base_.path()).filePath(QStringLiteral("case-%1").arg(++cases_));
        return QDir().mkpath(own) && place(own, uid_t(-1), gid_t(-1), 0755) ? own : QString();
    }
    int cases() const { return cases_; }

    // Runs body(c, own) for each case c of cases that needs two users
    // exactly when twoUsers, in its own folder own, traced by c.what; the
    // folders below own are made writable again afterwards, so that the
    // scratch folder can be removed.
    template <class Case, size_t N, class Body>
    void forEach(const Case (&cases)[N], bool twoUsers, Body body)
    {
        for (const Case& c : cases) {
            if (c.needsTwoUsers != twoUsers)
                continue;
            SCOPED_TRACE(c.what);
            const QString own = nextCase();
            ASSERT_FALSE(own.isEmpty());
            body(c, own);
            QDirIterator it(own, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                EXPECT_EQ(::chmod(QFile::encodeName(it.next()).constData(), 0755), 0);
        }
        EXPECT_GT(cases_, 0);
    }

private:
    QTemporaryDir base_;
    bool valid_ = false;
    int cases_ = 0;
};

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
// Denied: the file itself may not be written ("... the file is read-only
// for you. ..."), which the test spells out.
enum class FolderSays { Saved, NotFound, CannotSave, CannotReplace, Denied };

// The message ("title: text") expected for the database named name in folder,
// from a command that would have notDone ("saved", "imported", "upgraded").
inline QString folderMessage(FolderSays says, const QString& name, const QString& folder,
                             const QString& notDone = QStringLiteral("saved"))
{
    const QString where = QLatin1Char('\'') + name + QStringLiteral("' cannot ");
    const QString in = QLatin1Char('\'') + QDir::toNativeSeparators(folder) + QStringLiteral("': the folder ");
    const QString nothing = QStringLiteral(" Nothing was ") + notDone + QLatin1Char('.');
    switch (says) {
    case FolderSays::NotFound:
        return QStringLiteral("Folder not found: ") + where + QStringLiteral("be saved in ") + in
            + QStringLiteral("does not exist.") + nothing;
    case FolderSays::CannotSave:
        return QStringLiteral("Not saved: ") + where + QStringLiteral("be saved in ") + in
            + QStringLiteral("does not let you make files in it.") + nothing;
    case FolderSays::CannotReplace:
        return QStringLiteral("Not saved: ") + where + QStringLiteral("be replaced in ") + in
            + QStringLiteral("lets only each file's owner replace it.") + nothing;
    case FolderSays::Saved:
    case FolderSays::Denied:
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
