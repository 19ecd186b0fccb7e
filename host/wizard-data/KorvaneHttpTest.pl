#!NETQUOTEVAR:PERLPATH
# KorvaneHttpTest.pl: tells Storlane's network wizard whether the shop's scripts can
# open HTTP connections of their own. The script looks up the test server's name
# (HTTPTESTHOST, port HTTPTESTPORT: a setting of the wizard, filled in below), opens
# a socket, connects to it and asks for "/" with a HEAD request.
# The target is fixed in this file (never taken from the request), so nobody can
# point the script at another machine.
# Answer lines "server:", "sockets:", "connection:" and "communications:" each say
# "passed" or why not; the marker follows.
# ScriptVersion: 1
#
# It sends one HEAD request, waits at most 20 seconds and changes nothing on the
# server. The values below are filled in by the wizard, each inside a single-quoted
# literal.
use strict;
use Socket;

package KorvaneTest;
our %Var = (
    PERLPATH     => 'NETQUOTEVAR:PERLPATH',
    B2B          => 'NETQUOTEVAR:B2B',
    HTTPTESTHOST => 'NETQUOTEVAR:HTTPTESTHOST',
    HTTPTESTPORT => 'NETQUOTEVAR:HTTPTESTPORT',
);

package main;

my $Timeout = 20;

sub OneLine {
    my ($text) = @_;
    $text = 'unknown error' unless defined $text && length $text;
    $text =~ s/[\r\n]+/ /g;
    $text =~ s/\s+$//;
    return $text;
}

sub Target {
    my $host = $KorvaneTest::Var{'HTTPTESTHOST'};
    my $port = $KorvaneTest::Var{'HTTPTESTPORT'};
    $host = 'example.com' if !length $host || $host =~ /^NETQUOTEVAR/;
    $host =~ s/^\[(.*)\]$/$1/;
    $port = 80 if $port !~ /^\d{1,5}$/;
    return ($host, $port);
}

# Returns the four answers in order.
sub Probe {
    my ($host, $port) = @_;
    my %answer = map { $_ => 'not tried' } qw(server sockets connection communications);
    my $address = inet_aton($host);
    unless ($address) {
        $answer{'server'} = 'cannot resolve the server name';
        return %answer;
    }
    $answer{'server'} = 'passed';
    local *PROBE;
    unless (socket(PROBE, PF_INET, SOCK_STREAM, getprotobyname('tcp') || 6)) {
        $answer{'sockets'} = OneLine("$!");
        return %answer;
    }
    $answer{'sockets'} = 'passed';
    my $reply = '';
    my $ok = eval {
        local $SIG{'ALRM'} = sub { die "timed out\n" };
        alarm $Timeout;
        unless (connect(PROBE, sockaddr_in($port, $address))) {
            $answer{'connection'} = OneLine("$!");
            alarm 0;
            return 0;
        }
        $answer{'connection'} = 'passed';
        my $old = select(PROBE); $| = 1; select($old);
        print PROBE "HEAD / HTTP/1.0\r\nHost: $host\r\nConnection: close\r\n\r\n";
        while ($reply !~ /\n/ && length($reply) < 4096) {
            my $n = sysread(PROBE, $reply, 1024, length $reply);
            last unless $n;
        }
        alarm 0;
        1;
    };
    close(PROBE);
    unless ($ok) {
        my $why = OneLine($@);
        if ($answer{'connection'} eq 'passed') { $answer{'communications'} = $why; }
        else { $answer{'connection'} = $why; }
        return %answer;
    }
    return %answer unless $answer{'connection'} eq 'passed';
    $answer{'communications'} = $reply =~ m{^HTTP/\d+\.\d+ \d\d\d}
        ? 'passed'
        : 'no valid HTTP answer';
    return %answer;
}

sub Run {
    my %answer = Probe(Target());
    binmode STDOUT;
    print "Content-Type: text/plain\n\n";
    foreach my $key (qw(server sockets connection communications)) {
        print "$key: $answer{$key}\n";
    }
    print 'KorvaneHttpTest', " completed successfully\n";
}

Run() unless caller;
1;
