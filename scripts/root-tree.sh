# Sourced first by every command of scripts/, and by .ci/run:
#   [korvath_also=(FOLDER...)]
#   . "$(dirname "$0")/root-tree.sh"
# or run by a command that is not a bash script (scripts/detach.pl):
#   bash scripts/root-tree.sh COMMAND
# It leaves the shell in the checkout (the folder above scripts/ or .ci/).
# Run by root, it first decides whether the checkout, and each FOLDER in
# korvath_also (a build folder the command was given, wherever it lies,
# named from the checkout), is root's alone, and ends the command with a
# refusal where it is not. Every command decides again: nothing in root's
# environment passes the answer on, as whoever started root's shell may have
# set it.
#
# What it guards is root's own tree: a checkout that only root can change
# stays so while root's commands run there. It cannot make another user's
# checkout safe: bash reads the command root typed, and this file, from the
# checkout before anything is decided, so in a checkout another user can
# change, whatever root starts runs that user's code first. Its refusal
# there says so and names what to run instead.
#
# Root's alone means: every file and folder in them, all the way down
# (scripts/, build/ and every other build folder, .git), and every folder
# and symbolic link the kernel passes on the way to them from / (along the
# path the command was started by, and through every link), is owned by
# root, and no one else may write any of them:
# - not through the mode (its group, whatever group it is, or everyone),
#   but for a folder on the way that has the sticky bit (as /tmp has),
#   where no one may move or replace what root owns;
# - not through an access list: an entry (as the mask leaves it) or a mask
#   that gives write, or a default entry that would give write to the
#   files made in a folder;
# - not on a FUSE file system (a bindfs mirror of another user's folder,
#   say), whose files are whatever its program serves, whatever owner and
#   mode they show.
# A symbolic link in them leads to something root's alone as well, or,
# where it leads nowhere, to a name in a folder that only root can change:
# a sticky folder does not count there, as anyone may make the name.
# Told by find -printf (owners, modes, links), the access lists (getfacl,
# package acl; without it, a file that ls -l marks with "+" is refused) and
# the kernel's list of mounts, read once. A step that fails, or cannot tell,
# is a refusal naming what root could not tell: nothing is taken as found
# clean that was not read.
#
# Beyond its sight: on NFS or CIFS the owners and modes are what the server
# says, and the server's own rights (root squash, its access lists, other
# clients) are not seen here; keep root's tree on a local file system.
#
# Anywhere else, root refuses, naming what someone else may change and how,
# and what to run instead: the same command as the user whose checkout it
# is (where that user may run it there), or, for the tests that need root,
# a clone of root's own in a folder only root can change. Every path it
# names is quoted for the shell (printf %q, in the C locale: printable, one
# line), so that a command it prints runs as printed and nothing else.
# What root makes from here on is root's alone too (umask 022).

# The path $2 as the shell reads it back, in printable ASCII on one line,
# into the variable $1.
korvath_q() { LC_ALL=C printf -v "$1" '%q' "$2"; }

# A finding: WHO (the user who owns it, or "-"), then printf's format and
# arguments; every path among them quoted (korvath_q).
korvath_find() {
  local who=$1 line
  shift
  printf -v line -- "$@"
  korvath_found+=("$who"$'\t'"$line")
}

# The FUSE file systems ("TYPE<TAB>MOUNT POINT"), from the kernel's list of
# mounts (whose paths show blanks, tabs, new lines and backslashes in
# octal), decoded, in korvath_fuse; read once for the command.
korvath_read_mounts() {
  local line found
  local -a lines=()
  [ -z "${korvath_fuse_read:-}" ] || return 0
  korvath_fuse=()
  found=$(awk '{
      for (i = 7; i <= NF && $i != "-"; i++) ;
      if ($(i + 1) ~ /^fuse(blk)?(\.|$)/) print $(i + 1) "\t" $5
    }' /proc/self/mountinfo) || return 1
  [ -z "$found" ] || mapfile -t lines <<<"$found"
  for line in ${lines[@]+"${lines[@]}"}; do
    printf -v line '%b' "$line"
    korvath_fuse+=("$line")
  done
  korvath_fuse_read=1
}

