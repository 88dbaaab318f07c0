// The mount table read as the kernel writes it: lines as this kernel wrote
// them for mounts made with such names (in a mount namespace of a test's
// own), and what each shows. Runs as any user.
#include "core/mounttable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace korvath;

namespace {

std::string shown(const std::vector<QByteArray>& folders)
{
    std::string all;
    for (const QByteArray& f : folders)
        all += (all.empty() ? "" : " | ") + f.toStdString();
    return all;
}

// Each line as the kernel wrote it, and the mount it tells: its root and
// mount point, and the folders of this machine whose files it shows (as the
// overlay and the FUSE server take them), or a mirror that names none.
TEST(MountTable, EachLineIsReadAsTheKernelWroteIt)
{
    const struct Case {
        const char* what;
        QByteArray line;
        QByteArray root;
        QByteArray mountPoint;
        MountKind kind;
        std::vector<QByteArray> sources;
        bool untold = false;
        std::optional<uid_t> onlyUser = std::nullopt;
    } cases[] = {
        {"an upper folder with a ':' as typed: one folder",
         "68 46 0:40 / /tmp/mx/m rw,relatime - overlay overlay "
         "rw,lowerdir=/tmp/mx/l1,upperdir=/tmp/mx/te:/team,workdir=/tmp/mx/w,uuid=on",
         "/", "/tmp/mx/m", MountKind::Overlay, {"/tmp/mx/l1", "/tmp/mx/te:/team"}},
        // An upper folder given by a descriptor is written as its path, so
        // each upper folder written with a '\\' is read both ways.
        {"an upper folder with the ':' written '\\:' (or given so by a descriptor)",
         "71 46 0:42 / /tmp/mx/m2 rw,relatime - overlay overlay "
         "rw,lowerdir=/tmp/mx/l1,upperdir=/tmp/mx/te\\134:/team,workdir=/tmp/mx/w2",
         "/", "/tmp/mx/m2", MountKind::Overlay, {"/tmp/mx/l1", "/tmp/mx/te:/team", "/tmp/mx/te\\:/team"}},
        {"an upper folder written 'lo\\wer' (the folder 'lower', or 'lo\\wer' given by a descriptor)",
         "72 46 0:43 / /m rw - overlay overlay rw,lowerdir=/tmp/mx/l1,upperdir=/tmp/mx/lo\\134wer,"
         "workdir=/tmp/mx/lo\\134\\134wer",
         "/", "/m", MountKind::Overlay, {"/tmp/mx/l1", "/tmp/mx/lower", "/tmp/mx/lo\\wer"}},
        {"an upper folder 'te\\am' given by a descriptor (the typed reading: 'team')",
         "74 46 0:43 / /m rw - overlay overlay rw,lowerdir+=/tmp/mx/l1,upperdir=/tmp/mx/te\\134am,"
         "workdir=/tmp/mx/w",
         "/", "/m", MountKind::Overlay, {"/tmp/mx/l1", "/tmp/mx/team", "/tmp/mx/te\\am"}},
        {"lower folders written 'lo\\wer', 'lo\\\\wer' and 'lo\\:wer'",
         "73 46 0:44 / /m rw - overlay overlay rw,lowerdir=/tmp/mx/lo\\134wer:/tmp/mx/lo\\134\\134wer:"
         "/tmp/mx/lo\\134:wer,upperdir=/tmp/mx/tex,workdir=/tmp/mx/w5",
         "/", "/m", MountKind::Overlay, {"/tmp/mx/lower", "/tmp/mx/lo\\wer", "/tmp/mx/lo:wer", "/tmp/mx/tex"}},
        {"lowerdir+ and datadir+ with ':' and '\\', each one folder as it stands; a data-only folder shows no names",
         "75 46 0:45 / /tmp/mx/m rw,relatime - overlay overlay rw,lowerdir+=/tmp/mx/lo:wer,"
         "lowerdir+=/tmp/mx/lo\\134wer,datadir+=/tmp/mx/d:ata,datadir+=/tmp/mx/d\\134ata,upperdir=/tmp/mx/u5,"
         "workdir=/tmp/mx/w5,uuid=on",
         "/", "/tmp/mx/m", MountKind::Overlay,
         {"/tmp/mx/lo:wer", "/tmp/mx/lo\\wer", "/tmp/mx/u5"}},
        {"a space, a ',' and a tab in the folders, a space in the mount point",
         "69 46 0:40 / /tmp/mx2/m\\040p rw,relatime - overlay overlay rw,lowerdir=/tmp/mx2/sp\\040ace:"
         "/tmp/mx2/co\\134\\054mma,upperdir=/tmp/mx2/ta\\011b,workdir=/tmp/mx2/w1,uuid=on",
         "/", "/tmp/mx2/m p", MountKind::Overlay, {"/tmp/mx2/sp ace", "/tmp/mx2/co,mma", "/tmp/mx2/ta\tb"}},
        {"a newline and a '=' in lowerdir+, a ',' in the upper folder",
         "73 46 0:42 / /tmp/mx2/m2 rw,relatime - overlay overlay rw,lowerdir+=/tmp/mx2/nl\\012x,"
         "lowerdir+=/tmp/mx2/eq=ual,upperdir=/tmp/mx2/co\\134\\054mma,workdir=/tmp/mx2/w2,uuid=on",
         "/", "/tmp/mx2/m2", MountKind::Overlay, {"/tmp/mx2/nl\nx", "/tmp/mx2/eq=ual", "/tmp/mx2/co,mma", "/tmp/mx2/co\\,mma"}},
        {"data-only lower folders after '::' (which show no names), trailing '/' and '//'",
         "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir=/srv/a//:/srv/b/::/srv/data,upperdir=/srv/up/",
         "/", "/merged", MountKind::Overlay, {"/srv/a", "/srv/b", "/srv/up"}},
        {"relative option paths (as the mounter's working folder gives them)",
         "76 46 0:44 / /tmp/mx2/base/m rw,relatime - overlay overlay rw,lowerdir=lo,upperdir=up,workdir=wk,uuid=on",
         "/", "/tmp/mx2/base/m", MountKind::Overlay, {"lo", "up"}},
        {"a container's root overlay of relative layers: outside what its namespace shows",
         "600 500 0:60 / / rw,relatime - overlay overlay rw,lowerdir=l/ABC:l/DEF,upperdir=0a1b/diff,"
         "workdir=0a1b/work,uuid=on",
         "/", "/", MountKind::Overlay, {}},
        {"a bind mount whose root holds a space and a tab",
         "77 46 254:0 /tmp/mx2/sp\\040ace/in\\011side /tmp/mx2/m3 rw,relatime - ext4 /dev/vda rw,discard",
         "/tmp/mx2/sp ace/in\tside", "/tmp/mx2/m3", MountKind::OwnFileSystem, {}},
        {"a mount point with a backslash and a newline",
         "78 46 254:0 / /mnt/a\\134b\\012c rw - ext4 /dev/vda rw", "/", "/mnt/a\\b\nc", MountKind::OwnFileSystem, {}},
        {"bindfs of a folder with a plain name",
         "66 46 0:40 / /tmp/bx/m1 rw,nosuid,nodev,relatime - fuse /tmp/bx/plain "
         "rw,user_id=0,group_id=0,default_permissions,allow_other",
         "/", "/tmp/bx/m1", MountKind::FileServer, {"/tmp/bx/plain"}},
        {"bindfs of a folder with a ':': one folder, or a union of two",
         "68 46 0:42 / /tmp/bx/m3 rw,nosuid,nodev,relatime - fuse /tmp/bx/te:am "
         "rw,user_id=0,group_id=0,default_permissions,allow_other",
         "/", "/tmp/bx/m3", MountKind::FileServer, {"/tmp/bx/te:am", "/tmp/bx/te"}},
        {"bindfs of a folder with a space, tab, newline or ',': no folder named",
         "67 46 0:41 / /tmp/bx/m2 rw,nosuid,nodev,relatime - fuse.bindfs bindfs "
         "rw,user_id=0,group_id=0,default_permissions,allow_other",
         "/", "/tmp/bx/m2", MountKind::FileServer, {}, true},
        {"bindfs that names no folder, mounted by a user for itself",
         "67 46 0:41 / /home/a/mirror rw,nosuid,nodev,relatime - fuse.bindfs bindfs rw,user_id=1000,group_id=1000",
         "/", "/home/a/mirror", MountKind::FileServer, {}, true, 1000},
        {"a desktop's own FUSE mounts show no folder of this machine",
         "90 30 0:50 / /run/user/1000/gvfs rw,nosuid,nodev,relatime - fuse.gvfsd-fuse gvfsd-fuse "
         "rw,user_id=1000,group_id=1000",
         "/", "/run/user/1000/gvfs", MountKind::OwnFileSystem, {}},
        {"the document portal",
         "91 30 0:51 / /run/user/1000/doc rw,nosuid,nodev,relatime - fuse.portal portal rw,user_id=1000,group_id=1000",
         "/", "/run/user/1000/doc", MountKind::OwnFileSystem, {}},
        {"sshfs to this machine with a space in the path",
         "56 22 0:45 / /mnt/box rw - fuse.sshfs a@127.0.0.1:/srv/my\\040team rw,user_id=1000,group_id=1000",
         "/", "/mnt/box", MountKind::FileServer, {"/srv/my team"}, false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::vector<MountEntry>> table = zParseMountTable(c.line + '\n');
        ASSERT_TRUE(table.has_value());
        ASSERT_EQ(table->size(), 1u);
        const MountEntry& e = table->front();
        EXPECT_EQ(e.root, c.root);
        EXPECT_EQ(e.mountPoint, c.mountPoint);
        EXPECT_EQ(int(e.kind), int(c.kind));
        EXPECT_EQ(shown(e.sources), shown(c.sources));
        EXPECT_EQ(e.sourceUntold, c.untold);
        EXPECT_EQ(e.onlyUser, c.onlyUser);
    }
}

// An option's folders as the overlay reads each option, whatever the
// characters of the names: lowerdir a list, upperdir and workdir one folder
// with '\' escapes, lowerdir+ and datadir+ one folder as it stands.
TEST(MountTable, EachOverlayOptionNamesItsFoldersAsTheOverlayReadsIt)
{
    const struct Case {
        QByteArray key;
        QByteArray value;
        std::vector<QByteArray> folders;
    } cases[] = {
        {"lowerdir", "/a:/b\\:c:/d\\\\e::/f", {"/a", "/b:c", "/d\\e", "/f"}},
        {"lowerdir", "/x\\", {"/x"}},
        {"upperdir", "/srv/te:/team", {"/srv/te:/team"}},
        {"upperdir", "/srv/te\\:/team", {"/srv/te:/team"}},
        {"upperdir", "/srv/lo\\\\wer", {"/srv/lo\\wer"}},
        {"workdir", "/srv/w:k", {"/srv/w:k"}},
        {"lowerdir+", "/srv/lo:/wer", {"/srv/lo:/wer"}},
        {"lowerdir+", "/srv/lo\\wer", {"/srv/lo\\wer"}},
        {"datadir+", "/srv/d\\:a:ta", {"/srv/d\\:a:ta"}},
        {"lowerdir", ".:./:/srv/./a/.", {".", ".", "/srv/a"}},
        {"upperdir", "./", {"."}},
        {"lowerdir+", ".", {"."}},
        {"redirect_dir", "/srv/x", {}},
        {"lowerdir", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + "=" + c.value.toStdString());
        EXPECT_EQ(shown(zOverlayOptionFolders(c.key, c.value)), shown(c.folders));
    }
}

// A table the kernel cannot have written is no table; escapes are read
// where three octal digits of a byte follow.
TEST(MountTable, ALineTheKernelDoesNotWriteIsNoTable)
{
    EXPECT_FALSE(zParseMountTable("22 1 254:0\n").has_value());
    EXPECT_FALSE(zParseMountTable("x 1 254:0 / / rw - ext4 /dev/vda rw\n").has_value());
    EXPECT_FALSE(zParseMountTable("22 1 2540 / / rw - ext4 /dev/vda rw\n").has_value());
    EXPECT_EQ(zUnescapeMountField("a\\040b\\011c\\012d\\134e"), QByteArray("a b\tc\nd\\e"));
    EXPECT_EQ(zUnescapeMountField("a\\04"), QByteArray("a\\04"));
    EXPECT_EQ(zUnescapeMountField("a\\400b\\08"), QByteArray("a\\400b\\08"));
}

} // namespace
