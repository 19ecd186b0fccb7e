#!NETQUOTEVAR:PERLPATH
# This is the KorvaneSimple.pl script
# ScriptVersion: 1
#
# Proves the Perl path and the script extension: when the server runs it, it prints
# its marker; when the server shows the file instead, the wizard sees the comment
# line above. It reads no input and changes nothing on the server. The values below
# are filled in by Storlane's network wizard, each inside a single-quoted literal.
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
    print 'KorvaneSimple', " completed successfully\n";
}

Run() unless caller;
1;
