#!/bin/sh
# KorvaneSearchScript.sh: tells Storlane's network wizard where Perl is installed on
# the web server. It prints one absolute path of a Perl program per line: those
# found on the search path and in the usual folders that the wizard would not guess.
# ScriptVersion: 1
#
# POSIX sh only. It reads no input, lists no folders and changes nothing on the
# server. No line of this file starts with a slash, so a server that shows the
# file instead of running it yields no paths.
# CGI programs may get no search path at all; an empty entry would mean the
# current folder, so none is added.
PATH="${PATH:+$PATH:}/usr/local/bin:/usr/bin:/bin:/opt/local/bin:/usr/pkg/bin:/opt/bin"
export PATH

printf 'Content-Type: text/plain\n\n'

seen=" "
print_path() {
  case "$1" in
    "" | *" "*) return ;;
  esac
  case "$seen" in
    *" $1 "*) return ;;
  esac
  if [ -f "$1" ] && [ -x "$1" ]; then
    seen="$seen$1 "
    printf '%s\n' "$1"
  fi
}

for name in perl perl5; do
  print_path "$(command -v "$name" 2>/dev/null)"
done
for dir in /usr/bin /usr/local/bin /bin /opt/local/bin /usr/pkg/bin /opt/bin /opt/perl/bin /opt/perl5/bin; do
  for name in perl perl5; do
    print_path "$dir/$name"
  done
done
exit 0
