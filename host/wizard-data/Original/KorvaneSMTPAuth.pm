# KorvaneSMTPAuth.pm: the SMTP login of the mail test of Storlane's network wizard.
# It unscrambles the credentials that the wizard puts into the mail test (each byte
# exclusive-or'ed with SCRAMBLEKEY, then Base64) and logs in with the best method
# the server offers: CRAM-MD5 (through DigestPerlMD5), LOGIN, then PLAIN.
#
# The wizard uploads this file under a name of its own for each test, fills in the
# values below (each inside a single-quoted literal) and deletes it afterwards.
# It talks only through the callback that the mail test gives it.
package KorvaneSMTPAuth;
use strict;
use MIME::Base64;

our %Var = (
    PERLPATH      => 'NETQUOTEVAR:PERLPATH',
    DIGESTPERLMD5 => 'NETQUOTEVAR:DIGESTPERLMD5',
);

# The credential as the user typed it.
sub Unscramble {
    my ($encoded, $key) = @_;
    $key = 0 unless defined $key && $key =~ /^\d{1,3}$/ && $key < 256;
    my $bytes = decode_base64(defined $encoded ? $encoded : '');
    return $bytes ^ (chr($key) x length $bytes);
}

# Loads the digest module that was uploaded next to this file; false when it
# cannot be loaded (CRAM-MD5 is then not used).
sub LoadDigest {
    return 1 if defined &DigestPerlMD5::hmac_md5_hex;
    my $name = $Var{'DIGESTPERLMD5'};
    return 0 unless $name =~ /^[A-Za-z0-9_]+$/;
    (my $folder = __FILE__) =~ s{/[^/]*$}{};
    $folder = '.' if $folder eq __FILE__;
    return eval { require "$folder/$name.pm"; 1 } ? 1 : 0;
}

# The methods offered in the EHLO answer (its lines without the reply codes).
sub Offered {
    my (@lines) = @_;
    my %offered;
    foreach my $line (@lines) {
        next unless $line =~ /^AUTH[ =](.*)$/i;
        $offered{uc $_} = 1 foreach split(/\s+/, $1);
    }
    return %offered;
}

# Logs in. $talk->(LINE) sends LINE (without its line end) and returns the reply's
# code, the text after the code on its last line, and the whole reply on one line.
# Returns (1, reply) when the server accepted the login, else (0, what the server
# answered or why no login was possible).
sub Login {
    my ($talk, $ehloLines, $user, $password) = @_;
    my %offered = Offered(@$ehloLines);
    my ($code, $rest, $reply);
    if ($offered{'CRAM-MD5'} && LoadDigest()) {
        ($code, $rest, $reply) = $talk->('AUTH CRAM-MD5');
        return (0, $reply) unless $code == 334;
        my $digest = DigestPerlMD5::hmac_md5_hex(decode_base64($rest), $password);
        ($code, $rest, $reply) = $talk->(encode_base64("$user $digest", ''));
    } elsif ($offered{'LOGIN'}) {
        ($code, $rest, $reply) = $talk->('AUTH LOGIN');
        return (0, $reply) unless $code == 334;
        ($code, $rest, $reply) = $talk->(encode_base64($user, ''));
        return (0, $reply) unless $code == 334;
        ($code, $rest, $reply) = $talk->(encode_base64($password, ''));
    } elsif ($offered{'PLAIN'}) {
        ($code, $rest, $reply) = $talk->('AUTH PLAIN ' . encode_base64("\0$user\0$password", ''));
    } else {
        return (0, 'The mail server offers no login method that the test knows.');
    }
    return ($code == 235 ? 1 : 0, $reply);
}

1;
