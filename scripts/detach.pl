#!/usr/bin/perl
# Runs a command away from its caller's terminal, for root's test run
# (scripts/run-suite.sh: the tests as an unprivileged user, through
# scripts/as-user.sh, and those labelled root):
#   perl scripts/detach.pl [--env NAME,...] [--] COMMAND [ARGS...]
#
# A process whose controlling terminal is root's can push input into it
# (the TIOCSTI ioctl, through any descriptor of it, /dev/tty included) that
# root's shell reads as typed, once the command has ended; one holding a
# descriptor of root's terminal can also read what root types next, change
# its settings, and write sequences that make a terminal answer with input
# of its own. Whatever runs as the unprivileged user is open to every other
# program of that user's. So the command runs in a session of its own,
# which has no controlling terminal (and cannot take root's, the
# controlling terminal of root's session), with standard input /dev/null
# and no descriptor of its caller's but standard output and error, which
# are pipes: this process, which stays in root's session, copies what comes
# through them to its own standard output and error as text, with every
# control character but tab, line feed and carriage return (escape
# sequences among them) shown as "?", as is every byte that is not a
# character in root's encoding (UTF-8, else ASCII) and every bidirectional
# control (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069,
# which turn the text around it), so that nothing written can work as a
# terminal command or show other text than it holds. The carriage return
# is kept: it only moves back to the start of the line.
#
# --env NAME,...: the command gets these variables of this process's
# environment, where it has them, and no other, so that no value stands
# on a command line (which every user may read).
#
# Interrupt, terminate, hang-up and quit signals this process gets (Ctrl-C
# on root's terminal, timeout(1)) are passed on to the command. It ends as
# the command does, with its status (128 + the signal where a signal ended
# it), and takes with it everything the command started, whatever it did
# (closed its output, ignored the signals, or made a session of its own):
# the command runs in a process namespace of its own (unshare(1), with a
# /proc of its own), whose first process, a small init of root's, ends
# when the command ends, and the kernel then ends every other process in
# it. Ended itself (SIGKILL, say), this process takes the namespace with
# it: a small guard of root's that leads the command's session, holds no
# terminal and starts the namespace ends it when this process is gone.
# Where the system refuses a process namespace (a container without the
# right to make one), the guard starts the command itself, and when the
# command ends, or this process is gone, it kills every process left in
# the command's session: a process that made a session of its own then
# outlives the command. Where something left running keeps the pipes open,
# this process stops reading them a second after the command ended.
use strict;
use warnings;
use POSIX qw(WNOHANG _exit setsid);
use IO::Select;

# Run by root, only in a tree that only root can change (scripts/root-tree.sh,
# which refuses and says why anywhere else).
if ($< == 0) {
  my $dir = $0 =~ m{^(.*)/} ? $1 : '.';
  system('bash', "$dir/root-tree.sh", 'scripts/detach.pl') == 0 or exit 1;
}

