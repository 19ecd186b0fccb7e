#!NETQUOTEVAR:PERLPATH
# KorvaneMailTest.pl: proves the mail settings of Storlane's network wizard from the
# web server, as the shop's scripts will send mail. It connects to SMTPSERVER
# ("host" or "host:port", port 25 by default), logs in when SMTPAUTH asks for it
# (through the login module uploaded with it) and sends one test message from and to
# EMAILADDRESS; without an address it stops before the message. Answer lines
# "server:", "sockets:", "connection:", "communications:" and "authorisation:" say
# "passed" or "failed"; "message:" comes last and holds what the mail server said
# (or why the test stopped); the marker follows.
# ScriptVersion: 1
#
# It sends at most one message, waits at most 20 seconds and changes nothing on the
# server. The values below are filled in by the wizard, each inside a single-quoted
# literal; the user name and password arrive scrambled (see KorvaneSMTPAuth.pm).
use strict;
use Socket;

package KorvaneTest;
our %Var = (
    PERLPATH             => 'NETQUOTEVAR:PERLPATH',
    EMAILADDRESS         => 'NETQUOTEVAR:EMAILADDRESS',
    SERVERADDRESS        => 'NETQUOTEVAR:SERVERADDRESS',
    MSG_TEST_EMAIL       => 'NETQUOTEVAR:MSG_TEST_EMAIL',
    MSG_TEST_MSG         => 'NETQUOTEVAR:MSG_TEST_MSG',
    MSG_EMAIL_ADDRESS    => 'NETQUOTEVAR:MSG_EMAIL_ADDRESS',
    MSG_NETWORK_SETTINGS => 'NETQUOTEVAR:MSG_NETWORK_SETTINGS',
    SMTPAUTH             => 'NETQUOTEVAR:SMTPAUTH',
    SMTPSERVER           => 'NETQUOTEVAR:SMTPSERVER',
    KORVANESMTPAUTH      => 'NETQUOTEVAR:KORVANESMTPAUTH',
    DIGESTPERLMD5        => 'NETQUOTEVAR:DIGESTPERLMD5',
    SMTPUSERNAME         => 'NETQUOTEVAR:SMTPUSERNAME',
    SMTPPASSWORD         => 'NETQUOTEVAR:SMTPPASSWORD',
    SCRAMBLEKEY          => 'NETQUOTEVAR:SCRAMBLEKEY',
);

package main;

my $Timeout = 20;
my @Keys = ('server', 'sockets', 'connection', 'communications', 'authorisation');
my $Pending = '';

sub Var { return $KorvaneTest::Var{$_[0]}; }

sub OneLine {
    my ($text) = @_;
    $text = '' unless defined $text;
    $text =~ s/[\r\n]+/ /g;
    $text =~ s/^\s+|\s+$//g;
    return $text;
}

sub ServerAndPort {
    my $server = OneLine(Var('SMTPSERVER'));
    return ($1, $2) if $server =~ /^(.+):(\d{1,5})$/;
    return ($server, 25);
}

# One reply: its code, the text after the code on its last line, and the whole
# reply on one line; lines without their codes go to @$lines when given.
sub ReadReply {
    my ($lines) = @_;
    my @all;
    while (1) {
        while ($Pending !~ /\n/) {
            my $n = sysread(SMTP, $Pending, 1024, length $Pending);
            die "The mail server closed the connection.\n" unless $n;
            die "The mail server's answer is too long.\n" if length($Pending) > 65536;
        }
        $Pending =~ s/^([^\n]*)\n//;
        (my $line = $1) =~ s/\r$//;
        push @all, $line;
        push @$lines, substr($line, 4) if $lines && length($line) > 4;
        next if $line =~ /^\d{3}-/;
        my ($code, $rest) = $line =~ /^(\d{3})[ ]?(.*)$/ ? ($1, $2) : (0, $line);
        return ($code, $rest, join(' ', @all));
    }
}

sub Send {
    my ($line) = @_;
    my $data = "$line\r\n";
    while (length $data) {
        my $n = syswrite(SMTP, $data);
        die "Sending to the mail server failed: $!\n" unless defined $n;
        substr($data, 0, $n) = '';
    }
}

sub Talk { Send($_[0]); return ReadReply($_[1]); }

