# KorRigNoMd5.pm: makes Digest::MD5 missing for the rig's "nomd5" host case (loaded
# through PERL5OPT by cgiexec.pl), as on a server whose Perl lacks the module.
package KorRigNoMd5;
unshift @INC, sub {
    die "Can't locate $_[1] in \@INC (the rig's nomd5 host case)\n" if $_[1] eq 'Digest/MD5.pm';
    return;
};
1;
