#include "mounttable.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace korvath {
namespace {

// The path without empty and "." names and without a trailing '/' (an
// absolute path stays absolute; ".." is left as it stands; a relative path
// of nothing but those names is ".", the working folder it was found from).
QByteArray cleanPath(const QByteArray& path)
{
    QByteArray clean;
    for (const QByteArray& name : path.split('/')) {
        if (name.isEmpty() || name == ".")
            continue;
        if (!clean.isEmpty() || path.startsWith('/'))
            clean += '/';
        clean += name;
    }
    if (clean.isEmpty() && !path.isEmpty())
        return path.startsWith('/') ? QByteArray("/") : QByteArray(".");
    return clean;
}

// An overlay's folder list (lowerdir: folders split by ':', "::" before
// data-only folders), each '\\' taking the next character as it stands;
// without the data-only folders where shownOnly.
std::vector<QByteArray> overlayFolderList(const QByteArray& value, bool shownOnly = false)
{
    std::vector<QByteArray> folders;
    QByteArray folder;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == '\\') {
            if (++i < value.size())
                folder += value.at(i);
        } else if (value.at(i) == ':') {
            if (!folder.isEmpty())
                folders.push_back(cleanPath(folder));
            folder.clear();
            if (shownOnly && i + 1 < value.size() && value.at(i + 1) == ':')
                return folders;
        } else {
            folder += value.at(i);
        }
    }
    if (!folder.isEmpty())
        folders.push_back(cleanPath(folder));
    return folders;
}

// One folder, each '\' taking the next character as it stands (upperdir,
// workdir).
QByteArray overlayOneFolder(const QByteArray& value)
{
    QByteArray folder;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == '\\' && ++i == value.size())
            break;
        folder += value.at(i);
    }
    return cleanPath(folder);
}

// Whether host names this machine: by its loopback address or name, or by
// its own host name.
bool isThisMachine(QByteArray host)
{
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    host = host.toLower();
    if (host == "localhost" || host == "localhost.localdomain" || host == "ip6-localhost" || host == "::1"
        || host.startsWith("127."))
        return true;
    char name[256] = {};
    if (host.isEmpty() || ::gethostname(name, sizeof name - 1) != 0)
        return false;
    const QByteArray own = QByteArray(name).toLower();
    return host == own || host == own.left(own.indexOf('.')) || own == host.left(host.indexOf('.'));
}

// A path and, where it holds a ':', each of its parts: one folder (bindfs
// gives its source so) or several joined by ':' (as a FUSE union gives
// them), as the type does not always tell which (bindfs mounts as "fuse"
// where it gives the path). A relative part names no folder.
std::vector<QByteArray> pathReadings(const QByteArray& path)
{
    std::vector<QByteArray> folders{cleanPath(path)};
    if (path.contains(':'))
        for (const QByteArray& part : path.split(':'))
            if (part.startsWith('/'))
                folders.push_back(cleanPath(part));
    return folders;
}

// Whether the mount type is one of types.
bool isOneOf(const QByteArray& type, std::initializer_list<const char*> types)
{
    return std::any_of(types.begin(), types.end(), [&type](const char* t) { return type == t; });
}

// The FUSE file systems that show the files of the folders of this machine
// they name as their source (mirrors and unions of local folders).
bool mirrorsNamedFolders(const QByteArray& type)
{
    return isOneOf(type, {"fuse", "fuse.bindfs", "fuse.mergerfs", "fuse.unionfs", "fuse.unionfs-fuse", "fuse.mhddfs",
                          "fuse.ciopfs", "fuse.disorderfs", "fuse.rewritefs"});
}

// The FUSE file systems that show the files of folders of this machine
// without naming them in the table (fuse-overlayfs's layers, encfs's and
// gocryptfs's folders of enciphered names).
bool mirrorsUnnamedFolders(const QByteArray& type)
{
    return isOneOf(type, {"fuse.fuse-overlayfs", "fuse.encfs", "fuse.gocryptfs", "fuse.securefs", "fuse.cryfs"});
}

