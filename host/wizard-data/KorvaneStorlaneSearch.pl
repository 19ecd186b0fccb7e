#!NETQUOTEVAR:PERLPATH
# KorvaneStorlaneSearch.pl: looks for the catalog directory ("kcatalog") as the
# shop's scripts see it and tells Storlane's network wizard the path from the
# folder the scripts run in. It tries CATALOGPATH, then the usual web root names
# next to and above that folder, then searches the folders around it, three levels
# deep at most. Answer lines "path:" ("passed" or "not found") and "name:" (the
# path found); the marker follows.
# ScriptVersion: 1
#
# It only looks at folder names (never at files, never through links), visits at
# most 5000 folders and changes nothing on the server. The values below are filled
# in by the wizard, each inside a single-quoted literal.
use strict;

package KorvaneTest;
our %Var = (
    PERLPATH    => 'NETQUOTEVAR:PERLPATH',
    CATALOGPATH => 'NETQUOTEVAR:CATALOGPATH',
);

package main;

my $Catalog = 'kcatalog';
my $MaxFolders = 5000;
my $MaxDepth = 3;
my @WebRoots = ('public_html', 'htdocs', 'www', 'httpdocs', 'html', 'web', 'wwwroot', 'webroot');

sub IsCatalog {
    my ($path) = @_;
    return !-l $path && -d _ && $path =~ m{(?:^|/)\Q$Catalog\E$};
}

sub Guesses {
    my @list;
    (my $given = $KorvaneTest::Var{'CATALOGPATH'}) =~ s{(?<=.)/+$}{};
    push @list, $given if length $given;
    foreach my $up ('.', '..', '../..') {
        push @list, "$up/$Catalog";
        push @list, "$up/$_/$Catalog" foreach @WebRoots;
    }
    return @list;
}

# Sub-folders of $dir in name order, links and odd names left out.
sub SubFolders {
    my ($dir) = @_;
    local *DIR;
    opendir(DIR, $dir) or return ();
    my @names = sort grep { $_ ne '.' && $_ ne '..' && !/[\x00-\x1f\x7f]/ } readdir(DIR);
    closedir(DIR);
    return grep { !-l "$dir/$_" && -d _ } @names;
}

# Breadth first from each start, so the nearest catalog wins.
sub Search {
    my $visited = 0;
    foreach my $start ('..', '../..') {
        my @queue = ([$start, 0]);
        while (@queue) {
            my ($dir, $depth) = @{ shift @queue };
            foreach my $name (SubFolders($dir)) {
                return undef if ++$visited > $MaxFolders;
                my $path = "$dir/$name";
                return $path if $name eq $Catalog;
                push @queue, [$path, $depth + 1] if $depth + 1 < $MaxDepth;
            }
        }
    }
    return undef;
}

sub Find {
    foreach my $guess (Guesses()) {
        return $guess if IsCatalog($guess);
    }
    return Search();
}

sub Run {
    my $found = Find();
    $found =~ s{^\./}{} if defined $found;
    binmode STDOUT;
    print "Content-Type: text/plain\n\n";
    print 'path: ', (defined $found ? 'passed' : 'not found'), "\n";
    print 'name: ', (defined $found ? $found : ''), "\n";
    print 'KorvaneStorlaneSearch', " completed successfully\n";
}

Run() unless caller;
1;
