# hostcases.sh: shared hosts that differ from this machine, for the wizard's page
# tests. Sourced by rig.sh. Each case is an FTP account (case_NAME, password
# KOR_RIG_CASE_PASSWORD) whose home holds public_html/ with cgi-bin/ and kcatalog/,
# served at /~NAME/ on the rig's web server:
#   unusualperl  Perl only at KOR_RIG_CASE_PERL (found by the shell search, not guessed)
#   cgionly      the cgi-bin runs ".cgi" programs only; ".pl" files are handed out
#   shortget     query strings are cut at 512 bytes
#   nomd5        Perl without Digest::MD5
#   moved        the site moved: /~moved/ answers with the relative location "shop/",
#                and /~moved/cgi/X with "../cgi-bin/X"
#   nocgi        the cgi-bin hands every file out as it is: no CGI there at all
#   passiveonly  the FTP server refuses active transfers (501 PORT), as for a
#                machine behind a router
# unusualperl, shortget and nomd5 run their programs through cgiexec.pl.
hostcases_names="unusualperl cgionly shortget nomd5 moved nocgi passiveonly"

# hostcases_prepare DIR PASSWORD: the trees; prints the FTP account lines.
hostcases_prepare() {
  local dir="$1" password="$2" name options
  for name in $hostcases_names; do
    mkdir -p "$dir/cases/$name/public_html/cgi-bin" "$dir/cases/$name/public_html/kcatalog"
    printf '<html><body>Storlane rig: %s</body></html>\n' "$name" >"$dir/cases/$name/public_html/index.html"
    options=""
    [ "$name" = passiveonly ] && options=passiveonly
    printf 'case_%s\t%s\t%s\t%s\t%s\n' "$name" "$password" "$dir/cases/$name" "elradfmwMT" "$options"
  done
  mkdir -p "$dir/cases/moved/public_html/shop"
  printf '<html><body>Storlane rig: the shop moved here</body></html>\n' >"$dir/cases/moved/public_html/shop/index.html"
  mkdir -p "$dir/cases/unusualperl/opt/perl5.36/bin"
  ln -s /usr/bin/perl "$dir/cases/unusualperl/opt/perl5.36/bin/perl"
}

# hostcases_lighttpd DIR: the web server's configuration of the cases.
hostcases_lighttpd() {
  local dir="$1" name
  for name in $hostcases_names; do
    echo "alias.url += (\"/~$name/\" => \"$dir/cases/$name/public_html/\")"
    echo "\$HTTP[\"url\"] =~ \"^/~$name/cgi-bin/\" {"
    if [ "$name" = cgionly ]; then
      echo "  cgi.assign = (\".cgi\" => \"\")"
    elif [ "$name" = nocgi ]; then
      echo "  cgi.assign = (\".no-cgi-here\" => \"\")"
    elif [ "$name" = moved ]; then
      echo "  cgi.assign = (\".pl\" => \"\", \".cgi\" => \"\")"
    else
      echo "  cgi.assign = (\".pl\" => \"$dir/cgiexec.pl\", \".cgi\" => \"$dir/cgiexec.pl\")"
      echo "  setenv.add-environment = (\"KOR_RIG_CASE\" => \"$name\", \"KOR_RIG_CASE_PERL\" => \"$(hostcases_perl "$dir")\")"
    fi
    echo "}"
  done
  echo "\$HTTP[\"url\"] == \"/~moved/\" { url.redirect = (\".*\" => \"shop/\") }"
  echo "\$HTTP[\"url\"] =~ \"^/~moved/cgi/\" { url.redirect = (\"^/~moved/cgi/(.*)\$\" => \"../cgi-bin/\$1\") }"
}

hostcases_perl() { echo "$1/cases/unusualperl/opt/perl5.36/bin/perl"; }
