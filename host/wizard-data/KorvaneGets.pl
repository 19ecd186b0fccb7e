#!NETQUOTEVAR:PERLPATH
# KorvaneGets.pl: tells Storlane's network wizard how much of a long GET query
# reaches the shop's scripts. The answer starts with the number of query bytes
# received; the marker follows.
# ScriptVersion: 1
#
# It reads only the query's length and changes nothing on the server. The values
# below are filled in by the wizard, each inside a single-quoted literal.
use strict;

package KorvaneTest;
our %Var = (
    PERLPATH => 'NETQUOTEVAR:PERLPATH',
    B2B      => 'NETQUOTEVAR:B2B',
);

package main;

sub Run {
    my $query = defined $ENV{'QUERY_STRING'} ? $ENV{'QUERY_STRING'} : '';
    binmode STDOUT;
    print "Content-Type: text/plain\n\n";
    print length($query), "\n";
    print 'KorvaneGets', " completed successfully\n";
}

Run() unless caller;
1;