# A finding where a FUSE file system is mounted on the way to the path $1
# or inside it: nothing on it is looked at. Status 0 where there is one.
korvath_fuse_on() {
  local m at q t
  for m in ${korvath_fuse[@]+"${korvath_fuse[@]}"}; do
    at=${m#*$'\t'}
    if [ "$at" = / ] || [ "$at" = "$1" ] || [[ $1 == "$at"/* || $at == "$1"/* ]]; then
      korvath_q q "$at"
      korvath_q t "${m%%$'\t'*}"
      korvath_find - '%s: a FUSE file system (%s): its files are what its program serves, whoever they show as owner' "$q" "$t"
      return 0
    fi
  done
  return 1
}

# A finding for the path $2 whose mode and group $1 ("<octal>:<group>") let
# others write it (with the words $3 after it).
korvath_mode_text() {
  local mode=$((8#${1%%:*})) group q g
  korvath_q q "$2"
  korvath_q g "${1#*:}"
  if [ $((mode & 02)) -ne 0 ]; then
    korvath_find - '%s: everyone may write it (mode %o)%s' "$q" $((mode & 07777)) "${3:-}"
  elif [ $((mode & 020)) -ne 0 ]; then
    korvath_find - '%s: its group %s may write it (mode %o)%s' "$q" "$g" $((mode & 07777)) "${3:-}"
  fi
}

# The way to the path $1 as the kernel walks it: a finding for each folder
# or link on it another user owns or may write (a sticky folder may be
# written by others, but for the folder a missing name would be made in),
# each link followed from where it stands. Sets korvath_end to the real
# path it leads to where that exists (else empty), and adds the folders
# whose access lists count to korvath_way_folders.
korvath_way() {
  local path=$1 hops=0 rest p real n k type uid user group mode text err q u
  local -a way reals recs
  korvath_end=""
  while :; do
    [[ $path == /* ]] || path=/$path
    ! korvath_fuse_on "$path" || return 0
    # Each step of the way, as named (for find) and as the folder it is
    # (".." the folder above: the way up to it holds no link).
    way=(/)
    reals=(/)
    p=""
    real=""
    rest=${path#/}
    while [ -n "$rest" ]; do
      text=${rest%%/*}
      [[ $rest == */* ]] && rest=${rest#*/} || rest=""
      case $text in "" | .) continue ;; esac
      p=$p/$text
      if [ "$text" = .. ]; then real=${real%/*}; else real=$real/$text; fi
      way+=("$p")
      reals+=("${real:-/}")
    done
    n=0
    find "${way[@]}" -maxdepth 0 -printf '%p\0%U\t%u\t%g\t%m\t%y\0%l\0' >"/dev/fd/$korvath_fd" 2>/dev/null || n=1
    mapfile -d '' -t recs <"/dev/fd/$korvath_fd" || n=1
    for ((k = 0; k * 3 < ${#recs[@]}; k++)); do
      IFS=$'\t' read -r uid user group mode type <<<"${recs[k * 3 + 1]}"
      text=${recs[k * 3 + 2]}
      real=${reals[k]}
      korvath_q q "$real"
      if [ "${recs[k * 3]}" != "${way[k]}" ]; then
        korvath_q q "$1"
        korvath_find - '%s: root cannot tell who owns each folder on the way to it' "$q"
        return 0
      fi
      if [ "$uid" -ne 0 ]; then
        korvath_q u "$user"
        korvath_find "$user" "%s is %s's" "$q" "$u"
      fi
      if [ "$type" = l ]; then
        hops=$((hops + 1))
        if [ "$hops" -gt 40 ]; then
          korvath_q q "$1"
          korvath_find - '%s: more symbolic links on the way to it than root follows (40)' "$q"
          return 0
        fi
        case $text in
          /*) path=$text${path:${#way[k]}} ;;
          *) path=${real%/*}/$text${path:${#way[k]}} ;;
        esac
        continue 2
      fi
      [ "$type" = d ] || continue
      # (The last folder, where the rest of the way is missing, counts even
      # with the sticky bit: anyone who may write it may make the name.)
      if [ $((k + 1)) -lt ${#way[@]} ] && [ $(((k + 1) * 3)) -eq ${#recs[@]} ]; then
        korvath_q u "${reals[k + 1]}"
        korvath_mode_text "$mode:$group" "$real" ", and $u does not exist, so whoever may write it may make that"
        korvath_way_folders+=("$real")
      elif [ $((8#$mode & 01000)) -eq 0 ]; then
        korvath_mode_text "$mode:$group" "$real"
        korvath_way_folders+=("$real")
      fi
    done
    if [ "$k" -eq ${#way[@]} ]; then
      if [ "$n" -ne 0 ]; then
        korvath_q q "$1"
        korvath_find - '%s: root cannot tell who owns each folder on the way to it' "$q"
      fi
      korvath_end=${reals[k - 1]}
      return 0
    fi
    # Missing from there on, or not to be told?
    err=$(LC_ALL=C stat -- "${way[k]}" 2>&1 >/dev/null) || :
    case $err in
      *": No such file or directory" | *": Not a directory") ;;
      *)
        korvath_q q "${reals[k]}"
        korvath_q u "${err:-it is there now}"
        korvath_find - '%s: root cannot tell what it is (%s)' "$q" "$u" ;;
    esac
    return 0
  done
}

# Whether the path $1 lies in one of the folders after it.
korvath_within() {
  local at=$1 root
  shift
  for root in "$@"; do
    [[ $at/ == "${root%/}"/* ]] && return 0
  done
  return 1
}

# Everything in the folder $1 (a real path), from the top down: the first
# file or folder of another owner or that others may write; the access
# lists; and the symbolic links, whose targets outside the folders walked
# (korvath_walked) are added to korvath_queue.
korvath_walk() {
  local root=$1 target t k seg rest q u
  local -a recs
  # (Through a file, which bash reads a block at a time, not a pipe, which
  # it reads a byte at a time. A link named beside it below its folder, by
  # a name without "..", leads inside.)
  if ! find "$root" \( ! -uid 0 -printf 'O\0%u\0%p\0' -quit \) -o \
    \( ! -type l -perm /022 -printf 'M\0%m:%g\0%p\0' -quit \) -o \( -type l \
    \( -lname '/*' -o -lname .. -o -lname '../*' -o -lname '*/..' -o -lname '*/../*' \) -printf 'L\0%l\0%p\0' \) \
    >"/dev/fd/$korvath_fd" || ! mapfile -d '' -t recs <"/dev/fd/$korvath_fd"; then
    korvath_q q "$root"
    korvath_find - '%s: root cannot walk it all, so cannot tell who may change it' "$q"
    return
  fi
  for ((k = 0; k < ${#recs[@]}; k += 3)); do
    case ${recs[k]} in
      O)
        korvath_q q "${recs[k + 2]}"
        korvath_q u "${recs[k + 1]}"
        korvath_find "${recs[k + 1]}" "%s is %s's" "$q" "$u" ;;
      M) korvath_mode_text "${recs[k + 1]}" "${recs[k + 2]}" ;;
    esac
  done
  korvath_acl_findings -R "$root"
  # What a link leads to: inside the folders walked, where no link on the
  # way there is taken back by "..", it is walked already; else its way and
  # what it leads to are walked.
  for ((k = 0; k < ${#recs[@]}; k += 3)); do
    [ "${recs[k]}" = L ] || continue
    t=${recs[k + 1]}
    case /$t/ in
      */../*) ;;
      *) korvath_within "$t" "${korvath_walked[@]}" || korvath_queue+=("$t"); continue ;;
    esac
    case $t in /*) target=$t ;; *) target=${recs[k + 2]%/*}/$t ;; esac
    rest=$target/
    t=""
    while [ -n "$rest" ]; do
      seg=${rest%%/*}
      rest=${rest#*/}
      case $seg in
        "" | .) ;;
        ..)
          if [ -z "$t" ] || [ -L "$t" ] || ! korvath_within "$t" "${korvath_walked[@]}"; then
            t=outside
            break
          fi
          t=${t%/*} ;;
        *) t=$t/$seg ;;
      esac
    done
    [ "$t" != outside ] && korvath_within "${t:-/}" "${korvath_walked[@]}" || korvath_queue+=("$target")
  done
}

# Findings for the access lists of the paths given (-d) or of everything in
# them (-R): an entry (as the mask leaves it) or a mask that lets others
# write, now or ("default:") the files made in a folder.
korvath_acl_findings() {
  local how=$1 lists file text q st=0
  local -a lines=()
  shift
  [ $# -gt 0 ] || return 0
  if command -v getfacl >/dev/null; then
    local -a opts=(-s -p)
    [ "$how" = -d ] || opts+=(-R -P)
    # (A list too long for one command line goes through xargs.)
    if [ $# -le 64 ]; then
      lists=$(getfacl "${opts[@]}" -- "$@" 2>/dev/null) || st=$?
    else
      lists=$(printf '%s\0' "$@" | xargs -0 getfacl "${opts[@]}" -- 2>/dev/null) || st=$?
    fi
    if [ "$st" -ne 0 ]; then
      korvath_q q "$1"
      korvath_find - 'getfacl cannot read the access lists of %s%s' "$q" "$([ $# -eq 1 ] || echo " and $(($# - 1)) more")"
      return
    fi
    [ -n "$lists" ] || return 0
    # (The mask is named where it is the only entry that gives write.)
    lists=$(awk '
      function flush() { if (named == 0 && mask != "") print mask; named = 0; mask = "" }
      /^# file: / { flush(); file = substr($0, 9); next }
      /^(default:)?(user|group|mask|other):/ {
        perms = $0; sub(/[ \t].*/, "")
        if (match(perms, /#effective:[-rwx]*/)) perms = substr(perms, RSTART + 11, RLENGTH - 11); else perms = $0
        n = split($0, f, ":"); d = (f[1] == "default"); kind = f[1 + d]; who = f[2 + d]
        if (perms !~ /w/ || (kind == "user" && who == "")) next
        whom = kind == "user" ? "user " who : kind == "group" ? (who == "" ? "its group" : "group " who) : \
               kind == "mask" ? "the users and groups it names (its mask)" : "everyone"
        line = file "\t" sprintf("its access list lets %s write %s (%s)", whom, d ? "the files made in it" : "it", $0)
        if (kind == "mask") mask = line; else { named++; print line }
      }
      END { flush() }' <<<"$lists") || st=$?
    [ -z "$lists" ] || mapfile -t lines <<<"$lists"
    if [ "$st" -ne 0 ]; then
      korvath_q q "$1"
      korvath_find - 'root cannot read what getfacl says of %s' "$q"
      return
    fi
    for text in ${lines[@]+"${lines[@]}"}; do
      printf -v file '%b' "${text%%$'\t'*}"
      korvath_q q "$file"
      korvath_find - '%s: %s' "$q" "${text#*$'\t'}"
    done
  else
    # ls -l shows "+" after the mode of a file with an extended access list
    # (-b: a name's odd bytes as escapes).
    lists=$(
      if [ "$how" = -d ]; then printf '%s\0' "$@"; else find "$@" -print0; fi |
        xargs -0 -r ls -ldUb -- 2>/dev/null | awk 'substr($0, 11, 1) == "+" && n++ < 3'
      exit "$(( ${PIPESTATUS[0]} | ${PIPESTATUS[1]} | ${PIPESTATUS[2]} ))") || st=$?
    [ -z "$lists" ] || mapfile -t lines <<<"$lists"
    if [ "$st" -ne 0 ]; then
      korvath_q q "$1"
      korvath_find - 'ls cannot tell whether %s has access lists' "$q"
      return
    fi
    for text in ${lines[@]+"${lines[@]}"}; do
      korvath_find - 'an access list that root cannot read here (no getfacl: install the package acl): %s' "$text"
    done
  fi
}

