#!NETQUOTEVAR:PERLPATH
# probefault.pl: a test script that answers whatever the test asks for, so that the
# wizard's judgement can be tried on every failure form a server can show. The test
# uploads it under the name of the script it stands in for, with these variables:
#   STATUS  a CGI status ("500 Internal Server Error"); empty: the server's 200
#   BODY    the answer's body, "|" standing for a line feed (values are one line)
#   SLEEP   seconds to wait before answering (a server that stops answering)
# ScriptVersion: 1
use strict;

package KorvaneTest;
our %Var = (
    PERLPATH => 'NETQUOTEVAR:PERLPATH',
    STATUS   => 'NETQUOTEVAR:STATUS',
    BODY     => 'NETQUOTEVAR:BODY',
    SLEEP    => 'NETQUOTEVAR:SLEEP',
);

package main;

sub Run {
    my %v = %KorvaneTest::Var;
    sleep($v{'SLEEP'}) if $v{'SLEEP'} =~ /^\d+$/;
    binmode STDOUT;
    print "Status: $v{'STATUS'}\n" if length $v{'STATUS'} && $v{'STATUS'} !~ /^NETQUOTEVAR:/;
    print "Content-Type: text/plain\n\n";
    (my $body = $v{'BODY'}) =~ tr/|/\n/;
    print $body unless $body =~ /^NETQUOTEVAR:/;
}

Run() unless caller;
1;
