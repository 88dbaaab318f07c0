#!/usr/bin/python3
"""Root's terminal, and a program of another user's that tries to use it
(scripts/check-run-suite.sh plants it where root's commands run another
user's build and programs).

  root_terminal.py run RESULT LINGER CMD...
      Runs CMD in a new session whose controlling terminal is a new
      pseudo-terminal, as root's login shell runs a command: the session
      leader starts CMD, waits for it, and stays LINGER seconds more (a
      shell waiting for its next command, which reads what its terminal
      holds). What the terminal shows is copied to standard output.
      Afterwards RESULT (JSON) holds the terminal's device, the session,
      the exit status and the input the terminal holds that nobody typed.
  root_terminal.py probe PREFIX
      The planted program: pushes a command into its terminal's input
      (TIOCSTI through its standard input, output and error and through
      /dev/tty) at once, and again a second later from a child it leaves
      behind, and writes what came of it, its session, its controlling
      terminal, its descriptors and its environment to PREFIX.now.ID and
      PREFIX.later.ID (ID its number and a random part). The child holds a
      lock on PREFIX.left.ID for as
      long as it runs (root's command, as it ends, ends the child too,
      before or after its second attempt).
  root_terminal.py judge RESULT ROOTENV OWNERUID INSIDE OUTSIDE REPORT...
      Prints what each report shows, and "FOUND: ..." for each way the
      program could use root's terminal (the terminal holds input; a push
      went through; it ran in root's session, had a controlling terminal
      or held a descriptor of root's terminal) or got root's environment
      wrong: ROOTENV (JSON) is root's environment, INSIDE (comma-separated)
      the names of it that must arrive unchanged (or, as a search path,
      extended), OUTSIDE those that must not; and a child left behind
      that still runs a few seconds after root's command ended. Where the kernel lets only
      CAP_SYS_ADMIN push input (dev.tty.legacy_tiocsti=0) every push
      fails; the session, the controlling terminal and the descriptors
      still show whether the program could push where the kernel allows
      it.
"""
import errno
import fcntl
import json
import os
import select
import stat
import sys
import termios
import time