# Into korvath_found, "WHO<TAB>TEXT" for each way someone other than root
# may change the paths given (absolute, as named) or what lies in them, or
# for what root cannot tell; WHO is the user who owns it, or "-".
korvath_tree_findings() {
  local -a korvath_queue=("$@") korvath_walked=() korvath_way_folders=()
  local korvath_end korvath_fd i=0 scratch
  korvath_found=()
  if ! korvath_read_mounts; then
    korvath_find - 'root cannot read the mounts (/proc/self/mountinfo), so cannot tell which are FUSE file systems'
    return
  fi
  # A scratch file of root's, gone from its folder at once (in /tmp, as
  # TMPDIR is whatever root's caller left).
  if ! scratch=$(mktemp -p /tmp) || ! exec {korvath_fd}<>"$scratch" || ! rm -f -- "$scratch"; then
    korvath_find - 'root cannot make a scratch file (mktemp)'
    return
  fi
  while [ "$i" -lt "${#korvath_queue[@]}" ]; do
    if [ "$i" -ge 64 ]; then
      korvath_find - 'more symbolic links lead out of it than root follows (64)'
      break
    fi
    korvath_way "${korvath_queue[$i]}"
    i=$((i + 1))
    [ -n "$korvath_end" ] || continue
    ! korvath_within "$korvath_end" ${korvath_walked[@]+"${korvath_walked[@]}"} || continue
    korvath_walked+=("$korvath_end")
    korvath_walk "$korvath_end"
  done
  exec {korvath_fd}>&-
  korvath_acl_findings -d ${korvath_way_folders[@]+"${korvath_way_folders[@]}"}
}

