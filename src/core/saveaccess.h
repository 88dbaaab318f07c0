#pragma once
// Who would lose access to a file that a save replaces. A save keeps the
// replaced file's owner and group where the saver may give them to the new
// file: root keeps both; a member's save keeps the group, so that it does not
// take a group's database away from the group (in a folder without the setgid
// bit a new file gets its maker's own group). Where the new file's owner or
// group differs all the same, users move between the classes the file's
// rights are given to (the owner, a member of its group, everyone else, and
// the entries of its access list), and the save goes on only where nobody
// who could open and save the file before loses that; else it is refused,
// saying whose access it would take.
//
// The decision (whoWouldLoseAccess) is made from values alone: the two
// files' owner, group and mode, the replaced file's access list read, the
// folders on every way to the file as the save found them (FileWays), and
// the answers of the user and group databases (UserFacts). It opens no file,
// so that its rules are tested without files or other users. The steps a
// save takes on the files for it (the owner and group given to the new file,
// the ways looked at) are at the end.
#include "accesslist.h"
#include "mounttable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

struct group;
struct passwd;
struct stat;

namespace korvath {

// Whether the group database counts the user uid a member of the group gid
// (its primary group or one that lists it): 1 or 0, or -1 where the lookup
// fails. A save that gives the file another owner asks it about the former
// owner. Tests put in a database of their own; an empty function asks the
// system's.
using GroupMembership = std::function<int(uid_t uid, gid_t gid)>;
void setGroupMembership(GroupMembership memberOf);

// Whether the user database has an account for the user uid: 1, 0 where it
// answers that there is no such user, or -1 where it cannot be read. A save
// that gives the file another owner asks it about the former owner, as a
// user id without an account has no access to lose. Tests put in a database
// of their own; an empty function asks the system's.
using UserAccount = std::function<int(uid_t uid)>;
void setUserAccounts(UserAccount hasAccount);

// Whether the group database has an entry for the group gid: 1, 0 where it
// answers that there is none (a deleted group, which nobody is a member
// of), or -1 where it cannot be read. A save that gives the file another
// group asks it about the file's group. Tests put in a database of their
// own; an empty function asks the system's, but where a test put in a
// membership database (setGroupMembership) and no entries, every group has
// one.
using GroupEntry = std::function<int(gid_t gid)>;
void setGroupEntries(GroupEntry hasEntry);

// The C library's calls through which the system's databases are asked
// (each empty member: the library's own). Tests put in their own, to count
// the calls a save makes or to make them fail as an unreachable database
// does.
struct NameServiceCalls {
    std::function<int(uid_t uid, struct passwd* pw, char* buf, size_t size, struct passwd** found)> getpwuid_r;
    std::function<int(const char* user, gid_t group, gid_t* groups, int* count)> getgrouplist;
    std::function<int(gid_t gid, struct group* gr, char* buf, size_t size, struct group** found)> getgrgid_r;
};
void setNameServiceCalls(NameServiceCalls calls);

// What the rules ask about users, each answering 1, 0, or -1 where it
// cannot be told: whether the user uid is a member of the group gid (the
// group database), whether the user uid has an account (the user database),
// whether the saving process is a member of the group gid, and whether the
// group database has an entry for the group gid. Each is asked only where
// its answer matters.
struct UserFacts {
    std::function<int(uid_t uid, gid_t gid)> memberOf;
    std::function<int(uid_t uid)> hasAccount;
    std::function<int(gid_t gid)> saverIsMemberOf;
    std::function<int(gid_t gid)> groupHasEntry;
};

// The system's answers for one save: the databases (or those a test put in
// with setGroupMembership, setUserAccounts and setGroupEntries, as they are
// when asked) and this process's own groups. Each question goes to a
// database once, however often the rules ask it: the user's entry
// (getpwuid_r) and groups (getgrouplist, which reads every group of a
// database) once for each user, a group's entry (getgrgid_r) once for each
// group. As getgrouplist answers a database it cannot reach as one that
// lists the user in no group, a membership it does not show is "not a
// member" only where the group's own entry can be read and does not list
// the user; else it cannot be told.
UserFacts systemUserFacts();

// A file's or folder's owner, group and mode (its type bits may be there),
// as its status gives them.
struct AccessStatus {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};
AccessStatus accessStatusOf(const struct stat& st);

// A folder on a way to the file a save replaces, as the save found it:
// its status and access list (raw; empty where it has none), or known false
// where either could not be read or it is not the folder the way should
// lead to; absent where no folder is there at all (nothing by that name, or
// no folder), so that no way leads through it.
struct PathFolder {
    bool known = false;
    AccessStatus status;
    QByteArray acl;
    bool absent = false;
};

// One way to the folder that holds the file: the folders a walk of place
// from the root passes, the root first and that folder last. Where the way
// reaches the folder's files through a mount of another file system that
// shows them (see zPlacesMountedAgain), that mount's type and mount point;
// else both are empty. untold: a way the mount table does not tell (see
// PlaceMountedAgain).
struct WayToFolder {
    QByteArray place;
    std::vector<PathFolder> folders;
    QByteArray mountType{};
    QByteArray mountPoint{};
    bool untold = false;
};

// The ways to the folder that holds the file, as the save found them. The
// first is the folder's own path (its real path, links resolved); each
// other is a place where the mount table shows the folder, or its files,
// again (see zPlacesMountedAgain). mountsKnown: whether the mount table was
// read; where it was not, another way cannot be ruled out (tooManyWays:
// the table was read, but the walk over it reached its limit). No ways: none
// were looked at. (A mount namespace of its own may show the folder
// elsewhere; only this process's table is read.)
struct FileWays {
    std::vector<WayToFolder> ways;
    bool mountsKnown = false;
    bool tooManyWays = false;
};

// The ways to the folder that holds the file, looked at only as far as the
// rules ask for them: the folder's own path first, and the places the mount
// table shows it again only where the former owner cannot pass every folder
// of that path, one after the other until one it may pass. way(i): the way
// i, as in FileWays::ways (looked at when first asked for), or nothing past
// the last; mountsKnown: FileWays::mountsKnown, asked only after way(i)
// answered nothing for an i past the first; tooManyWays:
// FileWays::tooManyWays, asked where mountsKnown answered false.
class FileWaysLookup {
public:
    virtual ~FileWaysLookup() = default;
    virtual const WayToFolder* way(size_t i) = 0;
    virtual bool mountsKnown() = 0;
    virtual bool tooManyWays() { return false; }
};

// Whether the user uid may search a folder (reach the files in it by their
// names), judged from the folder's owner, group, mode and access list
// (folderAcl: raw, as the file system keeps it; empty where it has none) by
// the list's rules, and from the user's groups (memberOf: 1, 0, or -1 where
// that cannot be told; asked only where the answer matters): 1, 0, or -1
// where it cannot be told (a membership that matters unknown, a list that
// cannot be read). Root may, and so may the folder's owner, who can give
// itself the right at any time. A save asks it about the former owner of
// the file replaced and each folder on the ways to it.
int zUserMaySearchFolder(uid_t uid, uid_t folderOwner, gid_t folderGroup, mode_t folderMode,
                         const QByteArray& folderAcl, const std::function<int(gid_t gid)>& memberOf);

// A place where the mount table shows a folder, or its files, again (see
// zPlacesMountedAgain): the place; the mount of another file system through
// which it shows the folder's files (its type and mount point), empty where
// the place is a mount of the folder's own file system; and where the walk
// to it enters a FUSE or network mount, whose file server decides who may
// pass the folders in it, that mount's mount point (the folders at and
// below it cannot be judged from their modes) and, where only one user may
// enter that mount at all (a FUSE mount without allow_other), that user. A
// place that is no absolute path (an overlay's folder given by a relative
// path) cannot be looked at. untold: a place that may show the folder's
// files where the table does not tell which folder it shows: a relative
// place; the mount point of a mirror whose source the table does not name;
// and, for a folder in such a mirror, a place that is no path (its source).
struct PlaceMountedAgain {
    QByteArray place;
    QByteArray mountType;
    QByteArray mountPoint;
    QByteArray serverDecidesFrom;
    std::optional<uid_t> onlyUser;
    bool untold = false;
};

// How a walk over the mount table went: the places it walked (each folder
// of a file system it reached, and each place that shows one), and whether
// it stopped at its limit (so that the table, though read, tells nothing).
struct MountWalk {
    size_t walked = 0;
    bool limitReached = false;
};

// Where the mount table (mountinfo: the text of /proc/self/mountinfo) shows
// the folder at path (its real path, in the mount of id mountId) again, and
// so where its files may be reached too:
// - each place that shows it through a mount of its file system whose root
//   is the folder or a folder above it (a bind mount of either, the file
//   system mounted twice);
// - where the folder is in a mount that shows the files of other folders (an
//   overlay: its upper and lower folders; a FUSE or network mount whose
//   source is a folder of this machine, such as a bindfs mirror), the same
//   place in each of those folders;
// - where such a mount shows a folder that holds the folder (an overlay
//   whose upperdir or lowerdir is that folder of its file system; a FUSE or
//   network mount whose source is a path on the way to a place found), the
//   place in the mount that shows the folder;
// and again from each folder and place found. The walk goes over folders of
// file systems (a device and a path within it), each reached once whatever
// mounts led to it: an overlay reads a layer within the layer's own file
// system (the folder its path led to before the overlay was mounted), so
// what is mounted on a folder inside a layer is not shown through the
// overlay; a file server reads its source by path, mounts and all, and a
// folder it shows is known by what its source shows there, so mirrors shown
// in each other are each walked once. So the walk grows with the table and
// the folders that show the files, never with the orderings of the mounts.
// An overlay's work folder and data-only layers show none of its files. A
// source the table gives by a relative path counts where it names the last
// folders of a folder on the way (as from a working folder above it); a
// place in it is relative, and cannot be looked at (but an overlay that is
// the namespace's root, a container's, has its layers outside what the
// namespace shows: those it names by a relative path are left out). A mount
// whose source the table does not tell (see MountEntry::sourceUntold; with
// look, the sources are checked against the folders as zCheckMountSources
// does) may show the folder: its mount point is a place, and for a folder
// in it, so is the source it does not name (a place that is no path). The
// table is read as zParseMountTable reads it. A place longer than a path
// may be (PATH_MAX) is left out, as it cannot be opened by its name.
// Nothing where the table cannot be read or does not show that mount at
// path, nor where the walk passes 64 places for each line of the table and
// 4,096 more (walk: how it went).
std::optional<std::vector<PlaceMountedAgain>> zPlacesMountedAgain(const QByteArray& mountinfo, int mountId,
                                                                  const QByteArray& path, MountWalk* walk = nullptr,
                                                                  const FolderLooker& look = {});

// Who would lose access to the file if the new file replaced it.
enum class AccessLoser { Nobody, OldGroup, NewGroup, FormerOwner, Saver };

// Why a former owner counts as one who would lose access to the file: it
// may reach the file by its own path; by that path it cannot, but its
// folder is mounted again at a place where it may, or where that cannot be
// told; by that path it cannot, but a mount may show its folder's files
// where the mount table does not tell (MountUntold: a mirror whose source it
// does not name, an overlay's folder given by a relative path); or whether
// it can reach the file cannot be told: the user database cannot be read, a
// folder on the way or a membership that decides whether it may pass one
// cannot be told, or the mount table that would show another way cannot be
// read, or was read but shows more ways than the walk over it follows
// (MountsTooMany).
enum class FormerOwnerReach {
    ByItsPath,
    MountedElsewhere,
    UserDatabaseUnread,
    PathUntold,
    MountsUnread,
    MountUntold,
    MountsTooMany
};

struct SaveAccessDecision {
    AccessLoser loser = AccessLoser::Nobody;
    // The list the new file carries in place of the replaced file's, where
    // that one must change with the owner or group (an extended list: see
    // aclForNewOwner); none where the replaced file's list (or its having
    // none) goes over as it is.
    std::optional<AccessAcl> newList;
    // Where the loser is the former owner: why, and for MountedElsewhere the
    // place where the folder is mounted again and, where that place shows its
    // files through a mount of another file system, that mount's type and
    // mount point (see WayToFolder); for MountUntold, the mount's type and
    // mount point.
    FormerOwnerReach reach = FormerOwnerReach::ByItsPath;
    QByteArray place;
    QByteArray mountType;
    QByteArray mountPoint;
};

// Who would lose access to the file of old (owner, group and mode) if the
// new file, of made's owner and group and with old's mode and access list,
// replaced it, and the list the new file then carries. list: the replaced
// file's access list as read (accessAclOf), nothing where its bytes are no
// list; ways: the ways to the folder that holds the file, asked for only
// where a former owner's reach decides (see FileWaysLookup).
//
// Each user's rights follow from the class the user is in: the owner, a
// member of the file's group, everyone else. A file that changes owner or
// group moves users between classes, and each one moved must get at least
// what they had: the members of the old group who are not in the new one
// become "everyone else", the members of the new group who were not in the
// old one leave "everyone else", the former owner becomes a member of the new
// group or one of everyone else, and the saver becomes the owner. Who is a
// member of the two groups besides the former owner and the saver is not
// known, so the group's and everyone else's rights must be alike; where
// the former owner's or the saver's membership cannot be told, both classes
// they might fall into must do. Root (uid 0) loses nothing, and the members
// of a group the group database has no entry for (a deleted group) are
// none, so its file may pass to another group as a user without an account
// has nothing to lose. Neither does a former owner without an account, nor
// one who cannot reach the file: who may not search a folder on its path,
// from the root to the folder that holds it (zUserMaySearchFolder), where
// no other way to that folder is shown (FileWays: a place where it is
// mounted again counts unless the former owner may not pass a folder on the
// way to it). Where that cannot be told (the user database cannot be read,
// a membership or folder that decides it cannot be told, the ways were not
// looked at, the mount table cannot be read) the former owner may have
// access to lose.
// A file with an extended access list is judged by the list's rules, with
// the list its new file carries (aclForNewOwner, in newList): named entries
// keep their meaning, the former owner and group keep theirs as named
// entries, and what changes is who the owner entry stands for and which
// group the owning group's entry names. The members of the new group who had
// everyone else's rights (it had no named entry) get its entry's; the former
// owner (where it has access to lose) its named entry's within the mask; the
// saver the owner's. Any other file keeps its list as it is, and a list that
// cannot be read is refused wherever the owner or group changes.
SaveAccessDecision whoWouldLoseAccess(const AccessStatus& old, const AccessStatus& made,
                                      const std::optional<AccessAcl>& list, FileWaysLookup& ways,
                                      const UserFacts& facts);
SaveAccessDecision whoWouldLoseAccess(const AccessStatus& old, const AccessStatus& made,
                                      const std::optional<AccessAcl>& list, const FileWays& ways,
                                      const UserFacts& facts);

// What to tell the saver whose save of the file at path is refused as the
// decision says (old and made as for whoWouldLoseAccess): the file, its
// folder and who owns it, whose access the save would take and, for a
// former owner who cannot reach the file by its path, why it counts all
// the same.
QString accessLossExplanation(const QString& path, const SaveAccessDecision& decision, const AccessStatus& old,
                              const AccessStatus& made);

// The steps a save takes on the files for the decision.

// Gives the new file fd the replaced file's owner and group (old) as far as
// the saver may: both where it may change owners (root), else the group
// where it is a member of it. made: the new file's status, read again after
// the change. False with errno on any failure but a refusal of the change.
bool keepOwnerAndGroup(int fd, const struct stat& old, struct stat* made);

// The text of the mount table the ways to a folder are read from
// (mountinfo), or nothing where it cannot be read. Tests and benchmarks put
// in a table of their own; an empty function reads /proc/self/mountinfo.
using MountTableReader = std::function<std::optional<QByteArray>()>;
void setMountTableReader(MountTableReader read);

// The ways to the folder dir, open as dirFd (O_PATH, kept open while they
// are asked for): its real path and the places where the mount table
// (setMountTableReader) shows it, or its files, again (zPlacesMountedAgain),
// each folder on them looked at by its name (its status and access list)
// when its way is first asked for, and each folder once. The last folder of
// a way counts only where its name still leads to the folder opened (or, for
// a place that shows its files through another file system, where it is a
// folder), and a folder not found (nothing, or no folder, by that name) is
// absent, so that its way is none; the folders a FUSE or network mount's
// file server decides on are not looked at (not known: its modes may not be
// what it holds to, and a server that does not answer would hold the save),
// but where only one user may enter that mount, it counts as a folder only
// that user may pass. The sources the table names for the mounts of file
// servers are looked at too (zCheckMountSources), and where one is a
// folder, the root of a FUSE mirror of this machine's folders (bindfs)
// that gives its folders their inode numbers: its server, a process of this
// machine, is asked for it.
class FolderWays final : public FileWaysLookup {
public:
    FolderWays(int dirFd, QByteArray dir);
    const WayToFolder* way(size_t i) override;
    bool mountsKnown() override;
    bool tooManyWays() override;

private:
    // A folder looked at by its name: whether it is a folder, which one
    // (device and inode), and what it told.
    struct Looked {
        bool found = false;
        bool folder = false;
        dev_t dev = 0;
        ino_t ino = 0;
        PathFolder told;
    };
    const Looked& lookAt(const QByteArray& at);
    std::vector<PathFolder> foldersOn(const QByteArray& place, const PlaceMountedAgain* through);

    int dirFd_;
    QByteArray dir_;
    bool pathLooked_ = false;
    bool tableRead_ = false;
    bool mountsKnown_ = false;
    bool tooManyWays_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::vector<PlaceMountedAgain> places_;
    std::deque<WayToFolder> ways_; // each where the decision holds it
    QHash<QByteArray, Looked> looked_;
};
FolderWays waysToFolder(int dirFd, const QByteArray& dir);

} // namespace korvath
