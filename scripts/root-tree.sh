# Sourced first by every command of scripts/, and by .ci/run:
#   [korvath_also=(FOLDER...)]
#   . "$(dirname "$0")/root-tree.sh"
# It leaves the shell in the checkout (the folder above scripts/ or .ci/).
# Run by root, it first decides whether the checkout, and each FOLDER in
# korvath_also (a build folder the command was given, wherever it lies,
# named from the checkout), is root's alone, and ends the command with a
# refusal where it is not, before anything else of the checkout is run or
# read.
#
# Root's alone means: every file and folder in them, all the way down
# (scripts/, build/ and every other build folder, .git), and every folder on
# the way to them from /, along the path the command was started by and the
# path its symbolic links lead to, is owned by root, and no one else may
# write any of them:
# - not through the mode (its group, whatever group it is, or everyone),
#   but for a folder on the way that has the sticky bit (as /tmp has),
#   where no one may move or replace what root owns;
# - not through an access list: an entry or a mask that gives write, or a
#   default entry that would give write to the files made in a folder;
# - not on a FUSE file system (a bindfs mirror of another user's folder,
#   say), whose files are whatever its program serves, whatever owner and
#   mode they show.
# A symbolic link in them leads to something root's alone as well.
# Told by stat (find -printf) and the access lists: getfacl reads them
# where it is installed (package acl); without it, a file that ls -l marks
# with "+" (an extended access list) is refused, naming the file.
#
# Anywhere else, root's command would run as root what someone else may put
# there, then or while it runs (a build step, a test, a script rewritten in
# place). Root refuses, naming what someone else may change and how, and
# the command to use instead: the same command as the user the checkout
# belongs to, or, for the tests that need root, a clone of root's own in a
# folder only root can change. Its refusal names paths others may have
# chosen: it is shown as printable ASCII alone (tr), every other byte "?".
#
# The answer holds for the whole command, as no one else can change such a
# tree: the checkout decided is exported as KORVATH_ROOT_TREE, and a script
# of the same checkout that the command runs does not walk it again (but
# for a folder it is given outside it). What root makes from here on is
# root's alone too (umask 022).