sub MessageText {
    my ($address) = @_;
    my $subject = length Var('MSG_TEST_EMAIL') ? Var('MSG_TEST_EMAIL') : 'Storlane mail test';
    my $text = length Var('MSG_TEST_MSG') ? Var('MSG_TEST_MSG')
        : 'This message was sent by the network setup wizard of Storlane to test the mail settings of your web site.';
    my $addressLabel = length Var('MSG_EMAIL_ADDRESS') ? Var('MSG_EMAIL_ADDRESS') : 'Email address:';
    my $serverLabel = length Var('MSG_NETWORK_SETTINGS') ? Var('MSG_NETWORK_SETTINGS') : 'Mail server:';
    my @day = qw(Sun Mon Tue Wed Thu Fri Sat);
    my @month = qw(Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec);
    my @t = gmtime(time);
    my $date = sprintf('%s, %02d %s %04d %02d:%02d:%02d +0000',
                       $day[$t[6]], $t[3], $month[$t[4]], $t[5] + 1900, $t[2], $t[1], $t[0]);
    my @lines = (
        "From: <$address>", "To: <$address>", "Subject: $subject", "Date: $date",
        'Message-ID: <' . time() . ".$$\@storlane-mail-test>", 'MIME-Version: 1.0',
        'Content-Type: text/plain', 'Content-Transfer-Encoding: 8bit', '',
        $text, '', "$addressLabel $address", "$serverLabel " . OneLine(Var('SERVERADDRESS')),
    );
    # A line that starts with a dot gets a second one (the end of data is a lone dot).
    return map { my $l = $_; $l =~ s/^\./../; $l } @lines;
}

sub LoadLoginModule {
    my $name = Var('KORVANESMTPAUTH');
    die "The name of the login module is not valid.\n" unless $name =~ /^[A-Za-z0-9_]+$/;
    my $script = $ENV{'SCRIPT_FILENAME'};
    $script = $0 unless defined $script && length $script;
    (my $folder = $script) =~ s{/[^/]*$}{};
    $folder = '.' if $folder eq $script;
    eval { require "$folder/$name.pm"; 1 } or die 'The login module could not be loaded: ' . OneLine($@) . "\n";
}

# Fills %$answer and returns the message line.
sub Dialogue {
    my ($answer) = @_;
    my ($host, $port) = ServerAndPort();
    my $address = inet_aton($host);
    unless (length $host && $address) {
        $answer->{'server'} = 'failed';
        return "The name $host could not be resolved.";
    }
    $answer->{'server'} = 'passed';
    unless (socket(SMTP, PF_INET, SOCK_STREAM, getprotobyname('tcp') || 6)) {
        $answer->{'sockets'} = 'failed';
        return OneLine("$!");
    }
    $answer->{'sockets'} = 'passed';
    unless (connect(SMTP, sockaddr_in($port, $address))) {
        $answer->{'connection'} = 'failed';
        return OneLine("$!");
    }
    my ($code, $rest, $reply) = ReadReply();
    unless ($code == 220) {
        $answer->{'connection'} = 'failed';
        return $reply;
    }
    $answer->{'connection'} = 'passed';
    my @ehlo;
    ($code, $rest, $reply) = Talk('EHLO storlane-mail-test', \@ehlo);
    ($code, $rest, $reply) = Talk('HELO storlane-mail-test') unless $code == 250;
    unless ($code == 250) {
        $answer->{'communications'} = 'failed';
        return $reply;
    }
    $answer->{'communications'} = 'passed';
    if (Var('SMTPAUTH') eq '$::TRUE') {
        LoadLoginModule();
        my $key = Var('SCRAMBLEKEY');
        my ($ok, $why) = KorvaneSMTPAuth::Login(\&Talk, \@ehlo,
            KorvaneSMTPAuth::Unscramble(Var('SMTPUSERNAME'), $key),
            KorvaneSMTPAuth::Unscramble(Var('SMTPPASSWORD'), $key));
        unless ($ok) {
            $answer->{'authorisation'} = 'failed';
            return $why;
        }
    }
    $answer->{'authorisation'} = 'passed';
    (my $to = OneLine(Var('EMAILADDRESS'))) =~ s/[<>]//g;
    my @steps = ("MAIL FROM:<$to>");
    push @steps, "RCPT TO:<$to>", 'DATA' if length $to;
    foreach my $step (@steps) {
        ($code, $rest, $reply) = Talk($step);
        next if $code =~ /^[23]/;
        $answer->{'communications'} = 'failed';
        return $reply;
    }
    unless (length $to) {
        Talk('QUIT');
        return 'The mail server accepted the connection; no test message was sent (no address).';
    }
    Send($_) foreach MessageText($to);
    ($code, $rest, $reply) = Talk('.');
    unless ($code == 250) {
        $answer->{'communications'} = 'failed';
        return $reply;
    }
    Talk('QUIT');
    return "A test message was sent to $to.";
}

sub Run {
    my %answer = map { $_ => 'not tried' } @Keys;
    my $message = eval {
        local $SIG{'ALRM'} = sub { die "The mail server did not answer within $Timeout seconds.\n" };
        alarm $Timeout;
        my $m = Dialogue(\%answer);
        alarm 0;
        $m;
    };
    alarm 0;
    unless (defined $message) {
        $message = OneLine($@);
        foreach my $key (@Keys) {
            next unless $answer{$key} eq 'not tried';
            $answer{$key} = 'failed';
            last;
        }
    }
    close(SMTP);
    binmode STDOUT;
    print "Content-Type: text/plain\n\n";
    print "$_: $answer{$_}\n" foreach @Keys;
    print 'message: ', OneLine($message), "\n";
    print 'KorvaneMailTest', " completed successfully\n";
}

Run() unless caller;
1;