my $utf8 = (qx(locale charmap 2>/dev/null) // '') =~ /^UTF-?8$/mi;

# What of $bytes (after what $held kept of the piece before) root's
# terminal may be shown; an incomplete character at the end is kept in
# $held for the next piece unless $last.
my $printable = qr/[\t\n\r\x20-\x7e]+/;
my $character = qr/\xc2[\xa0-\xbf]|[\xc3-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]|[\xe1-\xec\xee\xef][\x80-\xbf]{2}
                  |\xed[\x80-\x9f][\x80-\xbf]|\xf0[\x90-\xbf][\x80-\xbf]{2}|[\xf1-\xf3][\x80-\xbf]{3}|\xf4[\x80-\x8f][\x80-\xbf]{2}/x;
# Bidirectional controls, each shown as one "?".
my $bidi = qr/\xd8\x9c|\xe2\x80[\x8e\x8f\xaa-\xae]|\xe2\x81[\xa6-\xa9]/;
my $cut = qr/(?:[\xc2-\xdf]|\xe0[\xa0-\xbf]?|[\xe1-\xec\xee\xef][\x80-\xbf]?|\xed[\x80-\x9f]?
             |\xf0(?:[\x90-\xbf][\x80-\xbf]?)?|[\xf1-\xf3](?:[\x80-\xbf]{1,2})?|\xf4(?:[\x80-\x8f][\x80-\xbf]?)?)\z/x;
sub shown {
  my ($held, $bytes, $last) = @_;
  my $in = $$held . $bytes;
  my $out = '';
  $$held = '';
  pos($in) = 0;
  while (pos($in) < length $in) {
    if ($in =~ /\G($printable)/gc) { $out .= $1; next; }
    if ($utf8) {
      if ($in =~ /\G$bidi/gc) { $out .= '?'; next; }
      if ($in =~ /\G($character)/gc) { $out .= $1; next; }
      if (!$last && $in =~ /\G($cut)/gc) { $$held = $1; last; }
    }
    $in =~ /\G./gcs;
    $out .= '?';
  }
  return $out;
}

sub put {
  my ($fh, $text) = @_;
  while (length $text) {
    my $n = syswrite($fh, $text);
    if (!defined $n) {
      next if $!{EINTR};
      return;
    }
    substr($text, 0, $n) = '';
  }
}

my @passed = qw(INT TERM HUP QUIT);
my ($init, $names);
if (@ARGV && $ARGV[0] eq '--init') {
  $init = 1;
  shift @ARGV;
}
if (@ARGV >= 2 && $ARGV[0] eq '--env') {
  $names = $ARGV[1];
  splice(@ARGV, 0, 2);
}
shift @ARGV if @ARGV && $ARGV[0] eq '--';
@ARGV or die "usage: $0 [--env NAME,...] [--] COMMAND [ARGS...]\n";

sub status_code {
  my ($status) = @_;
  return $status & 127 ? 128 + ($status & 127) : $status >> 8;
}

# The command's own process: the signals as they are by default, the
# variables named alone, then the command.
sub run_command {
  $SIG{$_} = 'DEFAULT' for @passed;
  if (defined $names) {
    my %named = map { $_ => 1 } split /,/, $names;
    delete @ENV{grep { !$named{$_} } keys %ENV};
  }
  no warnings qw(exec);
  exec { $ARGV[0] } @ARGV or print STDERR "detach: cannot run $ARGV[0]: $!\n";
  _exit(127);
}

if ($init) {
  # The first process of the command's namespace: it starts the command,
  # takes what is left to it as it ends, and ends with the command's
  # status, upon which the kernel ends every other process of the
  # namespace. (The signals passed on reach the command straight: they
  # are ignored here, as the first process of a namespace ignores them
  # anyway.)
  my $command = fork() // do { print STDERR "detach: fork: $!\n"; _exit(127) };
  run_command() if $command == 0;
  while (1) {
    my $pid = waitpid(-1, 0);
    next if $pid == -1 && $!{EINTR};
    _exit(127) if $pid == -1;
    _exit(status_code($?)) if $pid == $command;
  }
}

# How the command gets a process namespace of its own, with a /proc of its
# own (so that a process's number there is its number in /proc, as
# programs expect), mounts made outside still reaching it.
my @unshare = qw(unshare --pid --fork --kill-child --mount-proc --propagation slave --);
sub namespace_allowed {
  my $probe = fork() // return 0;
  if ($probe == 0) {
    open(STDOUT, '>', '/dev/null');
    open(STDERR, '>', '/dev/null');
    no warnings qw(exec);
    exec { $unshare[0] } @unshare, 'true';
    _exit(127);
  }
  waitpid($probe, 0);
  return $? == 0;
}

# Kills every process of the session that leads it but itself, until none
# is left.
sub sweep_session {
  for (1 .. 50) {
    my @left = grep { $_ != $$ } session_members($$);
    last unless @left;
    kill 'KILL', @left;
    select(undef, undef, undef, 0.05);
  }
}

my ($guard, $got);
$SIG{$_} = sub { $got = $_[0]; kill $_[0], -$guard if $guard } for @passed;
# Standard output and error that are one file (a terminal, or "> log 2>&1")
# share one pipe, which keeps the order of what the command writes to each.
my @out = stat(STDOUT);
my @err = stat(STDERR);
my $shared = @out && @err && $out[0] == $err[0] && $out[1] == $err[1];
pipe(my $out_r, my $out_w) or die "detach: pipe: $!\n";
my ($err_r, $err_w);
if ($shared) {
  ($err_r, $err_w) = ($out_r, $out_w);
} else {
  pipe($err_r, $err_w) or die "detach: pipe: $!\n";
}
pipe(my $life_r, my $life_w) or die "detach: pipe: $!\n";
$guard = fork() // die "detach: fork: $!\n";
if ($guard == 0) {
  # The guard: the leader of a session of its own, with no terminal. The
  # command gets the signals passed on; the guard ends when it does.
  $SIG{$_} = 'IGNORE' for @passed;
  close $out_r;
  close $err_r;
  close $life_w;
  defined setsid() or do { print STDERR "detach: setsid: $!\n"; _exit(127) };
  open(STDIN, '<', '/dev/null') or do { print STDERR "detach: /dev/null: $!\n"; _exit(127) };
  open(STDOUT, '>&', $out_w) or _exit(127);
  open(STDERR, '>&', $err_w) or _exit(127);
  close $out_w;
  close $err_w;
  # No other descriptor of the caller's goes along (the lifeline is
  # closed when the command starts, as perl's own pipes are).
  my @open;
  if (opendir(my $dir, '/proc/self/fd')) {
    @open = grep { /^\d+$/ } readdir $dir;
    closedir $dir;
  } else {
    @open = (3 .. 1023);
  }
  POSIX::close($_) for grep { $_ > 2 && $_ != fileno($life_r) } @open;
  my $namespace = namespace_allowed();
  my $command = fork() // do { print STDERR "detach: fork: $!\n"; _exit(127) };
  if ($command == 0) {
    run_command() unless $namespace;
    no warnings qw(exec);
    exec { $unshare[0] } @unshare, $^X, $0, '--init', (defined $names ? ('--env', $names) : ()), '--', @ARGV;
    print STDERR "detach: cannot run $unshare[0]: $!\n";
    _exit(127);
  }
  my $lifeline = IO::Select->new($life_r);
  while (1) {
    if (waitpid($command, WNOHANG) == $command) {
      my $code = status_code($?);
      sweep_session() unless $namespace;
      _exit($code);
    }
    next unless $lifeline->can_read(0.2);
    # Root's side is gone (nothing is ever written to the lifeline): so is
    # the command's namespace (unshare's end ends its first process), and
    # every process of this session.
    kill 'KILL', $command;
    sweep_session();
    _exit(137);
  }
}
close $out_w;
close $err_w unless $shared;
close $life_r;

my $reading = IO::Select->new($out_r);
$reading->add($err_r) unless $shared;
my %to = (fileno($out_r) => \*STDOUT);
$to{fileno $err_r} = \*STDERR unless $shared;
my %held = map { $_ => '' } keys %to;
my ($status, $ended);
while ($reading->count) {
  my @ready = $reading->can_read(defined $status ? 0.1 : 0.2);
  for my $h (@ready) {
    my $fd = fileno $h;
    my $n = sysread($h, my $buf, 65536);
    next if !defined $n && $!{EINTR};
    if (!$n) {
      put($to{$fd}, shown(\$held{$fd}, '', 1));
      $reading->remove($h);
      close $h;
      next;
    }
    put($to{$fd}, shown(\$held{$fd}, $buf, 0));
  }
  if (!defined $status) {
    if (waitpid($guard, WNOHANG) == $guard) {
      $status = $?;
      $ended = time;
    }
  } elsif (!@ready || time - $ended > 1) {
    last; # the command ended: what it left running may keep the pipes
  }
}
put($to{$_}, shown(\$held{$_}, '', 1)) for keys %held;
if (!defined $status) {
  waitpid($guard, 0);
  $status = $?;
}
end_as(status_code($status), $got);

# Ends with the command's status $code. Where the signal $got, passed on,
# ended the command, this process ends by it too, so that a shell waiting
# for it sees what it sent (and, for Ctrl-C, stops as well).
sub end_as {
  my ($code, $got) = @_;
  if ($got && $code == 128 + POSIX->can("SIG$got")->()) {
    $SIG{$got} = 'DEFAULT';
    kill $got, $$;
  }
  exit $code;
}

# The processes of session $sid that have not ended.
sub session_members {
  my ($sid) = @_;
  my @members;
  opendir(my $proc, '/proc') or return ();
  for my $pid (grep { /^\d+$/ } readdir $proc) {
    open(my $fh, '<', "/proc/$pid/stat") or next;
    my $stat = <$fh> // next;
    close $fh;
    # pid (comm) state ppid pgrp session ...; comm may hold anything,
    # and the last ")" ends it.
    my ($state, $session) = $stat =~ /^\d+ \(.*\) (\S+) -?\d+ -?\d+ (\d+) /s or next;
    push @members, $pid if $session == $sid && $state ne 'Z';
  }
  closedir $proc;
  return @members;
}
