#!/usr/bin/perl
# SPDX-License-Identifier: GPL-2.0-or-later
# check-menus.pl CATALOGUE.po: the menu paths of a catalogue must keep their shape (as many
# parts as the English), name each menu exactly as its own translation does without the "_",
# and give no two items of one menu (nor two menus of the bar) the same mnemonic key.
use strict;
use warnings;
binmode STDOUT, ':utf8';
binmode STDERR, ':utf8';

my ($file) = @ARGV;
open my $in, '<:utf8', $file or die "$file: $!\n";
my (%msg, $cur, $id);
my @order;
while (my $line = <$in>) {
    next if $line =~ /^#~/;
    if ($line =~ /^(msgid|msgstr|msgid_plural|msgstr\[0\]|msgctxt)\s+"(.*)"\s*$/) {
        $cur = $1;
        if ($cur eq 'msgid') { $id = $2; }
        elsif ($cur eq 'msgstr') { $msg{$id} = $2; push @order, $id; }
        next;
    }
    if ($line =~ /^"(.*)"\s*$/ && defined $cur) {
        if ($cur eq 'msgid') { $id .= $1; }
        elsif ($cur eq 'msgstr') { $msg{$id} .= $1; }
        next;
    }
    $cur = undef if $line =~ /^\s*$/;
}
close $in;

my $errors = 0;
sub complain { print STDERR "$file: @_\n"; $errors++; }

sub strip { my ($s) = @_; $s =~ s/_//g; return $s; }
sub parent { my ($s) = @_; $s =~ s{/[^/]*$}{}; return $s; }
sub label { my ($s) = @_; $s =~ s{^.*/}{}; return $s; }
sub mnemonic {
    my ($s) = @_;
    my @keys = label($s) =~ /_(.)/g;
    return @keys == 1 ? lc $keys[0] : undef;
}

my @paths = grep { m{^/} } @order;
my %menu_of; # "/File" => translation of "/_File"
for my $id (@paths) {
    $menu_of{strip($id)} = $msg{$id} if ($id =~ tr{/}{}) == 1;
}
my %seen; # English menu => mnemonic key => English path
for my $id (@paths) {
    my $tr = $msg{$id};
    next if $tr eq '';
    if ($tr !~ m{^/} || ($tr =~ tr{/}{}) != ($id =~ tr{/}{})) {
        complain("\"$tr\" for \"$id\" must have as many \"/\" parts");
        next;
    }
    my $menu = parent(strip($id));
    if ($menu ne '') {
        my $want = defined $menu_of{$menu} ? strip($menu_of{$menu}) : undef;
        complain("\"$tr\" names its menu \"" . parent($tr) . "\", not \"$want\"")
            if defined $want && parent($tr) ne $want;
    }
    my $key = mnemonic($tr);
    if (!defined $key) {
        complain("\"$tr\" for \"$id\" must have one mnemonic \"_\"");
        next;
    }
    if (my $other = $seen{$menu}{$key}) {
        complain("\"$tr\" and \"$msg{$other}\" share the mnemonic \"$key\"");
    }
    $seen{$menu}{$key} = $id;
}
exit($errors ? 1 : 0);
