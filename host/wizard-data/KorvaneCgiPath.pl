#!NETQUOTEVAR:PERLPATH
# KorvaneCgiPath.pl: tells Storlane's network wizard how the shop's scripts see the
# catalog directory. On GET it goes to the directory named by CATALOGPATH (relative
# paths start where the server runs its scripts, as for the shop's own scripts),
# writes the sample page KorvaneCgiTestSample.html there, reads it back, and
# reports the server's operating system, whether scripts run in their own folder,
# and how far the file system's clock is from the server's (file time minus server
# time, in seconds). On a POST of "ACTION=DELETE" it deletes the sample page.
# Answer lines carry "passed" or a short reason; the marker follows.
# ScriptVersion: 1
#
# The sample page is the only file it ever writes or deletes. The values below are
# filled in by the wizard, each inside a single-quoted literal.
use strict;
use Fcntl;

package KorvaneTest;
our %Var = (
    PERLPATH    => 'NETQUOTEVAR:PERLPATH',
    CATALOGPATH => 'NETQUOTEVAR:CATALOGPATH',
);

package main;

my $Sample = 'KorvaneCgiTestSample.html';

sub OneLine {
    my ($text) = @_;
    $text = 'unknown error' unless defined $text && length $text;
    $text =~ s/[\r\n]+/ /g;
    return $text;
}

sub ReadBody {
    my $length = defined $ENV{'CONTENT_LENGTH'} ? $ENV{'CONTENT_LENGTH'} : 0;
    return '' unless $length =~ /^\d{1,9}$/;
    $length = 4096 if $length > 4096;
    binmode STDIN;
    my $body = '';
    while (length($body) < $length) {
        my $n = read(STDIN, $body, $length - length($body), length($body));
        last unless $n;
    }
    return $body;
}

sub CatalogDirectory {
    my $dir = $KorvaneTest::Var{'CATALOGPATH'};
    $dir =~ s{(?<=.)/+$}{};
    return $dir;
}

sub SamplePath { return CatalogDirectory() . '/' . $Sample; }

# "passed" when the current folder is the folder this script lives in.
sub RunsInOwnFolder {
    my $script = $ENV{'SCRIPT_FILENAME'};
    $script = $0 unless defined $script && length $script;
    (my $folder = $script) =~ s{/[^/]*$}{};
    $folder = '/' if $folder eq '';
    my @here = stat('.');
    my @there = stat($folder);
    return 'unknown' unless @here && @there;
    return ($here[0] == $there[0] && $here[1] == $there[1]) ? 'passed' : 'scripts run in another folder';
}

sub Probe {
    my %answer = (
        'operating system' => $^O,
        'directory' => 'passed', 'write' => 'not tried', 'read' => 'not tried',
        'exe in cgi' => RunsInOwnFolder(), 'fs clock' => 0,
    );
    my $dir = CatalogDirectory();
    unless (length $dir && -d $dir) {
        $answer{'directory'} = length $dir ? OneLine("$!") : 'no catalog path given';
        $answer{'directory'} = 'not a directory' if length $dir && -e $dir;
        return %answer;
    }
    my $page = '<html><head><title>Storlane</title></head><body>'
        . 'KorvaneCgiTestSample test successful</body></html>' . "\n";
    local *SAMPLE;
    # A fresh file (never through a link someone left under that name).
    unlink(SamplePath()) if -l SamplePath() || -f _;
    if (sysopen(SAMPLE, SamplePath(), O_WRONLY | O_CREAT | O_EXCL, 0644)
        && (print SAMPLE $page) && close(SAMPLE)) {
        $answer{'write'} = 'passed';
        my @info = stat(SamplePath());
        $answer{'fs clock'} = @info ? int($info[9] - time()) : 0;
    } else {
        $answer{'write'} = OneLine("$!");
        return %answer;
    }
    if (open(SAMPLE, '<', SamplePath())) {
        local $/;
        my $back = <SAMPLE>;
        close(SAMPLE);
        $answer{'read'} = (defined $back && $back eq $page) ? 'passed' : 'the page read back differs';
    } else {
        $answer{'read'} = OneLine("$!");
    }
    return %answer;
}

sub Delete {
    my $file = SamplePath();
    return 'passed' unless -e $file;
    return 'passed' if unlink($file);
    return OneLine("$!");
}

sub Run {
    my $post = defined $ENV{'REQUEST_METHOD'} && $ENV{'REQUEST_METHOD'} eq 'POST';
    my $body = $post ? ReadBody() : '';
    $body =~ s/[\r\n]+\z//;
    binmode STDOUT;
    print "Content-Type: text/plain\n\n";
    if ($post && $body eq 'ACTION=DELETE') {
        print 'delete: ', Delete(), "\n";
    } else {
        my %answer = Probe();
        foreach my $key ('operating system', 'directory', 'write', 'read', 'exe in cgi', 'fs clock') {
            print "$key: $answer{$key}\n";
        }
    }
    print 'KorvaneCgiPath', " completed successfully\n";
}

Run() unless caller;
1;
