#!NETQUOTEVAR:PERLPATH
# KorvanePost.pl: proves that the web server passes POSTed data to scripts. The
# request body is read raw (no content type is sent) and echoed unchanged; the
# marker follows on a line of its own.
# ScriptVersion: 1
#
# It reads at most 64 KB, keeps nothing and changes nothing on the server. The
# values below are filled in by Storlane's network wizard, each inside a
# single-quoted literal.
use strict;

package KorvaneTest;
our %Var = (
    PERLPATH => 'NETQUOTEVAR:PERLPATH',
    B2B      => 'NETQUOTEVAR:B2B',
);

package main;

sub ReadBody {
    my $length = defined $ENV{'CONTENT_LENGTH'} ? $ENV{'CONTENT_LENGTH'} : 0;
    return '' unless $length =~ /^\d{1,9}$/;
    $length = 65536 if $length > 65536;
    binmode STDIN;
    my $body = '';
    while (length($body) < $length) {
        my $n = read(STDIN, $body, $length - length($body), length($body));
        last unless $n;
    }
    return $body;
}

sub Run {
    my $body = ReadBody();
    binmode STDOUT;
    print "Content-Type: text/plain\n\n";
    print $body;
    print "\n" unless $body =~ /\n\z/;
    print 'KorvanePost', " completed successfully\n";
}

Run() unless caller;
1;
