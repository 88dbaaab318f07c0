#!/usr/bin/perl
# Runs a command with no terminal of its caller's, for root running what
# another user controls (scripts/as-user.sh):
#   perl scripts/detach.pl [--] COMMAND [ARGS...]
#   ... | perl scripts/detach.pl --filter
#
# A process whose controlling terminal is root's can push input into it
# (the TIOCSTI ioctl, through any descriptor of it, /dev/tty included) that
# root's shell reads as typed, once the command has ended; one holding a
# descriptor of root's terminal can also read what root types next, change
# its settings, and write sequences that make a terminal answer with input
# of its own. So the command runs in a session of its own, which has no
# controlling terminal (and cannot take root's, the controlling terminal
# of root's session), with standard input /dev/null and no descriptor of
# its caller's but standard output and error, which are pipes: this
# process, which stays in root's session, copies what comes through them
# to its own standard output and error as text, with every control
# character but tab, line feed and carriage return (escape sequences
# among them) shown as "?", as is every byte that is not a character in
# root's encoding (UTF-8, else ASCII), so that nothing written can work
# as a terminal command. The carriage return is kept: it only moves back
# to the start of the line (a build's progress line writes over itself).
#
# Interrupt, terminate, hang-up and quit signals this process gets (Ctrl-C
# on root's terminal, timeout(1)) are passed on to the command. It ends as
# the command does, with its status (128 + the signal where a signal ended
# it); where something the command left running keeps the pipes open, it
# stops reading them a second after the command ended. Ended itself
# (SIGKILL, say), it takes the command's whole session with it: a small
# guard of root's that leads that session, holds no terminal and starts the
# command, kills every process of the session when this process is gone.
#
# --filter copies standard input to standard output the same way (root
# showing a file another user wrote).
use strict;
use warnings;
use POSIX qw(WNOHANG _exit setsid);
use IO::Select;

my $utf8 = (qx(locale charmap 2>/dev/null) // '') =~ /^UTF-?8$/mi;

# What of $bytes (after what $held kept of the piece before) root's
# terminal may be shown; an incomplete character at the end is kept in
# $held for the next piece unless $last.
my $printable = qr/[\t\n\r\x20-\x7e]+/;
my $character = qr/\xc2[\xa0-\xbf]|[\xc3-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]|[\xe1-\xec\xee\xef][\x80-\xbf]{2}
                  |\xed[\x80-\x9f][\x80-\xbf]|\xf0[\x90-\xbf][\x80-\xbf]{2}|[\xf1-\xf3][\x80-\xbf]{3}|\xf4[\x80-\x8f][\x80-\xbf]{2}/x;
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

if (@ARGV && $ARGV[0] eq '--filter') {
  my $held = '';
  while (1) {
    my $n = sysread(STDIN, my $buf, 65536);
    if (!defined $n) { next if $!{EINTR}; last; }
    last if $n == 0;
    put(\*STDOUT, shown(\$held, $buf, 0));
  }
  put(\*STDOUT, shown(\$held, '', 1));
  exit 0;
}
shift @ARGV if @ARGV && $ARGV[0] eq '--';
@ARGV or die "usage: $0 [--] COMMAND [ARGS...] | $0 --filter\n";

my @passed = qw(INT TERM HUP QUIT);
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
  # The guard: the leader of a session of its own, with no terminal.
  $SIG{$_} = sub { } for @passed; # the command gets them; it ends when the command does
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
  my $command = fork() // do { print STDERR "detach: fork: $!\n"; _exit(127) };
  if ($command == 0) {
    $SIG{$_} = 'DEFAULT' for @passed;
    no warnings qw(exec);
    exec { $ARGV[0] } @ARGV or print STDERR "detach: cannot run $ARGV[0]: $!\n";
    _exit(127);
  }
  my $lifeline = IO::Select->new($life_r);
  while (1) {
    my $ended = waitpid($command, WNOHANG);
    _exit($? & 127 ? 128 + ($? & 127) : $? >> 8) if $ended == $command;
    next unless $lifeline->can_read(0.2);
    # Root's side is gone (nothing is ever written to the lifeline): so is
    # every process of this session.
    for (1 .. 50) {
      my @left = grep { $_ != $$ } session_members($$);
      last unless @left;
      kill 'KILL', @left;
      select(undef, undef, undef, 0.05);
    }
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
my $code = $status & 127 ? 128 + ($status & 127) : $status >> 8;
# Where a signal passed on ended the command, this process ends by it too,
# so that a shell waiting for it sees what it sent (and, for Ctrl-C, stops
# as well).
if ($got && $code == 128 + POSIX->can("SIG$got")->()) {
  $SIG{$got} = 'DEFAULT';
  kill $got, $$;
}
exit $code;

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