// The FUSE file systems that show no folder of this machine, whatever their
// source says (a desktop's own, a block device's file system).
bool showsNoLocalFolder(const QByteArray& type)
{
    return isOneOf(type, {"fuseblk", "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "fuse.xdg-document-portal"});
}

// Where a source names a path on a host ("host:path", "user@host:path"):
// the host, and the path after the ':'; nothing where it names none.
std::optional<std::pair<QByteArray, QByteArray>> hostAndPath(const QByteArray& source)
{
    qsizetype colon = -1;
    if (source.startsWith('[')) {
        const qsizetype close = source.indexOf(']');
        if (close > 0 && source.size() > close + 1 && source.at(close + 1) == ':')
            colon = close + 1;
    } else {
        colon = source.indexOf(':');
    }
    if (colon <= 0 || source.left(colon).contains('/'))
        return std::nullopt;
    QByteArray host = source.left(colon);
    host = host.mid(host.lastIndexOf('@') + 1);
    return std::make_pair(host, source.mid(colon + 1));
}

// The mount's kind and what it shows, from its type, source and options
// (super: the file system's own, as the table writes them).
void readMountSources(MountEntry* e, const QByteArray& rawSource, const QByteArray& super)
{
    // Each option's ',' is escaped: the options split at every ','.
    const QList<QByteArray> options = super.split(',');
    if (e->type == "overlay") {
        e->kind = MountKind::Overlay;
        // The work folder holds the overlay's own passing files, none it
        // shows; a data-only layer shows no names. The folders given by a
        // relative path were found from the mounter's working folder, which
        // the table does not show; for an overlay that is this namespace's
        // root (a container's), that folder lies outside what the namespace
        // shows.
        const bool root = e->mountPoint == "/";
        const auto add = [e, root](QByteArray folder) {
            if (!folder.isEmpty() && (!root || folder.startsWith('/'))
                && std::find(e->sources.begin(), e->sources.end(), folder) == e->sources.end())
                e->sources.push_back(std::move(folder));
        };
        for (const QByteArray& raw : options) {
            const qsizetype is = raw.indexOf('=');
            if (is <= 0)
                continue;
            const QByteArray key = raw.left(is);
            const QByteArray value = zUnescapeMountField(raw.mid(is + 1));
            if (key == "workdir" || key == "datadir+")
                continue;
            if (key == "lowerdir") {
                for (QByteArray& folder : overlayFolderList(value, true))
                    add(std::move(folder));
                continue;
            }
            for (QByteArray& folder : zOverlayOptionFolders(key, value))
                add(std::move(folder));
            // An upper folder given by a descriptor is written as its path.
            if (key == "upperdir")
                add(cleanPath(value));
        }
        return;
    }
    const bool fuse = e->type == "fuse" || e->type.startsWith("fuse.");
    const QByteArray source = zUnescapeMountField(rawSource);
    const std::optional<std::pair<QByteArray, QByteArray>> remote = hostAndPath(source);
    const bool local = remote && isThisMachine(remote->first);
    if (fuse && !showsNoLocalFolder(e->type)) {
        if (mirrorsUnnamedFolders(e->type)) {
            e->sourceUntold = true;
        } else if (e->type == "fuse.sshfs") {
            // A path from the remote user's home is not shown.
            if (local && remote->second.startsWith('/'))
                e->sources = {cleanPath(remote->second)};
            else
                e->sourceUntold = local;
        } else if (e->type == "fuse.rclone") {
            // A local path, or an rclone remote: of local type (":local:")
            // its path, else one that may be of local type.
            if (source.startsWith('/'))
                e->sources = {cleanPath(source)};
            else if (source.startsWith(":local:") && source.mid(7).startsWith('/'))
                e->sources = {cleanPath(source.mid(7))};
            else
                e->sourceUntold = true;
        } else if (mirrorsNamedFolders(e->type)) {
            if (source.startsWith('/'))
                e->sources = pathReadings(source);
            else if (local && remote->second.startsWith('/'))
                e->sources = pathReadings(remote->second);
            else
                e->sourceUntold = e->type != "fuse";
            e->sameInodes = e->type == "fuse" || e->type == "fuse.bindfs";
        } else {
            // A FUSE file system not known to show no folder of this machine
            // whose source names one: which it shows is not told (unless
            // the path is no folder: an image file, a device).
            e->sourceUntold = source.startsWith('/') || local;
            if (source.startsWith('/'))
                e->untoldFrom = cleanPath(source);
        }
    } else if ((e->type == "nfs" || e->type == "nfs4") && local) {
        // Version 4 may give a path from an export root (fsid=0), which
        // zCheckMountSources tells from the inode numbers.
        if (remote->second.startsWith('/'))
            e->sources = {cleanPath(remote->second)};
        else
            e->sourceUntold = true;
        e->sameInodes = true;
    } else if (e->type == "cifs" || e->type == "smb3") {
        // "//host/share": which folder a share of this machine is, its
        // server's configuration tells, not the table.
        if (source.startsWith("//") || source.startsWith("\\\\")) {
            qsizetype end = 2;
            while (end < source.size() && source.at(end) != '/' && source.at(end) != '\\')
                ++end;
            e->sourceUntold = isThisMachine(source.mid(2, end - 2));
        }
    }
    if (e->sources.empty() && !e->sourceUntold)
        return;
    e->kind = MountKind::FileServer;
    // A FUSE mount without allow_other lets in the user who mounted it alone.
    if (fuse && !options.contains("allow_other"))
        for (const QByteArray& option : options)
            if (option.startsWith("user_id=")) {
                bool ok = false;
                const uint uid = option.mid(8).toUInt(&ok);
                if (ok)
                    e->onlyUser = uid_t(uid);
            }
}

} // namespace

QByteArray zUnescapeMountField(const QByteArray& field)
{
    QByteArray path;
    path.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const char* d = field.constData() + i + 1;
            if (d[0] >= '0' && d[0] <= '3' && d[1] >= '0' && d[1] <= '7' && d[2] >= '0' && d[2] <= '7') {
                path += char(((d[0] - '0') << 6) | ((d[1] - '0') << 3) | (d[2] - '0'));
                i += 3;
                continue;
            }
        }
        path += c;
    }
    return path;
}

