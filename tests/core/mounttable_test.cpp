// The mount table read as the kernel writes it: lines as this kernel wrote
// them for mounts made with such names (in a mount namespace of a test's
// own), and what each shows. Runs as any user.
#include "core/mounttable.h"

#include <gtest/gtest.h>

#include <map>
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

// What the table cannot tell is untold: each line as this kernel wrote it
// for such a mount, read and its sources checked against a file system of
// the test's own (a folder with its inode, nothing, or something that is no
// folder), and what the mount then shows: the folders named, none, or a
// folder the table does not tell (untold). A FUSE source loses each '\'
// (bindfs of '.../a\b' is shown '.../ab'), so a source that is not there as
// named, or is another folder than the mount's root where the server keeps
// inode numbers, tells nothing; FUSE file systems that show local folders
// without naming them, sshfs to this machine from the remote home, this
// machine's own shares, and an NFSv4 path from an export root are untold;
// a mirror of a folder under /dev is a way, a device's file system none.
TEST(MountTable, WhatTheTableCannotTellIsUntold)
{
    const auto folder = [](ino_t ino) { return FolderLook{FolderLook::Folder, 65024, ino}; };
    const FolderLook device{FolderLook::NoFolder};
    const struct Case {
        const char* what;
        QByteArray line;
        std::map<QByteArray, FolderLook> fs; // the rest is absent
        MountKind kind;
        std::vector<QByteArray> sources;
        bool untold = false;
    } cases[] = {
        {"bindfs of '.../a\\b', shown '.../ab', which is not there",
         "46 28 0:41 / /t/m rw,nosuid,nodev,relatime - fuse /t/ab rw,user_id=0,group_id=0,default_permissions,allow_other",
         {{"/t/a\\b", folder(5)}, {"/t/m", folder(5)}}, MountKind::FileServer, {}, true},
        {"bindfs of '.../a\\b', shown '.../ab', another folder of that name there",
         "46 28 0:41 / /t/m rw,nosuid,nodev,relatime - fuse /t/ab rw,user_id=0,group_id=0,default_permissions,allow_other",
         {{"/t/a\\b", folder(5)}, {"/t/ab", folder(7)}, {"/t/m", folder(5)}}, MountKind::FileServer, {}, true},
        {"bindfs of '.../a\\:b', shown '.../a:b', another folder of that name there",
         "46 28 0:41 / /t/m rw,nosuid,nodev,relatime - fuse /t/a:b rw,user_id=0,group_id=0,default_permissions,allow_other",
         {{"/t/a:b", folder(9)}, {"/t/m", folder(5)}}, MountKind::FileServer, {}, true},
        {"bindfs of '.../te:am': the folder so named, not a union of '.../te' and 'am'",
         "46 28 0:41 / /t/m rw,nosuid,nodev,relatime - fuse /t/te:am rw,user_id=0,group_id=0,default_permissions,allow_other",
         {{"/t/te:am", folder(5)}, {"/t/m", folder(5)}}, MountKind::FileServer, {"/t/te:am"}},
        {"bindfs of a folder under /dev",
         "48 28 0:43 / /t/m3 rw,nosuid,nodev,relatime - fuse /dev/shm/team rw,user_id=0,group_id=0,default_permissions,allow_other",
         {{"/dev/shm/team", folder(2)}, {"/t/m3", folder(2)}}, MountKind::FileServer, {"/dev/shm/team"}},
        {"a FUSE mount of /dev/fuse, a device", "58 22 0:47 / /mnt/dev rw - fuse /dev/fuse rw,user_id=0,allow_other",
         {{"/dev/fuse", device}}, MountKind::OwnFileSystem, {}},
        {"a FUSE file system of a block device", "57 22 0:46 / /mnt/disk rw - fuseblk /dev/sdc1 rw,user_id=0,allow_other",
         {{"/dev/sdc1", device}}, MountKind::OwnFileSystem, {}},
        {"fuse-overlayfs, which names no layer",
         "80 22 0:50 / /t/fo rw,nodev,relatime - fuse.fuse-overlayfs fuse-overlayfs rw,user_id=0,group_id=0,allow_other",
         {}, MountKind::FileServer, {}, true},
        {"encfs, which names no folder", "81 22 0:51 / /t/clear rw - fuse.encfs encfs rw,user_id=0,group_id=0,allow_other",
         {}, MountKind::FileServer, {}, true},
        {"gocryptfs of a local folder: a FUSE file system not known",
         "82 22 0:52 / /t/plain rw - fuse.gocryptfs /t/cipher rw,user_id=0,group_id=0,allow_other",
         {{"/t/cipher", folder(3)}}, MountKind::FileServer, {}, true},
        {"a FUSE file system not known, of an image file",
         "83 22 0:53 / /tmp/.mount_app rw - fuse.squashfuse /home/a/app.AppImage rw,user_id=1000,group_id=1000",
         {{"/home/a/app.AppImage", device}}, MountKind::OwnFileSystem, {}},
        {"an rclone remote that may be of local type",
         "84 22 0:54 / /t/rc rw - fuse.rclone mylocal:/srv/team rw,user_id=0,group_id=0,allow_other", {},
         MountKind::FileServer, {}, true},
        {"an rclone remote of local type given on the line",
         "85 22 0:55 / /t/rc rw - fuse.rclone :local:/srv/team rw,user_id=0,group_id=0,allow_other",
         {{"/srv/team", folder(4)}}, MountKind::FileServer, {"/srv/team"}},
        {"sshfs to this machine from the remote user's home",
         "86 22 0:56 / /t/box rw - fuse.sshfs localhost:team rw,user_id=0,group_id=0,allow_other", {},
         MountKind::FileServer, {}, true},
        {"sshfs to another machine", "87 22 0:57 / /t/far rw - fuse.sshfs a@far.example:/srv rw,user_id=0,group_id=0",
         {}, MountKind::OwnFileSystem, {}},
        {"cifs of this machine's own share", "88 22 0:58 / /t/smb rw - cifs //localhost/team rw,vers=3.1.1", {},
         MountKind::FileServer, {}, true},
        {"smb3 of this machine's own share by its address", "89 22 0:59 / /t/smb rw - smb3 //127.0.0.1/share/sub rw", {},
         MountKind::FileServer, {}, true},
        {"cifs of another machine's share", "90 22 0:60 / /t/smb rw - cifs //fileserver/team rw", {},
         MountKind::OwnFileSystem, {}},
        {"NFSv4 from this machine, its path from an export root (fsid=0)",
         "91 22 0:61 / /t/nfs rw - nfs4 localhost:/team rw,vers=4.2", {{"/t/nfs", folder(12)}}, MountKind::FileServer,
         {}, true},
        {"NFSv4 from this machine, its path from an export root, another folder of that name",
         "91 22 0:61 / /t/nfs rw - nfs4 localhost:/team rw,vers=4.2", {{"/t/nfs", folder(12)}, {"/team", folder(13)}},
         MountKind::FileServer, {}, true},
        {"NFSv4 from this machine of the folder named", "92 22 0:62 / /t/nfs rw - nfs4 127.0.0.1:/srv/team rw,vers=4.2",
         {{"/t/nfs", folder(12)}, {"/srv/team", folder(12)}}, MountKind::FileServer, {"/srv/team"}},
        {"a source that cannot be looked at is taken as named",
         "93 22 0:63 / /t/m rw - fuse.bindfs /srv/shut/team rw,user_id=0,group_id=0,allow_other",
         {{"/srv/shut/team", FolderLook{}}}, MountKind::FileServer, {"/srv/shut/team"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::vector<MountEntry>> table = zParseMountTable(c.line + '\n');
        ASSERT_TRUE(table.has_value());
        ASSERT_EQ(table->size(), 1u);
        zCheckMountSources(&*table, [&c](const QByteArray& path, bool) {
            const auto at = c.fs.find(path);
            return at == c.fs.end() ? FolderLook{FolderLook::Absent} : at->second;
        });
        const MountEntry& e = table->front();
        EXPECT_EQ(int(e.kind), int(c.kind));
        EXPECT_EQ(shown(e.sources), shown(c.sources));
        EXPECT_EQ(e.sourceUntold, c.untold);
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
