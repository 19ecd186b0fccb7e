# DigestPerlMD5.pm: MD5 (RFC 1321) and HMAC-MD5 (RFC 2104) in plain Perl, for the
# mail test of Storlane's network wizard on servers without Digest::MD5. The mail
# module uses it for CRAM-MD5 logins.
#
# Arithmetic is kept to 16-bit halves and masked shifts, so it gives the same
# digests on Perls with 32-bit and with 64-bit integers. It has no state and
# touches nothing outside its arguments.
package DigestPerlMD5;
use strict;

my @Shift = (
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
);

my @Sine = (
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
    0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
    0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
    0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
    0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
);

# Sum of 32-bit words modulo 2**32.
sub Add {
    my ($lo, $hi) = (0, 0);
    foreach my $word (@_) {
        $lo += $word & 0xffff;
        $hi += ($word >> 16) & 0xffff;
    }
    $hi += $lo >> 16;
    return (($hi & 0xffff) << 16) | ($lo & 0xffff);
}

sub Rotate {
    my ($x, $n) = @_;
    return (($x << $n) & 0xffffffff) | (($x & 0xffffffff) >> (32 - $n));
}

sub Block {
    my ($state, $block) = @_;
    my @m = unpack('V16', $block);
    my ($a, $b, $c, $d) = @$state;
    for my $i (0 .. 63) {
        my ($f, $g);
        if ($i < 16) {
            $f = ($b & $c) | ((~$b & 0xffffffff) & $d);
            $g = $i;
        } elsif ($i < 32) {
            $f = ($d & $b) | ((~$d & 0xffffffff) & $c);
            $g = (5 * $i + 1) % 16;
        } elsif ($i < 48) {
            $f = $b ^ $c ^ $d;
            $g = (3 * $i + 5) % 16;
        } else {
            $f = $c ^ ($b | (~$d & 0xffffffff));
            $g = (7 * $i) % 16;
        }
        my $next = Add($b, Rotate(Add($a, $f, $Sine[$i], $m[$g]), $Shift[$i]));
        ($a, $d, $c) = ($d, $c, $b);
        $b = $next;
    }
    $state->[0] = Add($state->[0], $a);
    $state->[1] = Add($state->[1], $b);
    $state->[2] = Add($state->[2], $c);
    $state->[3] = Add($state->[3], $d);
}

# The 16-byte digest of a byte string.
sub md5 {
    my ($data) = @_;
    $data = '' unless defined $data;
    my $length = length $data;
    my $padded = $data . "\x80" . ("\0" x ((55 - $length) % 64));
    $padded .= pack('V2', ($length << 3) & 0xffffffff, ($length >> 29) & 0xffffffff);
    my @state = (0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476);
    for (my $at = 0; $at < length $padded; $at += 64) {
        Block(\@state, substr($padded, $at, 64));
    }
    return pack('V4', @state);
}

sub md5_hex { return unpack('H*', md5(@_)); }

# HMAC-MD5 of $data under $key, as lower-case hex.
sub hmac_md5_hex {
    my ($data, $key) = @_;
    $key = '' unless defined $key;
    $key = md5($key) if length($key) > 64;
    $key .= "\0" x (64 - length $key);
    my $inner = md5(($key ^ ("\x36" x 64)) . $data);
    return md5_hex(($key ^ ("\x5c" x 64)) . $inner);
}

1;