# Why the user $1 (uid $2) cannot run the command in the checkout $3, or
# nothing where they can: it must be an account, and the checkout (and the
# folders given) all theirs and within their reach.
korvath_cannot_run() {
  local user=$1 uid=$2 checkout=$3 at first q u
  korvath_q u "$user"
  if [ "$uid" -eq 0 ]; then
    echo "the checkout is root's"
    return
  fi
  if ! getent passwd "$uid" >/dev/null; then
    echo "the checkout belongs to uid $uid, which has no account"
    return
  fi
  for at in "$checkout" ${korvath_given[@]+"${korvath_given[@]}"}; do
    first=$(find "$at" ! -uid "$uid" -printf '%p\n' -quit 2>/dev/null) || first=$at
    if [ -n "$first" ]; then
      korvath_q q "$first"
      echo "$q is not $u's"
      return
    fi
  done
  korvath_q q "$checkout"
  runuser -u "$user" -- test -w "$checkout" -a -x "$checkout" 2>/dev/null || echo "$u cannot reach $q"
}

# For the command $1 in the checkout $2 (its real path): where any of the
# paths after them (absolute) is not root's alone, refuses and ends the
# command.
korvath_root_tree() {
  local command=$1 checkout=$2 owner uid why from to n=1 q c u
  local -a korvath_found
  shift 2
  korvath_tree_findings "$@"
  [ ${#korvath_found[@]} -gt 0 ] || return 0
  if read -r uid owner < <(stat -c '%u %U' -- "$checkout"); then
    why=$(korvath_cannot_run "$owner" "$uid" "$checkout")
  else
    why="root cannot tell whose the checkout is"
  fi
  # The clone: from where the checkout was cloned (read from its file,
  # nothing of it run), else from the checkout where it is root's (git
  # clones no other user's repository as root).
  from=$(cd / && timeout 10 git config --file "$checkout/.git/config" --get remote.origin.url 2>/dev/null) || from=""
  [ -n "$from" ] || [ "$uid" != 0 ] || from=$checkout
  to=/srv/korvath
  while [ -e "$to" ] || [ -L "$to" ]; do n=$((n + 1)); to=/srv/korvath-$n; done
  korvath_q q "$checkout"
  korvath_q c "$command"
  korvath_q u "$owner"
  {
    echo "$command: refused: others than root may change what root would run in $q:"
    # (Where an access list is named, the mode's group bits are its mask.)
    printf '%s\n' "${korvath_found[@]}" | awk -F '\t' '
      { text[NR] = $2; path = $2; sub(/: its access list lets .*/, "", path); if (path != $2) listed[path] = 1 }
      END {
        for (i = 1; i <= NR; i++) {
          path = text[i]; sub(/: its group .* may write it \(mode [0-7]*\)$/, "", path)
          if (!(path != text[i] && path in listed) && !seen[text[i]]++ && shown++ < 8) print "  " text[i]
        }
      }'
    echo "Root builds, tests and runs only in its own tree, one that only root can change. That rule guards root's"
    echo "own tree alone: in a checkout another user can change, whatever root starts there runs that user's code"
    echo "before any rule can look (this command and its rule were read from it already). Root never runs another"
    echo "user's checkout's commands. Instead:"
    if [ -z "$why" ]; then
      echo "  run the same command as $owner: cd $q && runuser -u $u -- ./$c${korvath_args:-}"
    else
      echo "  no user but root may run it there as it stands ($why);"
    fi
    echo "  or, for the tests that need root, as root in a clone of root's own, in a folder that only root can"
    echo "  change and the user nobody can enter (what you clone runs as root: clone only what you trust):"
    if [ -n "$from" ]; then
      korvath_q q "$from"
      echo "    (umask 022 && git clone -- $q $to) && cd $to && ./$c${korvath_args:-}"
    else
      echo "    a clone of the project's repository: this checkout names none (no remote.origin.url), and git clones"
      echo "    no other user's repository as root"
    fi
  } | LC_ALL=C tr -c '\n -~' '?' >&2
  exit 1
}

if [ "$EUID" -eq 0 ]; then
  korvath_folder=${0%/*}
  [ "$korvath_folder" != "$0" ] || korvath_folder=.
  korvath_command=${korvath_folder##*/}/${0##*/}
  korvath_args=""
  [ $# -eq 0 ] || LC_ALL=C printf -v korvath_args ' %q' "$@"
  if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    # Run as a program: for the command $1.
    korvath_command=${1:-$korvath_command}
    korvath_args=""
  fi
  # The way the checkout was reached: from the real folder the command was
  # started in, where it was named relative to it.
  korvath_started=$korvath_folder/..
  if [[ $korvath_started != /* ]]; then
    cd -P .
    korvath_started=$PWD/$korvath_started
  fi
  cd -P "$korvath_folder/.."
  # The folders given, named from the checkout (as the scripts use them).
  korvath_given=()
  for korvath_folder in ${korvath_also[@]+"${korvath_also[@]}"}; do
    case $korvath_folder in /*) ;; *) korvath_folder=$PWD/$korvath_folder ;; esac
    korvath_given+=("$korvath_folder")
  done
  korvath_root_tree "$korvath_command" "$PWD" "$korvath_started" ${korvath_given[@]+"${korvath_given[@]}"}
  umask 022
else
  cd "$(dirname "$0")/.."
fi
unset korvath_also korvath_given korvath_folder korvath_command korvath_args korvath_started
