#include "mounttable.h"

#include <QList>

#include <cerrno>
#include <fcntl.h>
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
// data-only folders), each '\' taking the next character as it stands.
std::vector<QByteArray> overlayFolderList(const QByteArray& value)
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

// Whether host names this machine by its loopback address or name.
bool isLoopbackHost(QByteArray host)
{
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    return host == "localhost" || host == "localhost.localdomain" || host == "ip6-localhost" || host == "::1"
        || host.startsWith("127.");
}

// The folders of this machine a FUSE or network mount's source names: a
// path, or a path on this machine by its loopback name ("localhost:/srv",
// "user@127.0.0.1:/srv"). A path with a ':' may be one folder (bindfs gives
// its source so) or several joined by ':' (as a FUSE union gives them), and
// the type does not always tell which (bindfs mounts as "fuse" where it
// gives the path): both are taken, as a folder that is not there is no way.
// A device's path names no folder.
std::vector<QByteArray> localSourceFolders(const QByteArray& source)
{
    std::vector<QByteArray> folders;
    const auto add = [&folders](const QByteArray& path) {
        if (path.startsWith('/') && !path.startsWith("/dev/"))
            folders.push_back(cleanPath(path));
    };
    if (source.startsWith('/')) {
        add(source);
        if (source.contains(':'))
            for (const QByteArray& part : source.split(':'))
                add(part);
        return folders;
    }
    const qsizetype colon = source.indexOf(":/");
    if (colon > 0) {
        QByteArray host = source.left(colon);
        host = host.mid(host.lastIndexOf('@') + 1);
        if (isLoopbackHost(host))
            add(source.mid(colon + 1));
    }
    return folders;
}

// The FUSE file systems that show the files of folders of this machine
// (mirrors and unions of local folders). Where such a mount's source names
// no folder (bindfs gives only its own name for a folder whose path holds
// a space, tab, newline or ','), it may show any folder. Other FUSE mounts
// that name none (a desktop's own: gvfsd-fuse, the document portal; lxcfs)
// show no folder of this machine.
bool mirrorsLocalFolders(const QByteArray& type)
{
    static const char* const kMirrors[] = {"fuse.bindfs", "fuse.mergerfs", "fuse.unionfs", "fuse.unionfs-fuse",
                                           "fuse.mhddfs", "fuse.ciopfs", "fuse.disorderfs", "fuse.rewritefs"};
    for (const char* mirror : kMirrors)
        if (type == mirror)
            return true;
    return false;
}

// The mount's kind and what it shows, from its type, source and options
// (super: the file system's own, as the table writes them).
void readMountSources(MountEntry* e, const QByteArray& source, const QByteArray& super)
{
    // Each option's ',' is escaped: the options split at every ','.
    const QList<QByteArray> options = super.split(',');
    if (e->type == "overlay") {
        e->kind = MountKind::Overlay;
        // The work folder holds the overlay's own passing files, none it
        // shows. The folders given by a relative path were found from the
        // mounter's working folder, which the table does not show; for an
        // overlay that is this namespace's root (a container's), that folder
        // lies outside what the namespace shows.
        const bool root = e->mountPoint == "/";
        for (const QByteArray& raw : options) {
            const qsizetype is = raw.indexOf('=');
            if (is <= 0)
                continue;
            const QByteArray key = raw.left(is);
            if (key == "workdir")
                continue;
            for (QByteArray& folder : zOverlayOptionFolders(key, zUnescapeMountField(raw.mid(is + 1))))
                if (!root || folder.startsWith('/'))
                    e->sources.push_back(std::move(folder));
        }
        return;
    }
    const bool fuse = e->type == "fuse" || e->type.startsWith("fuse.");
    if (!fuse && e->type != "nfs" && e->type != "nfs4")
        return;
    e->sources = localSourceFolders(zUnescapeMountField(source));
    e->sourceUntold = e->sources.empty() && mirrorsLocalFolders(e->type);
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
