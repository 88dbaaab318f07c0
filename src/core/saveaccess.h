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
// folder that holds it as the save found it, and the answers of the user and
// group databases (UserFacts). It opens no file, so that its rules are
// tested without files or other users. The steps a save takes on the files
// for it (the owner and group given to the new file, the folder looked at)
// are at the end.
#include "accesslist.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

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

// What the rules ask about users, each answering 1, 0, or -1 where it
// cannot be told: whether the user uid is a member of the group gid (the
// group database), whether the user uid has an account (the user database),
// and whether the saving process is a member of the group gid. Each is asked
// only where its answer matters.
struct UserFacts {
    std::function<int(uid_t uid, gid_t gid)> memberOf;
    std::function<int(uid_t uid)> hasAccount;
    std::function<int(gid_t gid)> saverIsMemberOf;
};

// The system's answers: the databases (or those a test put in with
// setGroupMembership and setUserAccounts, as they are when asked) and this
// process's own groups.
UserFacts systemUserFacts();

// A file's or folder's owner, group and mode (its type bits may be there),
// as its status gives them.
struct AccessStatus {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};
AccessStatus accessStatusOf(const struct stat& st);

// The folder that holds the file a save replaces, as the save found it: its
// status and access list (raw; empty where it has none), or known false
// where either could not be read.
struct HoldingFolder {
    bool known = false;
    AccessStatus status;
    QByteArray acl;
};

// Whether the user uid may search a folder (reach the files in it by their
// names), judged from the folder's owner, group, mode and access list
// (folderAcl: raw, as the file system keeps it; empty where it has none) by
// the list's rules, and from the user's groups (memberOf: 1, 0, or -1 where
// that cannot be told): 1, 0, or -1 where it cannot be told (a membership
// that matters unknown, a list that cannot be read). Root may, and so may
// the folder's owner, who can give itself the right at any time. A save
// asks it about the former owner of the file replaced and the folder that
// holds the file: a user who may not search that folder cannot reach the
// file and has no access to lose.
int zUserMaySearchFolder(uid_t uid, uid_t folderOwner, gid_t folderGroup, mode_t folderMode,
                         const QByteArray& folderAcl, const std::function<int(gid_t gid)>& memberOf);

// Who would lose access to the file if the new file replaced it.
enum class AccessLoser { Nobody, OldGroup, NewGroup, FormerOwner, Saver };

struct SaveAccessDecision {
    AccessLoser loser = AccessLoser::Nobody;
    // The list the new file carries in place of the replaced file's, where
    // that one must change with the owner or group (an extended list: see
    // aclForNewOwner); none where the replaced file's list (or its having
    // none) goes over as it is.
    std::optional<AccessAcl> newList;
};

// Who would lose access to the file of old (owner, group and mode) if the
// new file, of made's owner and group and with old's mode and access list,
// replaced it, and the list the new file then carries. list: the replaced
// file's access list as read (accessAclOf), nothing where its bytes are no
// list; folder: the folder that holds the file, looked at only where the
// owner changes.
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
// they might fall into must do. Root (uid 0) loses nothing. Neither does a
// former owner without an account, nor one who may not search the folder
// that holds the file (zUserMaySearchFolder), who cannot reach the file by
// any name; only that folder counts, not those above it, as a folder can be
// reached by more than one path (a bind mount, another mount namespace),
// while its own right to be searched is asked on every one. Where the user
// database cannot be read, or the folder was not looked at, the former owner
// may have access to lose.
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
                                      const std::optional<AccessAcl>& list, const HoldingFolder& folder,
                                      const UserFacts& facts);

// What to tell the saver whose save of the file at path is refused as it
// would take access from loser (old and made as for whoWouldLoseAccess): the
// file, its folder and who owns it, and whose access the save would take.
QString accessLossExplanation(const QString& path, AccessLoser loser, const AccessStatus& old,
                              const AccessStatus& made);

// The steps a save takes on the files for the decision.

// Gives the new file fd the replaced file's owner and group (old) as far as
// the saver may: both where it may change owners (root), else the group
// where it is a member of it. made: the new file's status, read again after
// the change. False with errno on any failure but a refusal of the change.
bool keepOwnerAndGroup(int fd, const struct stat& old, struct stat* made);

// The folder dir, open as dirFd (O_PATH). Its list is read by its name, and
// counts only where that name still leads to the folder opened.
HoldingFolder holdingFolder(int dirFd, const QByteArray& dir);

} // namespace korvath