std::vector<QByteArray> zOverlayOptionFolders(const QByteArray& key, const QByteArray& value)
{
    if (key == "lowerdir")
        return overlayFolderList(value);
    if (key == "upperdir" || key == "workdir") {
        const QByteArray folder = overlayOneFolder(value);
        return folder.isEmpty() ? std::vector<QByteArray>{} : std::vector<QByteArray>{folder};
    }
    if (key == "lowerdir+" || key == "datadir+") {
        const QByteArray folder = cleanPath(value);
        return folder.isEmpty() ? std::vector<QByteArray>{} : std::vector<QByteArray>{folder};
    }
    return {};
}

std::optional<std::vector<MountEntry>> zParseMountTable(const QByteArray& mountinfo)
{
    std::vector<MountEntry> entries;
    for (const QByteArray& line : mountinfo.split('\n')) {
        if (line.isEmpty())
            continue;
        // id, parent id, major:minor, root, mount point, options, optional
        // fields, "-", type, source, the file system's options.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            return std::nullopt;
        MountEntry e;
        bool ok = false;
        e.id = fields[0].toInt(&ok);
        if (!ok || !fields[2].contains(':'))
            return std::nullopt;
        e.device = fields[2];
        e.root = zUnescapeMountField(fields[3]);
        e.mountPoint = zUnescapeMountField(fields[4]);
        const qsizetype dash = fields.indexOf("-", 6);
        if (dash > 0 && dash + 3 < fields.size()) {
            e.type = fields[dash + 1];
            readMountSources(&e, fields[dash + 2], fields[dash + 3]);
        }
        // A root that is no folder (a namespace's file, "net:[...]") shows
        // no folder of another file system.
        if (e.root.startsWith('/'))
            entries.push_back(std::move(e));
    }
    return entries;
}

void zCheckMountSources(std::vector<MountEntry>* table, const FolderLooker& look)
{
    for (MountEntry& e : *table) {
        if (e.sourceUntold && !e.untoldFrom.isEmpty() && look(e.untoldFrom, false).what == FolderLook::NoFolder) {
            e.sourceUntold = false;
            e.kind = MountKind::OwnFileSystem;
            e.onlyUser.reset();
        }
        if (e.kind != MountKind::FileServer || e.sources.empty())
            continue;
        // The mount's root, where it is the folder its source names.
        std::optional<FolderLook> root;
        std::vector<QByteArray> told;
        bool untold = false;
        for (const QByteArray& source : e.sources) {
            const FolderLook at = look(source, false);
            if (at.what == FolderLook::Absent) {
                untold = true;
                continue;
            }
            if (at.what == FolderLook::NoFolder)
                continue;
            if (at.what == FolderLook::Folder && e.sameInodes && e.root == "/") {
                if (!root)
                    root = look(e.mountPoint, !e.type.startsWith("fuse"));
                if (root->what == FolderLook::Folder && root->ino != at.ino) {
                    untold = true;
                    continue;
                }
            }
            told.push_back(source);
        }
        // Of a source's readings, those not there are no way where another
        // is the folder.
        if (!told.empty()) {
            e.sources = std::move(told);
            continue;
        }
        e.sources.clear();
        e.sourceUntold = untold;
        if (!untold) {
            e.kind = MountKind::OwnFileSystem;
            e.onlyUser.reset();
        }
    }
}

std::optional<QByteArray> zReadOwnMountTable()
{
    QByteArray mountinfo;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buf[65536];
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            mountinfo.append(buf, got);
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    return mountinfo;
}

} // namespace korvath
