#!NETQUOTEVAR:PERLPATH
# KorvaneBasicCgiTest.pl: proves that the cgi-bin address runs the shop's scripts.
# ScriptVersion: 1
#
# Storlane's network wizard fills in the values below, each inside a single-quoted
# literal, uploads this file into the cgi-bin, runs it once and deletes it again.
# It reads no input and changes nothing on the server.
use strict;

package KorvaneTest;
our %Var = (
    PERLPATH => 'NETQUOTEVAR:PERLPATH',
);

package main;

sub Run {
    binmode STDOUT;
    print "Content-Type: text/plain\n\n";
    # Built at run time: a server that shows this file instead of running it does
    # not show the marker.
    print 'Korvane Basic Cgi', " Test Succeeded\n";
}

Run() unless caller;
1;
