#!NETQUOTEVAR:PERLPATH
# KorvanePerlPackage.pl: tells Storlane's network wizard which of the Perl modules
# that the shop's scripts use are installed. One line per module, "KEY: passed" or
# "KEY: " and the reason it could not be loaded; the marker follows.
# ScriptVersion: 1
#
# It only loads modules, reads no input and changes nothing on the server. The
# values below are filled in by the wizard, each inside a single-quoted literal.
use strict;

package KorvaneTest;
our %Var = (
    PERLPATH => 'NETQUOTEVAR:PERLPATH',
    B2B      => 'NETQUOTEVAR:B2B',
);

package main;

# Answer key, then the module names to try in order (the first that loads wins).
my @Checks = (
    ['strict',     'strict'],
    ['Socket',     'Socket'],
    ['Cwd',        'Cwd'],
    ['File::Copy', 'File::Copy'],
    ['MD5',        'Digest::MD5', 'MD5'],
);

# "passed", or the first line of the loader's complaint, cut before Perl's list of
# folders (which could hold any text).
sub TryModules {
    my @modules = @_;
    my $reason = 'not found';
    foreach my $module (@modules) {
        (my $file = "$module.pm") =~ s{::}{/}g;
        return 'passed' if eval { require $file; 1 };
        $reason = defined $@ ? $@ : 'not found';
    }
    $reason =~ s/[\r\n].*//s;
    $reason =~ s/\s*\(.*//s;
    $reason =~ s/\s+at \S+ line \d+\.?\s*$//;
    $reason = 'not found' if $reason eq '';
    return $reason;
}

sub Run {
    binmode STDOUT;
    print "Content-Type: text/plain\n\n";
    foreach my $check (@Checks) {
        my ($key, @modules) = @$check;
        print "$key: ", TryModules(@modules), "\n";
    }
    print 'KorvanePerlPackage', " completed successfully\n";
}

Run() unless caller;
1;
