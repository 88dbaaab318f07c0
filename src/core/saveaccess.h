#pragma once
// Who would get other rights on a file that a save replaces. A save keeps
// the replaced file's owner and group where the saver may give them to the
// new file: root keeps both; a member's save keeps the group, so that it
// does not take a group's database away from the group (in a folder without
// the setgid bit a new file gets its maker's own group). Where the new
// file's owner or group differs all the same, the new file gets the mode and
// the least access list by which every other user gets exactly what the
// replaced file gave: no less and no more. The kernel then gives each user
// that, by every path, mount and namespace that reaches the file. Where no
// list does that, or the mode alone must do it and cannot, the save is
// refused, saying whose rights would change.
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

// Who would get other rights on the file than it gives them now, were the
// new file to replace it: the former owner, the members of the old group,
// the members of the new group who are also in the group alsoIn, or nobody.
enum class AccessLoser { Nobody, OldGroup, NewGroup, FormerOwner };

// Why a save is refused:
// - Rights: the loser's rights would change, as no access list keeps them
//   (the members of the new group who are also in alsoIn would gain what
//   everyone else may do, which alsoIn's entries do not give);
// - NoAccessLists, FuseMode: as that, where the file system keeps no access
//   lists, or is run by a program (FUSE) that may apply the mode alone, so
//   that only the mode goes over;
// - AccountUntold: as NoAccessLists, but whether the former owner has an
//   account cannot be told (the user database cannot be read);
// - ListUnread: the replaced file's access list cannot be read;
// - ListNotCarried: the file has an access list naming others, and the file
//   system is one of FUSE, which may not apply it;
// - Unnameable: the file's owner or group, or a user or group its access
//   list names, cannot be named where the program runs (an id outside the
//   user namespace it runs in, as in a sandbox): it reads as the overflow
//   id, or giving it answers EINVAL;
// - ListTooBig: the file system cannot hold the access list the new file
//   needs (E2BIG, or ENOSPC with room on the disk);
// - ListRefused: setting the list was refused otherwise (listErrno).
enum class AccessLossCause {
    Rights,
    NoAccessLists,
    FuseMode,
    AccountUntold,
    ListUnread,
    ListNotCarried,
    Unnameable,
    ListTooBig,
    ListRefused
};

struct SaveAccessDecision {
    AccessLoser loser = AccessLoser::Nobody;
    AccessLossCause cause = AccessLossCause::Rights;
    // The rights (read 4, write 2, run 1) the loser would lose and gain.
    mode_t lost = 0;
    mode_t gained = 0;
    // Whether the loser surely would (not where a membership or an account
    // cannot be told).
    bool surely = true;
    // NewGroup: the group whose members in the new group would gain.
    gid_t alsoIn = 0;
    // Whether the save would go on were the saver a member of the old
    // group (which the file would then keep).
    bool memberWouldSave = false;
    // ListTooBig: the entries of the list; ListRefused: the system's answer.
    int listEntries = 0;
    int listErrno = 0;
    // Where the owner or group changes and the save goes on: the permission
    // bits the new file gets, and the access list it carries (none where the
    // mode says all; see whoWouldLoseAccess). Where they stay, the replaced
    // file's mode and list go over as they are.
    mode_t mode = 0;
    std::optional<AccessAcl> newList;
    bool refused() const { return loser != AccessLoser::Nobody || cause != AccessLossCause::Rights; }
};

// Whether the save of a file of old (owner, group and mode) goes on, as a
// new file of made's owner and group, and what the new file then carries.
// list: the replaced file's access list as read (accessAclOf), nothing
// where its bytes are no list; lists: how the file system applies lists.
//
// Where the owner and group stay, it goes on, and nothing is asked. Else
// every user but the saver must get from the new file exactly what the old
// one gave: no less and no more, as the kernel judges it (the owner, the
// first entry naming a user, the matching group entries together within
// the mask, everyone else). Users are judged by classes, not one by one:
// the former owner (by its memberships), each named user, the members of
// each group and of each pair of groups (a group that the group database
// has no entry for has no members; one whose entry cannot be read has), and
// everyone else. The new file is the least that keeps that:
// - the new owner's entry gives the saver the owner's rights and whatever
//   the saver had (its own rights are no reason to refuse);
// - the new group's entry gives its members what they had: their named
//   entry's, else everyone else's;
// - the old group is named with its rights only where its members would
//   else get other rights; the former owner is named with the owner's
//   rights only where the rest of the file would not give it exactly that
//   (a member of the group that keeps the file needs none); neither where
//   it has no entry in its database;
// - the entries already in the list are carried as they are (but those of
//   the saver and of the former owner, whose rights are the owner's); a
//   mask widened for the former owner leaves each of them what it gave.
// Where the file system takes no lists, or is one of FUSE (whose program
// may apply the mode alone), the mode alone must do it: a save that needs
// a named entry is refused, naming the class whose rights would change.
enum class ListsApplied { Yes, No, Fuse };
SaveAccessDecision whoWouldLoseAccess(const AccessStatus& old, const AccessStatus& made,
                                      const std::optional<AccessAcl>& list, const UserFacts& facts,
                                      ListsApplied lists = ListsApplied::Yes);

// What to tell the saver (the user saver) whose save of the file at path
// is refused as the decision says (old and made as for whoWouldLoseAccess):
// the file and its folder, whose rights would change and why, that nothing
// was saved, and what lets the saver go on: a database of its own (File,
// New Database), or, where that alone would do, membership of the old
// group. The saver is never named: its own file is told as "yours".
QString accessLossExplanation(const QString& path, const SaveAccessDecision& decision, const AccessStatus& old,
                              const AccessStatus& made, uid_t saver);

// A refusal of the cause alone (Unnameable, ListTooBig with the list's
// entries, ListRefused with errnum).
SaveAccessDecision refusedFor(AccessLossCause cause, int entries = 0, int errnum = 0);

// Whether the owner (the group) of a file, as this process reads it, is
// an id it cannot name: the overflow id, where the user namespace it runs
// in does not map that id.
bool ownerUnnameable(uid_t owner);
bool groupUnnameable(gid_t group);

// Gives the new file fd the replaced file's owner and group (old) as far as
// the saver may: both where it may change owners (root), else the group
// where it is a member of it. made: the new file's status, read again after
// the change. False with errno on any failure but a refusal (EPERM) of the
// change; EINVAL: an id this process cannot name.
bool keepOwnerAndGroup(int fd, const struct stat& old, struct stat* made);

} // namespace korvath