# "WHO<TAB>TEXT" for each way someone other than root may change the paths
# given (absolute; the way to each as named, and what it leads to) or what
# lies in them; WHO is a user who could run the command instead, or "-".
korvath_tree_findings() {
  local -a roots=() named=() links targets
  local root line user t seen walked i=0
  for root in "$@"; do
    t=$(readlink -m -- "$root")
    [ "$t" = "$root" ] || named+=("$root")
    roots+=("$t")
  done
  for root in ${named[@]+"${named[@]}"}; do
    line=$(korvath_fuse_findings "$root")
    [ -z "$line" ] || { echo "$line"; return; }
    korvath_way_findings "$root" itself
  done
  while [ "$i" -lt "${#roots[@]}" ]; do
    root=${roots[$i]}
    i=$((i + 1))
    line=$(korvath_fuse_findings "$root")
    [ -z "$line" ] || { echo "$line"; continue; }
    korvath_way_findings "$root"
    [ -e "$root" ] || [ -L "$root" ] || continue
    # Everything in it, from the top down: the first file or folder of
    # another owner or that others may write, and the symbolic links.
    links=()
    while IFS= read -r -d '' line; do
      case $line in
        L*) links+=("${line#L}") ;;
        O*) user=${line%% *}; printf '%s\t%s is %s'"'"'s\n' "${user#O}" "${line#* }" "${user#O}" ;;
        M*) korvath_mode_text "${line%% *}" "${line#* }" ;;
        X*) printf -- '-\t%s: root cannot walk it all, so cannot tell who may change it\n' "${line#X}" ;;
      esac
    done < <(find "$root" \( ! -uid 0 -printf 'O%u %p\0' -quit \) -o \
               \( ! -type l -perm /022 -printf 'M%m:%g %p\0' -quit \) -o \( -type l -printf 'L%p\0' \) ||
             printf 'X%s\0' "$root")
    korvath_acl_findings -R "$root"
    # What a link leads to outside what is walked is walked as well.
    [ ${#links[@]} -gt 0 ] || continue
    mapfile -t -d '' targets < <(readlink -m -z -- "${links[@]}")
    for t in "${targets[@]}"; do
      walked=""
      for seen in "${roots[@]}"; do
        case $t/ in "${seen%/}"/*) walked=1 ;; esac
      done
      [ -n "$walked" ] || roots+=("$t")
    done
    if [ "${#roots[@]}" -gt 64 ]; then
      printf -- '-\t%s: more symbolic links lead out of it than root follows (64)\n' "$root"
      return
    fi
  done
}

# A finding for each FUSE file system on the way to the path $1 or inside
# it, from the kernel's list of mounts (whose paths show blanks, tabs, new
# lines and backslashes in octal): nothing on one is looked at further.
korvath_fuse_findings() {
  local at=${1//\\/\\134}
  at=${at// /\\040}; at=${at//$'\t'/\\011}; at=${at//$'\n'/\\012}
  KORVATH_AT=$at awk '{
      for (i = 7; i <= NF && $i != "-"; i++) ;
      if ($(i + 1) !~ /^fuse(blk)?(\.|$)/) next
      at = ENVIRON["KORVATH_AT"]
      if ($5 == "/" || at == $5 || index(at, $5 "/") == 1 || index($5, at "/") == 1)
        printf "-\t%s: a FUSE file system (%s): its files are what its program serves, whoever they show as owner\n", $5, $(i + 1)
    }' /proc/self/mountinfo || printf -- '-\tcannot read /proc/self/mountinfo\n'
}

# A finding for the path $2 whose mode and group $1 ("M<octal>:<group>")
# let others write it.
korvath_mode_text() {
  local mode=${1%%:*} group=${1#*:}
  mode=$((8#${mode#M}))
  if [ $((mode & 02)) -ne 0 ]; then
    printf -- '-\t%s: everyone may write it (mode %o)\n' "$2" $((mode & 07777))
  elif [ $((mode & 020)) -ne 0 ]; then
    printf -- '-\t%s: its group %s may write it (mode %o)\n' "$2" "$group" $((mode & 07777))
  fi
}

# Findings for the folders on the way to the path $1 (and for the path
# itself, with $2 "itself"): owner, mode and access list, where a folder
# with the sticky bit may be written by others (no one may move or replace
# what root owns in it). A symbolic link on the way: its owner.
korvath_way_findings() {
  local -a way=() open=() records
  local at=$1 uid user group mode type path record
  [ "${2:-}" != itself ] || way=("$at")
  while [ "$at" != / ]; do
    at=${at%/*}
    at=${at:-/}
    way=("$at" "${way[@]}")
  done
  mapfile -t -d '' records < <(stat --printf '%u\t%U\t%G\t%a\t%F\t%n\0' -- "${way[@]}")
  if [ ${#records[@]} -ne ${#way[@]} ]; then
    printf -- '-\t%s: root cannot tell who owns each folder on the way to it\n' "$1"
    return
  fi
  for record in "${records[@]}"; do
    IFS=$'\t' read -r uid user group mode type path <<<"$record"
    path=${record#*$'\t'*$'\t'*$'\t'*$'\t'*$'\t'}
    [ "$uid" -eq 0 ] || printf '%s\t%s is %s'"'"'s\n' "$user" "$path" "$user"
    [ "$type" = directory ] || continue
    [ $((8#$mode & 01000)) -eq 0 ] || continue
    korvath_mode_text "M$mode:$group" "$path"
    open+=("$path")
  done
  [ ${#open[@]} -eq 0 ] || korvath_acl_findings -d "${open[@]}"
}

# Findings for the access lists of the paths given (-d) or of everything in
# them (-R): an entry or mask that lets others write, now or ("default:")
# the files made in a folder.
korvath_acl_findings() {
  local how=$1 lists
  shift
  if command -v getfacl >/dev/null; then
    local -a opts=(-s -p)
    [ "$how" = -d ] || opts+=(-R -P)
    lists=$(getfacl "${opts[@]}" -- "$@" 2>/dev/null) || { printf -- '-\tgetfacl cannot read the access lists of %s\n' "$*"; return; }
    # (The mask is named where it is the only entry that gives write.)
    echo "$lists" | awk '
      function flush() { if (named == 0 && mask != "") print mask; named = 0; mask = "" }
      /^# file: / { flush(); file = substr($0, 9); next }
      /^(default:)?(user|group|mask|other):/ {
        sub(/[ \t].*/, "")
        n = split($0, f, ":"); d = (f[1] == "default"); kind = f[1 + d]; who = f[2 + d]; perms = f[3 + d]
        if (perms !~ /w/ || (kind == "user" && who == "")) next
        whom = kind == "user" ? "user " who : kind == "group" ? (who == "" ? "its group" : "group " who) : \
               kind == "mask" ? "the users and groups it names (its mask)" : "everyone"
        line = sprintf("-\t%s: its access list lets %s write %s (%s)", file, whom, d ? "the files made in it" : "it", $0)
        if (kind == "mask") mask = line; else { named++; print line }
      }
      END { flush() }'
  else
    # ls -l shows "+" after the mode of a file with an extended access list.
    { if [ "$how" = -d ]; then printf '%s\0' "$@"; else find "$@" -print0; fi; } |
      xargs -0 -r ls -ldUb -- | grep -m 3 '^[^ ]\{10\}+' | sed 's/^/-\tan access list that root cannot read here (no getfacl: install the package acl): /'
  fi
}

