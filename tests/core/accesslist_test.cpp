// A file's access list (ACL): a save carries it to the new file, and a new
// file of another owner or group gets the list that keeps each user's
// rights.
#include "core/accesslist.h"
#include "core/fileio.h"
#include "accesslist_bytes.h"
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

// The list a save gives a new file of another owner or group, made without
// files: every entry stays with what it gave, the former owner (but root) is
// named with the owner's rights and the former group with its own (beside a
// named entry it had, where neither gives all the other gives: every entry
// of a group counts); the new owner's named entry goes, and the new group
// gets the rights of its named entry, or else everyone else's, where every
// group entry gives that much (else there is no such list). The owner's
// entry and everyone else's stay, and the mask as far as the former owner's
// entry leaves it. A file without a list is a list of its mode's three
// entries. The file system takes each list made, and gives it back byte for
// byte (where it keeps lists). Runs as any user.
TEST(SaveAccessRules, ANewOwnersListNamesTheFormerOwnerAndGroup)
{
    constexpr uid_t kA = 64942;
    constexpr uid_t kX = 64960;
    constexpr uid_t kSaver = 64944;
    constexpr gid_t kSaversGroup = 64945;
    constexpr gid_t kXsGroup = 64961;
    constexpr gid_t kAsGroup = 64943;
    constexpr gid_t kDesigners = kNamedGroup;
    using Entries = std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>;
    const auto list = [](const Entries& named, uint16_t user, uint16_t group, uint16_t mask, uint16_t other) {
        return aclInOrder(named, user, group, mask, other);
    };
    // The team's list: X and designers may read and write, as may G.
    const QByteArray team = list({{kNamedUserTag, 6, kX}, {kNamedGroupTag, 6, kDesigners}}, 6, 6, 6, 0);
    const QByteArray none("none");
    const struct Case {
        const char* what;
        QByteArray acl; // empty: a file of mode 0640 without one
        uid_t oldOwner;
        uid_t newOwner;
        gid_t newGroup;
        QByteArray made; // none: no list gives everyone what they had
    } cases[] = {
        {"X saves, the file keeps G (a setgid folder)", team, kA, kX, kG,
         list({{kNamedUserTag, 6, kA}, {kNamedGroupTag, 6, kDesigners}}, 6, 6, 6, 0)},
        {"X saves, the file takes X's group", team, kA, kX, kXsGroup,
         list({{kNamedUserTag, 6, kA}, {kNamedGroupTag, 6, kG}, {kNamedGroupTag, 6, kDesigners}}, 6, 0, 6, 0)},
        {"a designer saves, the file takes designers", team, kA, kSaver, kDesigners,
         list({{kNamedUserTag, 6, kA}, {kNamedUserTag, 6, kX}, {kNamedGroupTag, 6, kG}}, 6, 6, 6, 0)},
        {"the owner saves, the file takes the owner's group", team, kA, kA, kAsGroup,
         list({{kNamedUserTag, 6, kX}, {kNamedGroupTag, 6, kG}, {kNamedGroupTag, 6, kDesigners}}, 6, 0, 6, 0)},
        {"a member saves, the file keeps G", team, kA, kSaver, kG,
         list({{kNamedUserTag, 6, kA}, {kNamedUserTag, 6, kX}, {kNamedGroupTag, 6, kDesigners}}, 6, 6, 6, 0)},
        {"everyone else may read: the new group may read, as every group entry gives",
         list({{kNamedUserTag, 6, kX}}, 6, 6, 6, 4), kA, kSaver, kSaversGroup,
         list({{kNamedUserTag, 6, kA}, {kNamedUserTag, 6, kX}, {kNamedGroupTag, 6, kG}}, 6, 4, 6, 4)},
        {"a named group may do less than everyone else: no list", list({{kNamedGroupTag, 0, kDesigners}}, 6, 6, 6, 4),
         kA, kSaver, kSaversGroup, none},
        {"the mask gives the group less than everyone else: no list", list({{kNamedUserTag, 6, kX}}, 6, 6, 4, 6), kA,
         kSaver, kSaversGroup, none},
        {"the mask takes writing from X and the group: A's entry widens it, theirs lose what it took",
         list({{kNamedUserTag, 6, kX}}, 6, 6, 4, 0), kA, kSaver, kG,
         list({{kNamedUserTag, 6, kA}, {kNamedUserTag, 4, kX}}, 6, 4, 6, 0)},
        {"the former owner named already: the owner's rights",
         list({{kNamedUserTag, 4, kA}, {kNamedUserTag, 6, kX}}, 6, 6, 6, 0), kA, kX, kG,
         list({{kNamedUserTag, 6, kA}}, 6, 6, 6, 0)},
        {"the former group named already with other rights: both entries", list({{kNamedGroupTag, 2, kG}}, 6, 4, 6, 0),
         kA, kSaver, kSaversGroup, list({{kNamedUserTag, 6, kA}, {kNamedGroupTag, 2, kG}, {kNamedGroupTag, 4, kG}}, 6,
                                        0, 6, 0)},
        {"the former group named already with more: that entry", list({{kNamedGroupTag, 6, kG}}, 6, 4, 6, 0), kA,
         kSaver, kSaversGroup, list({{kNamedUserTag, 6, kA}, {kNamedGroupTag, 6, kG}}, 6, 0, 6, 0)},
        {"root's file: root gets no entry", team, 0, kX, kG, list({{kNamedGroupTag, 6, kDesigners}}, 6, 6, 6, 0)},
        {"a list that gives no more than the mode",
         aclBytes({{kUserObj, 6, kNoId}, {kGroupObj, 4, kNoId}, {kOtherTag, 0, kNoId}}), kA, kX, kXsGroup,
         list({{kNamedUserTag, 6, kA}, {kNamedGroupTag, 4, kG}}, 6, 0, 6, 0)},
        {"no list, 0640", {}, kA, kX, kXsGroup, list({{kNamedUserTag, 6, kA}, {kNamedGroupTag, 4, kG}}, 6, 0, 6, 0)},
        {"no list, 0640, root's file keeps its group", {}, 0, kX, kG,
         aclBytes({{kUserObj, 6, kNoId}, {kGroupObj, 4, kNoId}, {kOtherTag, 0, kNoId}})},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray probe = QFile::encodeName(QDir(dir.path()).filePath(QStringLiteral("probe")));
    {
        QFile f(QString::fromLocal8Bit(probe));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    bool listsKept = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<AccessAcl> read = c.acl.isEmpty() ? aclOfMode(0640) : accessAclOf(c.acl);
        ASSERT_TRUE(read.has_value());
        const std::optional<AccessAcl> carried = aclForNewOwner(*read, c.oldOwner, kG, c.newOwner, c.newGroup);
        const QByteArray made = carried ? accessAclBytes(*carried) : none;
        EXPECT_EQ(made.toHex().toStdString(), c.made.toHex().toStdString());
        if (!carried || !listsKept)
            continue;
        if (::setxattr(probe.constData(), kAclName, made.constData(), size_t(made.size()), 0) != 0) {
            if (errno == EOPNOTSUPP)
                listsKept = false;
            else
                ADD_FAILURE() << "the file system refuses the list: " << std::strerror(errno);
            continue;
        }
        // A list that gives no more than the mode is kept as the mode.
        if (made.size() > 4 + 3 * 8) {
            EXPECT_EQ(aclOf(probe).toHex().toStdString(), made.toHex().toStdString());
        }
    }
}

// A list read and written again, as is or for a new owner, gives every user
// it names what it gave: the system keeps named entries in the order given,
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
    // What each list gives X, Y and a member of designers alone.
    const auto given = [](const QByteArray& raw) {
        const std::optional<AccessAcl> acl = accessAclOf(raw);
        if (!acl)
            return std::string("(no list)");
        std::string out;
        for (const uid_t u : {kX, kY}) {
            const AclRights r = aclRightsOf(*acl, u, kG, [](gid_t) { return 0; });
            out += std::to_string(r.least) + "/" + std::to_string(r.most) + " ";
        }
        const AclRights d = aclRightsOf(*acl, 64964, kG, [](gid_t g) { return g == kDesigners ? 1 : 0; });
        return out + std::to_string(d.least) + "/" + std::to_string(d.most);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<AccessAcl> read = accessAclOf(c.acl);
        ASSERT_TRUE(read.has_value());
        const QByteArray again = accessAclBytes(*read);
        EXPECT_EQ(given(again), given(c.acl)) << "written again: " << again.toHex().toStdString();
        const std::optional<AccessAcl> forNewOwner = aclForNewOwner(*read, kA, kG, kSaver, kG);
        ASSERT_TRUE(forNewOwner.has_value());
        const QByteArray carried = accessAclBytes(*forNewOwner);
        EXPECT_EQ(given(carried), given(c.acl)) << "for the new owner: " << carried.toHex().toStdString();
        // The former owner keeps the owner's rights through its first entry.
        const std::optional<AccessAcl> made = accessAclOf(carried);
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(aclRightsOf(*made, kA, kG, [](gid_t) { return 0; }).least, mode_t(6));
    }
}

} // namespace
