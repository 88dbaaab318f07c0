#pragma once
// The mount table (/proc/self/mountinfo) read as the kernel writes it: which
// mount shows which folder of which file system where, and, for the mounts
// that show the files of other folders of this machine (an overlay's layers,
// a FUSE mirror's or a local NFS mount's source), those folders.
//
// The kernel writes a mount's root, its mount point and its source with a
// space, tab, newline and backslash as '\' and three octal digits. The super
// options are the file system's own: an overlay writes each of its folder
// options as the mounter gave it, with ',', a space, tab, newline and
// backslash as octal escapes; what the option then means is the overlay's
// own reading of it:
// - lowerdir: folders split at ':', "::" before the data-only ones, each '\'
//   taking the next character as it stands ("\:" a ':' in a name);
// - upperdir, workdir: one folder, each '\' taking the next character, a ':'
//   part of the name; but a folder given by a descriptor (not typed) is
//   written as its real path, '\' and all, and the table does not tell which
//   it was: both readings count;
// - lowerdir+, datadir+: one folder each, taken as it stands (a '\' and a
//   ':' are part of the name).
// A data-only layer (datadir+, lowerdir after "::") shows none of its names
// at the overlay's mount point: its files are reached only through the
// names of the other layers, so it shows no folder again.
// A FUSE mount's source is what its file server gave, after FUSE's own
// option reading, which drops each '\' (".../a\b" is shown ".../ab"):
// bindfs gives the source folder's path (a ':' part of it) where the path
// holds no space, tab, newline or ',', and else only its own name, which
// names no folder. So a source the table names is the folder only where it
// is there as named and, where the file server gives its folders their
// inode numbers (bindfs, NFS), where it is the folder the mount shows
// (zCheckMountSources).
#include <QByteArray>

#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace korvath {

// What a mount shows of other folders: nothing beyond its own file system;
// an overlay's upper and lower folders; a FUSE or network mount's source
// folder, whose file server decides who may pass the folders it shows.
enum class MountKind { OwnFileSystem, Overlay, FileServer };

// A line of the mount table: its id, its file system's device, the folder
// of the file system it shows (root) and where it shows it; for an overlay,
// a FUSE or a network mount, its type, the folders of this machine whose
// files it shows (absolute, or relative as the table gives them: the
// mounter's working folder is not shown) and, for a FUSE mount only one
// user may enter, that user. sourceUntold: a mount that may show a folder of
// this machine where the table does not tell which, so that it may show any
// folder: a mirror whose source the table does not name (bindfs of a name
// with a space, fuse-overlayfs, encfs, a FUSE file system not known to show
// no folder whose source is a path of this machine, an rclone remote that
// may be of local type), sshfs to this machine with a path from the remote
// user's home, a cifs or smb3 mount of this machine's own share; and (see
// zCheckMountSources) one whose source is not there as named, or is not the
// folder the mount shows. untoldFrom: for a FUSE file system of a type not
// known, untold as its source is a path, that path (the mount shows no
// folder where the path is none: an image file, a device). sameInodes: a file server that gives
// the folders it shows their own inode numbers (bindfs, NFS).
struct MountEntry {
    int id = 0;
    QByteArray device;
    QByteArray root;
    QByteArray mountPoint;
    MountKind kind = MountKind::OwnFileSystem;
    QByteArray type;
    std::vector<QByteArray> sources;
    std::optional<uid_t> onlyUser;
    bool sourceUntold = false;
    QByteArray untoldFrom;
    bool sameInodes = false;
};

// A folder looked at by its path: a folder (its device and inode), nothing
// by that name, something there that is no folder (a device), or not known
// (it could not be looked at). cached: the root of a network mount, to be
// told from what the kernel holds of it, without asking its server (which
// may not answer).
struct FolderLook {
    enum What { Folder, Absent, NoFolder, Unknown };
    What what = Unknown;
    dev_t dev = 0;
    ino_t ino = 0;
};
using FolderLooker = std::function<FolderLook(const QByteArray& path, bool cached)>;

// The sources of the file servers' mounts (FUSE, NFS) in the table checked
// against the folders there (look): a source that is no folder (a device)
// is none, and so is an untold mount's untoldFrom; one that is not there as
// named, or (where the server gives its folders their inode numbers) is
// another folder than the mount's root, is not the folder the mount shows.
// A mount left with none of its sources but for one of those reasons is
// untold (sourceUntold); one whose sources were all no folders shows no
// folder. A source that cannot be looked at is taken as named. (The mount's
// root is looked at only where its source is a folder, and only for a
// file server of this machine: a FUSE server is asked, as the kernel holds
// no inode number of its root before it answers; a network mount's root is
// told from what the kernel holds.)
void zCheckMountSources(std::vector<MountEntry>* table, const FolderLooker& look);

// A field of the table (root, mount point, source, or one option of the
// super options) as it was before the kernel escaped it: each '\' and three
// octal digits the byte they give.
QByteArray zUnescapeMountField(const QByteArray& field);

// The folders an overlay's option names (key: lowerdir, upperdir, workdir,
// lowerdir+ or datadir+; value: as the mounter gave it, unescaped with
// zUnescapeMountField), read as the overlay reads them (see above), each
// without empty and "." names and a trailing '/'; nothing for any other
// key.
std::vector<QByteArray> zOverlayOptionFolders(const QByteArray& key, const QByteArray& value);

// The lines of the mount table (mountinfo), but those whose root is no
// folder (a namespace's file); nothing where a line is not one the kernel
// writes.
std::optional<std::vector<MountEntry>> zParseMountTable(const QByteArray& mountinfo);

// The text of /proc/self/mountinfo, or nothing where it cannot be read.
std::optional<QByteArray> zReadOwnMountTable();

} // namespace korvath
