#!NETQUOTEVAR:PERLPATH
# KorvaneDirectory.pl: shows Storlane's network wizard the server's folders as the
# shop's scripts see them. On GET it answers the folder it runs in; on a POST of
# "PATH=" and a folder (sent raw) it answers that folder's sub-folders, one per
# line, in name order. The marker is the first line of every answer, and it is
# printed only after the answer is complete: the wizard reads what follows it.
# ScriptVersion: 1
#
# It lists folder names only (never files), reads nothing else and changes nothing
# on the server. The wizard gives it a new random name each time and deletes it
# when its window closes. The values below are filled in by the wizard, each inside
# a single-quoted literal.
use strict;
use Cwd;

package KorvaneTest;
our %Var = (
    PERLPATH => 'NETQUOTEVAR:PERLPATH',
);

package main;

sub ReadBody {
    my $length = defined $ENV{'CONTENT_LENGTH'} ? $ENV{'CONTENT_LENGTH'} : 0;
    return '' unless $length =~ /^\d{1,9}$/;
    $length = 8192 if $length > 8192;
    binmode STDIN;
    my $body = '';
    while (length($body) < $length) {
        my $n = read(STDIN, $body, $length - length($body), length($body));
        last unless $n;
    }
    return $body;
}

# Sub-folder names of $dir in name order; names with line breaks are left out.
sub SubFolders {
    my ($dir) = @_;
    local *DIR;
    opendir(DIR, $dir) or return ();
    my @names = sort grep { $_ ne '.' && $_ ne '..' && !/[\r\n]/ } readdir(DIR);
    closedir(DIR);
    my $prefix = $dir =~ m{/$} ? $dir : "$dir/";
    return grep { -d $prefix . $_ } @names;
}

sub Run {
    my $post = defined $ENV{'REQUEST_METHOD'} && $ENV{'REQUEST_METHOD'} eq 'POST';
    my @lines;
    if ($post) {
        my $body = ReadBody();
        $body =~ s/^PATH=//;
        $body =~ s/[\r\n]+\z//;
        @lines = SubFolders($body) if length $body;
    } else {
        my $here = getcwd();
        @lines = (defined $here ? $here : '');
    }
    binmode STDOUT;
    print "Content-Type: text/plain\n\n";
    print 'KorvaneDirectory', " completed successfully\n";
    print "$_\n" foreach @lines;
}

Run() unless caller;
1;
