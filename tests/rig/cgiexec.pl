#!/usr/bin/perl
# cgiexec.pl: the rig's stand-in for the kernel's "#!" handling, for the shared hosts
# that differ from this machine. lighttpd runs a host case's cgi-bin programs through
# it: it reads the program's first line and starts its interpreter as exec would (an
# interpreter path must be absolute; nothing is looked up on a search path), with the
# case's difference (KOR_RIG_CASE):
#   unusualperl  Perl lives only at KOR_RIG_CASE_PERL, which is first on the search
#                path: every other Perl path does not exist on this host
#   shortget     the server cuts query strings at 512 bytes
#   nomd5        the server's Perl has no Digest::MD5
# A program that cannot start ends without output, which lighttpd answers with 500.
use strict;
use warnings;

my $script = $ARGV[0] // '';
open(my $fh, '<', $script) or exit 127;
my $first = <$fh>;
close $fh;
exit 126 unless defined $first && $first =~ /^#!\s*(\S+)(?:[ \t]+([^\r\n]*?))?[ \t]*\r?\n?$/;
my ($interpreter, $argument) = ($1, $2);
my $case = $ENV{'KOR_RIG_CASE'} // '';
my $perl = $ENV{'KOR_RIG_CASE_PERL'} // '';

exit 127 unless $interpreter =~ m{^/} && -x $interpreter;
if ($case eq 'unusualperl') {
    exit 127 if $interpreter =~ m{/perl5?$} && $interpreter ne $perl;
    (my $folder = $perl) =~ s{/[^/]*$}{};
    $ENV{'PATH'} = "$folder:/usr/bin:/bin";
} elsif ($case eq 'shortget') {
    $ENV{'QUERY_STRING'} = substr($ENV{'QUERY_STRING'} // '', 0, 512);
} elsif ($case eq 'nomd5') {
    (my $here = $0) =~ s{/[^/]*$}{};
    $ENV{'PERL5LIB'} = $here;
    $ENV{'PERL5OPT'} = '-MKorRigNoMd5';
}
exec {$interpreter} $interpreter, (defined $argument && length $argument ? ($argument) : ()), $script;
exit 127;