# For the command $1 in the checkout $2 (its real path): where any of the
# paths after them (absolute) is not root's alone, refuses and ends the
# command.
korvath_root_tree() {
  local command=$1 checkout=$2 found who
  shift 2
  found=$(korvath_tree_findings "$@")
  [ -n "$found" ] || return 0
  who=$(stat -c %U "$checkout" 2>/dev/null || echo root)
  [ "$who" != root ] || who=$(echo "$found" | awk -F '\t' '$1 != "-" && $1 != "root" && $1 != "?" { print $1; exit }')
  {
    echo "$command: root runs nothing in $checkout, as others than root may change what it would run:"
    # (Where an access list is named, the mode's group bits are its mask.)
    echo "$found" | awk -F '\t' '
      { text[NR] = $2; path = $2; sub(/: its access list lets .*/, "", path); if (path != $2) listed[path] = 1 }
      END {
        for (i = 1; i <= NR; i++) {
          path = text[i]; sub(/: its group .* may write it \(mode [0-7]*\)$/, "", path)
          if (!(path != text[i] && path in listed) && !seen[text[i]]++ && shown++ < 8) print "  " text[i]
        }
      }'
    echo "Root builds, tests and runs only in a tree that only root can change. Instead,"
    if [ -n "$who" ]; then
      echo "  run it as $who: cd $checkout && runuser -u $who -- ./$command$korvath_args"
      echo "  or as root (the tests that need root run only so) in a clone of root's own, in a folder only root can change:"
    else
      echo "  run it as root in a clone of root's own, in a folder only root can change:"
    fi
    echo "    git clone <the project's repository> /root/korvath && cd /root/korvath && ./$command$korvath_args"
  } | LC_ALL=C tr -c '\n -~' '?' >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  korvath_command=$(basename "$(dirname "$0")")/$(basename "$0")
  korvath_args=$([ $# -eq 0 ] || printf ' %q' "$@")
  cd -L "$(dirname "$0")/.."
  korvath_started=$PWD
  cd -P .
  # The folders given, named from the checkout (as the scripts use them).
  korvath_given=()
  for korvath_folder in ${korvath_also[@]+"${korvath_also[@]}"}; do
    case $korvath_folder in /*) ;; *) korvath_folder=$PWD/$korvath_folder ;; esac
    # (One in the checkout, named by its real path, is walked with it.)
    if [ "$(readlink -m -- "$korvath_folder")" = "$korvath_folder" ]; then
      case $korvath_folder/ in "$PWD"/*) continue ;; esac
    fi
    korvath_given+=("$korvath_folder")
  done
  # Decided for this command already, the checkout is not walked again.
  [ "${KORVATH_ROOT_TREE:-}" = "$PWD" ] || korvath_given=("$korvath_started" ${korvath_given[@]+"${korvath_given[@]}"})
  [ ${#korvath_given[@]} -eq 0 ] || korvath_root_tree "$korvath_command" "$PWD" "${korvath_given[@]}"
  export KORVATH_ROOT_TREE=$PWD
  umask 022
else
  cd "$(dirname "$0")/.."
fi
unset korvath_also korvath_given korvath_folder korvath_command korvath_args korvath_started
