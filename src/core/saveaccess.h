#pragma once
// Who would lose access to a file that a save replaces. A save keeps the
// replaced file's owner and group where the saver may give them to the new
// file: root keeps both; a member's save keeps the group, so that it does not
// take a group's database away from the group (in a folder without the setgid
// bit a new file gets its maker's own group). Where the new file's owner or
// group differs all the same, the new file carries an access list that gives
// every user and group exactly what the replaced file gave them: the former
// owner and the former group are named in it with the rights they had
// (aclForNewOwner). The kernel then gives each user what it had, by every
// path, mount and namespace that reaches the file. Where no list does that,
// or the file system takes no access lists, the save goes on only where
// nobody's rights change with the owner's and the group's, and is refused
// otherwise, saying whose rights it would take.
//
// The decision (whoWouldLoseAccess) is made from values alone: the two
// files' owner, group and mode, the replaced file's access list read, and
// the answers of the user and group databases (UserFacts). It opens no file
// and looks at no folder, so that its rules are tested without files or
// other users. The step a save takes on the new file for it (the owner and
// group given) is at the end.
#include "accesslist.h"

#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

struct group;
struct passwd;
struct stat;

namespace korvath {

// Whether the group database counts the user uid a member of the group gid
// (its primary group or one that lists it): 1 or 0, or -1 where the lookup
// fails. A save that gives the file another owner on a file system without
// access lists asks it about the former owner. Tests put in a database of their own; an empty function asks the
// system's.
using GroupMembership = std::function<int(uid_t uid, gid_t gid)>;
void setGroupMembership(GroupMembership memberOf);

// Whether the user database has an account for the user uid: 1, 0 where it
// answers that there is no such user, or -1 where it cannot be read. A save
// that gives the file another owner on a file system without access lists
// asks it about the former owner, as a user id without an account has no
// access to lose. Tests put in a database
// of their own; an empty function asks the system's.
using UserAccount = std::function<int(uid_t uid)>;
void setUserAccounts(UserAccount hasAccount);

// Whether the group database has an entry for the group gid: 1, 0 where it
// answers that there is none (a deleted group, which nobody is a member
// of), or -1 where it cannot be read. A save that gives the file another
// group on a file system without access lists asks it about the file's
// group. Tests put in a database of their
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

// A file's owner, group and mode (its type bits may be there), as its
// status gives them.
struct AccessStatus {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};
AccessStatus accessStatusOf(const struct stat& st);

// Who would lose access to the file if the new file replaced it.
enum class AccessLoser { Nobody, OldGroup, NewGroup, FormerOwner, Saver };

// Why: the rights of the loser's class would shrink (lost: the rights, read
// 4, write 2, run 1); the file system takes no access lists, so that only
// the mode goes over, and the rights of the loser's class would shrink;
// as that, but whether the former owner has an account, and so access to
// lose, cannot be told (the user database cannot be read); the replaced
// file's access list cannot be read, so that what it gives cannot be
// carried over.
enum class AccessLossCause { Rights, NoAccessLists, AccountUntold, ListUnread };

struct SaveAccessDecision {
    AccessLoser loser = AccessLoser::Nobody;
    AccessLossCause cause = AccessLossCause::Rights;
    mode_t lost = 0;
    // Where the former owner loses: whether the group database counts it a
    // member of the new file's group (1, 0, -1: cannot be told).
    int formerOwnerInGroup = -1;
    // The list the new file carries where the owner or group changes and
    // the save goes on (see aclForNewOwner; one without named entries or a
    // mask is the mode the new file gets). None where the owner and group
    // stay: the replaced file's list goes over as it is.
    std::optional<AccessAcl> newList;
};

// Who would lose access to the file of old (owner, group and mode) if the
// new file, of made's owner and group, replaced it, and the list the new
// file then carries. list: the replaced file's access list as read
// (accessAclOf), nothing where its bytes are no list; listsTaken: whether
// the file system takes access lists (false where setting one was refused
// with EOPNOTSUPP).
//
// Where the owner and group stay, nobody, and nothing is asked. Else, where
// the file system takes lists, the new file carries the list of
// aclForNewOwner, which gives every user and group what the old file did;
// where there is none, the members of the new group lose what everyone
// else may do beyond what every group entry gives (NewGroup). The saver
// becomes the owner and gets the owner's rights: no less than it has now
// (else Saver: "you would lose access"). Nothing about other users needs to
// be known for it, and no folder or mount is looked at: the kernel gives
// the list's rights by whatever way the file is reached.
//
// Where the file system takes no lists, the mode alone goes over, and each
// user's rights follow from the class the user is in: the owner, a member
// of the file's group, everyone else. A change of group moves the members
// of the old group who are not in the new one to "everyone else" and those
// of the new group who were not in the old one out of it; who they are is
// not known, so the group's and everyone else's rights must be alike (but
// a group the database has no entry for, a deleted group, has no members
// to lose anything). The former owner becomes a member of the new group or
// one of everyone else, and must keep the owner's rights there (but root,
// and a user id without an account, have nothing to lose; where the
// account or the membership cannot be told, the save is refused). The
// saver as above. (A file there has no list of its own: a file system
// that takes no lists keeps none.)
//
// A list that cannot be read is refused wherever the owner or group
// changes.
SaveAccessDecision whoWouldLoseAccess(const AccessStatus& old, const AccessStatus& made,
                                      const std::optional<AccessAcl>& list, const UserFacts& facts,
                                      bool listsTaken = true);

// What to tell the saver whose save of the file at path is refused as the
// decision says (old and made as for whoWouldLoseAccess): the file, its
// folder and who owns it, who would lose which rights and why, and what
// lets the saver go on.
QString accessLossExplanation(const QString& path, const SaveAccessDecision& decision, const AccessStatus& old,
                              const AccessStatus& made);

// Gives the new file fd the replaced file's owner and group (old) as far as
// the saver may: both where it may change owners (root), else the group
// where it is a member of it. made: the new file's status, read again after
// the change. False with errno on any failure but a refusal of the change.
bool keepOwnerAndGroup(int fd, const struct stat& old, struct stat* made);

} // namespace korvath
