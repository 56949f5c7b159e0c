#!/usr/bin/perl
# Makes the sample settings and the page sentrel.cfg(5) from one table of the
# keys (settings.table), so that both name the same keys, defaults and meanings.
#   settings_files.pl sample TABLE > sentrel.cfg
#   settings_files.pl man TABLE VERSION DATE > sentrel.cfg.5
use strict;
use warnings;

my ($what, $table, $version, $date) = @ARGV;
die "usage: settings_files.pl sample|man TABLE [VERSION DATE]\n"
  unless defined $table && ($what eq 'sample' || ($what eq 'man' && defined $date));

# The groups in order, each a title, a text (or none) and its keys (name,
# default, meaning).
my @groups;
open(my $in, '<', $table) or die "settings_files.pl: cannot read $table: $!\n";
while (my $line = <$in>) {
  chomp $line;
  next if $line eq '' || $line =~ /^#/;
  if ($line =~ /^= (.+)$/) {
    push @groups, { title => $1, text => '', keys => [] };
    next;
  }
  if ($line =~ /^> (.+)$/ && @groups) {
    $groups[-1]{text} = $1;
    next;
  }
  my ($key, $default, $meaning) = split /\t/, $line, -1;
  die "settings_files.pl: $table: a key's line needs three fields: $line\n" unless defined $meaning && @groups;
  push @{ $groups[-1]{keys} }, { key => $key, default => $default, meaning => $meaning };
}
close $in;

# Text broken into lines of at most $width characters, each after $lead.
sub wrapped {
  my ($text, $lead, $width) = @_;
  my ($out, $line) = ('', '');
  for my $word (split / +/, $text) {
    if ($line ne '' && length($lead . $line . ' ' . $word) > $width) {
      $out .= "$lead$line\n";
      $line = $word;
    } else {
      $line = $line eq '' ? $word : "$line $word";
    }
  }
  return $out . ($line eq '' ? '' : "$lead$line\n");
}

sub sample {
  my $intro = <<'END';
Settings of sentrel, the instant-mix watcher. One Key=Value a line; lines that begin with #, ;, /, an apostrophe or a blank are comments. The key is everything before the first '=' (no blanks around it), the value everything after it; a value in double quotes loses its first and last character. Every setting below shows its built-in default: remove the '#' and change the value to set it. The watcher reads this file at start-up and on SIGHUP: systemctl reload sentrel. Every key is told in sentrel.cfg(5).
END
  chomp $intro;
  print wrapped($intro, '# ', 78);
  for my $group (@groups) {
    print "\n", wrapped("== $group->{title} ==", '# ', 78);
    print wrapped($group->{text}, '# ', 78), "#\n" if $group->{text} ne '';
    for my $k (@{ $group->{keys} }) {
      print wrapped($k->{meaning}, '# ', 78), "#$k->{key}=$k->{default}\n";
    }
  }
}

# Text for roff: backslashes and hyphens escaped, quotes typeset, and no line
# that begins with a control character.
sub roff {
  my ($text) = @_;
  $text =~ s/\\/\\e/g;
  $text =~ s/-/\\-/g;
  $text =~ s/^([.'])/\\&$1/mg;
  return $text;
}

sub man {
  print <<"END";
.\\" Made by settings_files.pl from settings.table.
.TH SENTREL.CFG 5 "$date" "sentrel $version" "File Formats"
.nh
.ad l
.SH NAME
sentrel.cfg \\- the settings of the instant\\-mix watcher sentrel
.SH SYNOPSIS
.I /etc/sentrel/sentrel.cfg
.SH DESCRIPTION
.BR sentrel (1)
reads its settings once at start\\-up from
.IR /etc/sentrel/sentrel.cfg
(the service), from
.I sentrel.cfg
beside the program (a copy in a folder of its own), or from the file that
.B \\-\\-config
names.
Every key has a built\\-in default, so the watcher also runs without the file;
the packaged file names every key, commented out, with its default.
After a change:
.BR "systemctl reload sentrel"
(SIGHUP), which reads the file again as soon as no playlist generation runs.
.PP
The file is plain text, one
.IB Key = Value
a line:
.IP \\(bu 2
Empty lines, lines without
.BR = ,
and lines that begin with a blank,
.BR ; ,
.BR / ,
an apostrophe or
.B #
are comments.
.IP \\(bu 2
The key is everything before the first
.BR = ,
exactly as written: a blank or tab before the
.B =
makes it match nothing (the log names such a key).
Keys ignore the case of their letters.
.IP \\(bu 2
The value is everything after the first
.BR = ,
blanks included.
An empty value leaves the setting alone.
A value in double quotes loses its first and its last character
.RB ( ATPassword=\\(dq\\(dq
sets an empty password).
A value that holds a line break, a tab or another control character is
skipped, and the log names its key.
.IP \\(bu 2
A key given twice takes its last value; unknown keys are ignored.
.IP \\(bu 2
Paths and file names hold at most 259 characters, the password 127 and the
display lines 43; a longer value is cut, and the log names the key (never the
value).
Numbers are read as in C:
.B 250ms
is 250,
.B \\-5
is \\-5; a value without digits, such as
.BR fast ,
is no number: the line is skipped, the key keeps its value, and the log names
the key.
Values beyond the 32\\-bit range are held at its limit; a time below its least
value (see
.BR SETTINGS )
is raised to it, and the log names the key and the value used.
.SH SETTINGS
END
  for my $group (@groups) {
    print ".SS ", roff($group->{title}), "\n";
    print roff($group->{text}), "\n" if $group->{text} ne '';
    for my $k (@{ $group->{keys} }) {
      my $default = $k->{default};
      my $shown = $default eq '' ? 'empty' : $default =~ /^-?[0-9]+$/ ? "\\fB$default\\fR"
                                            : '\\(lq' . roff($default) . '\\(rq';
      print ".TP\n.B $k->{key}\n", roff($k->{meaning}), "\nDefault: $shown.\n";
    }
  }
  print <<'END';
.SH EXAMPLE
.RS
.nf
BaseMonitorDir=/srv/ATCommand
PlaylistOutputFilename=/srv/ATCommand/Auto Generated Playlist.m3u
ATPassword=secret
DelayBeforeSongCheck=3000
.fi
.RE
.SH FILES
.TP
.I /etc/sentrel/sentrel.cfg
The settings of the service, root:sentrel, mode 0640: only root may change
them, only root and the service may read them, as they may hold the players'
password.
.SH SEE ALSO
.BR sentrel (1),
.BR systemctl (1)
END
}

$what eq 'sample' ? sample() : man();
