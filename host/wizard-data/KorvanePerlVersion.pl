#!NETQUOTEVAR:PERLPATH
# KorvanePerlVersion.pl: tells Storlane's network wizard which Perl version runs
# the shop's scripts. The answer starts with the version number ($], for example
# 5.036000); the marker follows.
# ScriptVersion: 1
#
# It reads no input and changes nothing on the server. The values below are filled
# in by the wizard, each inside a single-quoted literal.
use strict;

package KorvaneTest;
our %Var = (
    PERLPATH => 'NETQUOTEVAR:PERLPATH',
    B2B      => 'NETQUOTEVAR:B2B',
);

package main;

sub Run {
    binmode STDOUT;
    print "Content-Type: text/plain\n\n";
    print "$]\n";
    print 'KorvanePerlVersion', " completed successfully\n";
}

Run() unless caller;
1;