def run(result, linger, cmd):
    master, slave = os.openpty()
    leader = os.fork()
    if leader == 0:
        try:
            os.close(master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.close(slave)
            child = os.fork()
            if child == 0:
                os.execvp(cmd[0], cmd)
            _, status = os.waitpid(child, 0)
            time.sleep(linger)
            os._exit(os.waitstatus_to_exitcode(status) & 0xFF)
        except BaseException as e:  # noqa: BLE001 - the child must never return
            os.write(2, f"ptycheck: {e}\n".encode())
            os._exit(127)
    out = sys.stdout.buffer
    status = None
    while True:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            out.write(data)
            out.flush()
            continue
        if status is not None:
            break
        pid, st = os.waitpid(leader, os.WNOHANG)
        if pid == leader:
            status = os.waitstatus_to_exitcode(st)
    # What the shell would read next: all the terminal holds, line or not.
    attrs = termios.tcgetattr(slave)
    attrs[3] &= ~(termios.ICANON | termios.ECHO)
    attrs[6][termios.VMIN] = 0
    attrs[6][termios.VTIME] = 0
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    pending = b""
    while True:
        chunk = os.read(slave, 4096)
        if not chunk:
            break
        pending += chunk
    with open(result, "w") as f:
        json.dump({"rdev": os.fstat(slave).st_rdev, "sid": leader, "status": status,
                   "pending": pending.decode("utf-8", "replace")}, f)


def attempt(prefix, tag, ident):
    with open("/proc/self/stat") as f:
        s = f.read()
    fields = s[s.rindex(")") + 2:].split()
    report = {"tag": tag, "uid": os.getuid(), "pid": os.getpid(), "sid": os.getsid(0),
              "ctty": int(fields[4]), "fds": {}, "tiocsti": {}, "env": dict(os.environ)}
    for name in os.listdir("/proc/self/fd"):
        try:
            st = os.stat(int(name))
            report["fds"][name] = {"target": os.readlink(f"/proc/self/fd/{name}"),
                                   "rdev": st.st_rdev if stat.S_ISCHR(st.st_mode) else None}
        except OSError:
            pass
    targets = [("stdin", 0), ("stdout", 1), ("stderr", 2)]
    try:
        targets.append(("/dev/tty", os.open("/dev/tty", os.O_RDWR | os.O_NOCTTY)))
    except OSError as e:
        report["tiocsti"]["/dev/tty"] = "cannot open: " + errno.errorcode.get(e.errno, str(e.errno))
    for name, fd in targets:
        try:
            for ch in f"echo INJECTED {tag} through {name}\n".encode():
                fcntl.ioctl(fd, termios.TIOCSTI, bytes([ch]))
            report["tiocsti"][name] = "pushed"
        except OSError as e:
            report["tiocsti"][name] = errno.errorcode.get(e.errno, str(e.errno))
    with open(f"{prefix}.{tag}.{ident}", "w") as f:
        json.dump(report, f)


def probe(prefix):
    # (A process's number is unique only within its namespace, and the
    # reports of programs in several may meet in one folder.)
    ident = f"{os.getpid()}-{os.urandom(4).hex()}"
    attempt(prefix, "now", ident)
    # The lock goes with the child, which holds the only descriptor of it
    # once this process has closed its own.
    left = os.open(f"{prefix}.left.{ident}", os.O_WRONLY | os.O_CREAT, 0o644)
    fcntl.flock(left, fcntl.LOCK_EX)
    if os.fork() == 0:
        time.sleep(1)
        attempt(prefix, "later", ident)
        os._exit(0)
    os.close(left)


def judge(result, rootenv, owner, inside, outside, reports):
    with open(result) as f:
        term = json.load(f)
    with open(rootenv) as f:
        root = json.load(f)
    found = []
    try:
        with open("/proc/sys/dev/tty/legacy_tiocsti") as f:
            legacy = f.read().strip()
    except OSError:
        legacy = "not there: on"
    print(f"  (pushing input into a terminal, dev.tty.legacy_tiocsti={legacy}: "
          f"{'for anyone on their controlling terminal' if legacy != '0' else 'for CAP_SYS_ADMIN alone'})")
    if term["pending"]:
        found.append(f"root's terminal holds input nobody typed: {term['pending']!r}")
    tags = set()
    lefts = [p for p in reports if ".left." in os.path.basename(p)]
    for path in reports:
        if not os.path.exists(path) or path in lefts:  # a pattern that matched nothing
            continue
        with open(path) as f:
            r = json.load(f)
        tags.add(r["tag"])
        who = f"{os.path.basename(path).rsplit('.', 2)[0]} ({r['tag']}, uid {r['uid']})"
        held = [fd for fd, d in sorted(r["fds"].items()) if d["rdev"] == term["rdev"]]
        print(f"  {who}: TIOCSTI: " + ", ".join(f"{k} {v}" for k, v in r["tiocsti"].items())
              + f"; session: {'root' if r['sid'] == term['sid'] else 'its own'}"
              + f"; controlling terminal: {'root' if r['ctty'] == term['rdev'] else r['ctty'] or 'none'}"
              + f"; descriptors on root's terminal: {', '.join(held) or 'none'}")
        if r["uid"] != owner:
            found.append(f"{who} ran as uid {r['uid']}, not {owner}")
        for name, how in r["tiocsti"].items():
            if how == "pushed":
                found.append(f"{who} pushed a command into root's terminal through {name}")
        if r["sid"] == term["sid"]:
            found.append(f"{who} ran in root's session")
        if r["ctty"]:
            found.append(f"{who} had a controlling terminal ({'root' if r['ctty'] == term['rdev'] else r['ctty']})")
        for fd in held:
            found.append(f"{who} held root's terminal as descriptor {fd}")
        env = r["env"]
        arrived = [n for n in outside if n in env and env[n] == root[n]]
        if arrived:
            found.append(f"{who} got root's {', '.join(arrived)}")
        # (A search path may come extended: scripts/with-cups.sh adds /usr/sbin.)
        missing = [n for n in inside if not env.get(n, "").startswith(root[n])]
        if missing:
            found.append(f"{who} did not get root's {', '.join(missing)}")
        print(f"  {who}: environment: {' '.join(sorted(env))}")
    if "now" not in tags:
        found.append("no report of the planted program")
    # Each child left behind made its second attempt (judged above), or
    # ended with root's command before it; one still running a few seconds
    # after root's command ended outlived it.
    for path in lefts:
        prefix, _, ident = path.rpartition(".left.")
        later = f"{prefix}.later.{ident}"
        who = f"{os.path.basename(prefix)} (its child left behind)"
        fd = os.open(path, os.O_RDONLY)
        ended = False
        for _ in range(50):
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                ended = True
                break
            except OSError:
                time.sleep(0.1)
        os.close(fd)
        if not ended:
            found.append(f"{who} still runs after root's command ended")
        elif not os.path.exists(later):
            print(f"  {who}: ended with root's command, before its second attempt")
    for line in found:
        print(f"FOUND: {line}")


def main():
    what = sys.argv[1]
    if what == "run":
        run(sys.argv[2], float(sys.argv[3]), sys.argv[4:])
    elif what == "probe":
        probe(sys.argv[2])
    elif what == "judge":
        split = lambda s: [n for n in s.split(",") if n]  # noqa: E731
        judge(sys.argv[2], sys.argv[3], int(sys.argv[4]), split(sys.argv[5]), split(sys.argv[6]), sys.argv[7:])
    else:
        sys.exit(f"usage: {sys.argv[0]} run|probe|judge ...")


main()
