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
//   part of the name;
// - lowerdir+, datadir+: one folder each, taken as it stands (a '\' and a
//   ':' are part of the name).
// A FUSE mount's source is what its file server gave: bindfs gives the
// source folder's path (a ':' part of it) where the path holds no space,
// tab, newline or ',', and else only its own name, which names no folder.
#include <QByteArray>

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
// user may enter, that user. sourceUntold: a mount that mirrors a folder of
// this machine (a FUSE mirror such as bindfs) whose source the table does
// not name, so that it may show any folder.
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
};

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
