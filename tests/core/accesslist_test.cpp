// A file's access list (ACL): a save carries it to the new file, read and
// written again it gives what it gave.
#include "core/accesslist.h"
#include "core/fileio.h"
#include "core/saveaccess.h"
#include "accesslist_bytes.h"
#include "kernel_access.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace korvath;
using namespace korvath::test;

namespace {

// The file's group and the group the lists name (designers): numbers only,
// nothing here acts as a member of either.
constexpr gid_t kG = 64940;
constexpr gid_t kNamedGroup = 64963;

// In a folder whose default access list lets another user in, a save keeps
// the file's own list, of any mode: a file without one still has none after
// the save, and one with its own keeps its own, not the folder's; the mode
// is as it was. Runs as any user.
TEST(SaveAccessList, AFoldersDefaultListDoesNotReplaceTheFilesOwn)
{
    ensureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray folderDefault = aclBytes({{kUserObj, 7, kNoId}, {kNamedUserTag, 7, 64960}, {kGroupObj, 5, kNoId},
                                               {kMaskTag, 7, kNoId}, {kOtherTag, 5, kNoId}});
    if (::setxattr(folder.constData(), "system.posix_acl_default", folderDefault.constData(),
                   size_t(folderDefault.size()), 0)
        != 0) {
        if (errno == EOPNOTSUPP)
            GTEST_SKIP() << "the file system of " << dir.path().toStdString() << " keeps no access lists";
        FAIL() << "setxattr: " << std::strerror(errno);
    }
    const struct {
        const char* what;
        QByteArray own;
    } lists[] = {
        {"a file without an access list", {}},
        {"a file with its own", aclBytes({{kUserObj, 6, kNoId}, {kNamedUserTag, 4, 64962}, {kGroupObj, 4, kNoId},
                                          {kMaskTag, 4, kNoId}, {kOtherTag, 0, kNoId}})},
    };
    int index = 0;
    for (const auto& list : lists)
        for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
            SCOPED_TRACE(std::string(list.what) + ", mode " + octal(mode).toStdString());
            const QString path = QDir(dir.path()).filePath(QStringLiteral("units-%1.krd").arg(++index));
            const QByteArray native = QFile::encodeName(path);
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("before") == 6);
            }
            // The list the file took from the folder goes; the file gets its
            // mode, and then its own list where it has one.
            ASSERT_TRUE(::removexattr(native.constData(), kAclName) == 0 || errno == ENODATA);
            ASSERT_EQ(::chmod(native.constData(), mode), 0);
            if (!list.own.isEmpty()) {
                ASSERT_EQ(::setxattr(native.constData(), kAclName, list.own.constData(), size_t(list.own.size()), 0),
                          0);
            }
            const QByteArray had = aclOf(native);
            EXPECT_EQ(had.isEmpty(), list.own.isEmpty());
            struct stat was {};
            ASSERT_EQ(::stat(native.constData(), &was), 0);
            ErrorInfo e;
            ASSERT_TRUE(zWriteFileAtomically(path, "after", &e)) << e.description.toStdString();
            struct stat now {};
            ASSERT_EQ(::stat(native.constData(), &now), 0);
            EXPECT_NE(now.st_ino, was.st_ino);
            EXPECT_EQ(now.st_mode, was.st_mode);
            EXPECT_EQ(aclOf(native).toHex().toStdString(), had.toHex().toStdString());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("after"));
        }
}

// A list read and written again, as is or for a new owner, gives every user
// it names what it gave (and the former owner what it had): the system keeps named entries in the order given,
// also one user or group named twice (where the first entry of a user
// decides, and every entry of a group counts) and numbers out of order.
// Told from the lists alone, as the system decides. Runs as any user.
TEST(SaveAccessRules, AListWrittenAgainGivesEveryNamedUserWhatItGave)
{
    constexpr uid_t kA = 64942;     // the former owner
    constexpr uid_t kSaver = 64944; // the new owner
    constexpr uid_t kX = 64960;
    constexpr uid_t kY = 64966;
    constexpr gid_t kDesigners = kNamedGroup;
    using Entries = std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>;
    const auto list = [](const Entries& named) { return aclInOrder(named, 6, 4, 6, 0); };
    const struct {
        const char* what;
        QByteArray acl;
    } cases[] = {
        {"X named twice, the first with read and write", list({{kNamedUserTag, 6, kX}, {kNamedUserTag, 0, kX}})},
        {"X named twice, the first with nothing", list({{kNamedUserTag, 0, kX}, {kNamedUserTag, 6, kX}})},
        {"X named three times, Y between", list({{kNamedUserTag, 2, kX}, {kNamedUserTag, 4, kY},
                                                 {kNamedUserTag, 6, kX}, {kNamedUserTag, 0, kX}})},
        {"Y before X", list({{kNamedUserTag, 4, kY}, {kNamedUserTag, 6, kX}})},
        {"designers named twice", list({{kNamedGroupTag, 0, kDesigners}, {kNamedGroupTag, 6, kDesigners}})},
        {"groups out of order", list({{kNamedGroupTag, 6, kDesigners}, {kNamedGroupTag, 2, kG + 1}})},
        {"the former owner named twice", list({{kNamedUserTag, 0, kA}, {kNamedUserTag, 6, kA}})},
    };
    // What each list gives X, Y, a member of designers alone and A alone, as
    // the kernel judges it.
    const auto given = [](uint32_t owner, const QByteArray& raw) {
        const ModelFile f = modelFile(owner, kG, 0, raw);
        std::string out;
        for (const ModelUser& u : {ModelUser{kX, {}}, ModelUser{kY, {}}, ModelUser{64964, {kDesigners}},
                                   ModelUser{kA, {}}})
            out += std::to_string(modelRequests(f, u)) + " ";
        return out;
    };
    // A member's save: the saver in G, A in no group.
    const UserFacts facts{[](uid_t, gid_t) { return 0; }, [](uid_t) { return 1; },
                          [](gid_t gid) { return gid == kG ? 1 : 0; }, [](gid_t) { return 1; }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<AccessAcl> read = accessAclOf(c.acl);
        ASSERT_TRUE(read.has_value());
        const QByteArray again = accessAclBytes(*read);
        EXPECT_EQ(given(kA, again), given(kA, c.acl)) << "written again: " << again.toHex().toStdString();
        const SaveAccessDecision d = whoWouldLoseAccess({kA, kG, S_IFREG | 0640}, {kSaver, kG, S_IFREG | 0640}, read,
                                                        facts);
        ASSERT_FALSE(d.refused());
        ASSERT_TRUE(d.newList.has_value());
        const QByteArray carried = accessAclBytes(*d.newList);
        // Everyone keeps what they had; A, the former owner, the owner's.
        EXPECT_EQ(given(kSaver, carried), given(kA, c.acl)) << "for the new owner: " << carried.toHex().toStdString();
    }
}

} // namespace
