#!/bin/sh
# The merge on inputs that make a minimal comparison expensive, side by side with
# `git merge-file -p` (the three versions) and GNU `diff -d` (the original against
# the new theme, one pair), in one run.
#
#   pathological.sh [--timeout SECONDS] [--sizes "1 10"] [--cases "..."] BUILD_DIR
#
# Cases (each made at every size, in MB, from a fixed seed, so runs compare):
#   unrelated  the new theme shares nothing with the original but its common
#              markup lines (a full rewrite of the page)
#   reversed   the new theme holds the original's lines in reverse order
#   shuffled   the new theme holds the original's lines in a random order
#   random     all three versions are random lines from a small set of lines
# In every case the user's file is the original with an edit every 40 lines.
# Each run is capped at SECONDS of wall time (default 120) and shows as
# "killed after N s" when it hits the cap. Figures: CPU seconds (user + system)
# and peak resident memory in MiB, from /usr/bin/time; the ratio column divides
# korsite-merge's figure by git merge-file's. korsite-merge's exit status
# (0 merged, 1 conflicts) is shown beside its time.
set -eu
usage() { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; }
limit=120
sizes="1 10"
cases="unrelated reversed shuffled random"
while [ $# -gt 0 ]; do
    case $1 in
    -h|--help) usage; exit 0 ;;
    --timeout) limit=${2:?--timeout needs a number}; shift 2 ;;
    --sizes) sizes=${2:?--sizes needs a list}; shift 2 ;;
    --cases) cases=${2:?--cases needs a list}; shift 2 ;;
    -*) echo "pathological.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    *) break ;;
    esac
done
build=${1:?usage: pathological.sh [--timeout SECONDS] [--sizes LIST] [--cases LIST] BUILD_DIR}
merge=$build/bin/korsite-merge
[ -x "$merge" ] || { echo "pathological.sh: no $merge (build the korsite-merge target)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "pathological.sh: needs /usr/bin/time (Debian package 'time')" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make CASE SIZE_MB: writes orig.html, user.html and new.html into $work.
make_inputs() {
    perl -e '
        use strict; use warnings;
        my ($case, $mb, $dir) = @ARGV;
        my $size = $mb * 1024 * 1024;
        my @markup = ("<div class=\"row\">", "</div>", "<ul class=\"nav\">", "</ul>", "<li>", "</li>",
            "<div class=\"col-md-6\">", "<table class=\"table\">", "</table>", "<tr>", "</tr>", "<td>", "</td>",
            "<p>", "</p>", "<span class=\"badge\">", "</span>", "<br>", "<hr>", "<section class=\"content\">",
            "</section>", "<div class=\"box-body\">", "<h3 class=\"box-title\">Title</h3>", "<i class=\"fa fa-circle\"></i>");
        sub page {  # template-like lines: markup, and text that is its own
            my ($seed, $tag) = @_;
            srand($seed);
            my @l; my $n = 0;
            while ($n < $size) {
                my $line = rand() < 0.55 ? ("  " x int(rand(4))) . $markup[int(rand(@markup))]
                                         : "    <a href=\"page$tag" . int(rand(1e9)) . ".html\">Item $tag " . int(rand(1e9)) . "</a>";
                push @l, $line; $n += length($line) + 2;
            }
            return @l;
        }
        sub random_lines {  # lines from a small set: equal lines everywhere
            my ($seed) = @_;
            srand($seed);
            my @l; my $n = 0;
            while ($n < $size) { my $line = "<td>" . int(rand(64)) . "</td>"; push @l, $line; $n += length($line) + 2; }
            return @l;
        }
        my @orig = $case eq "random" ? random_lines(1) : page(1, "a");
        my @new;
        if ($case eq "unrelated") { @new = page(2, "b") }
        elsif ($case eq "reversed") { @new = reverse @orig }
        elsif ($case eq "shuffled") {
            srand(3); @new = @orig;
            for (my $i = $#new; $i > 0; --$i) { my $j = int(rand($i + 1)); @new[$i, $j] = @new[$j, $i] }
        }
        elsif ($case eq "random") { @new = random_lines(2) }
        else { die "unknown case $case\n" }
        my @user;
        for my $i (0 .. $#orig) {
            if ($i % 40 == 7) { push @user, "    <p>user edit $i</p>" }
            else { push @user, $orig[$i] }
            push @user, "    <p>user line $i</p>" if $i % 40 == 23;
        }
        for (["orig", \@orig], ["user", \@user], ["new", \@new]) {
            open(my $f, ">", "$dir/$_->[0].html") or die "$dir: $!\n";
            binmode $f;
            print $f map { "$_\r\n" } @{$_->[1]};
            close $f;
        }
    ' "$1" "$2" "$work"
}

# measure CMD...: prints "cpu_seconds peak_mib status" (status 124: hit the cap).
measure() {
    rc=0
    /usr/bin/time -f "%U %S %M" -o "$work/time" timeout -s KILL "$limit" "$@" >/dev/null 2>&1 || rc=$?
    tail -n 1 "$work/time" | awk -v rc="$rc" '{ printf "%.2f %.0f %d\n", $1 + $2, $3 / 1024, rc }'
}

# cell CPU MIB STATUS: a table cell, or the note that the cap was hit.
cell() {
    if [ "$3" -eq 124 ] || [ "$3" -eq 137 ]; then
        printf 'killed after %s s' "$limit"
    else
        printf '%s s, %s MiB' "$1" "$2"
    fi
}

echo "Pathological inputs, cap ${limit} s a run, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
echo
echo "| Input | korsite-merge | exit | git merge-file -p | diff -d (one pair) | CPU ratio | memory ratio |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for size in $sizes; do
    for c in $cases; do
        make_inputs "$c" "$size"
        set -- $(measure "$merge" "$work/orig.html" "$work/user.html" "$work/new.html" -o "$work/out.html")
        kc=$1 km=$2 ks=$3
        set -- $(measure git merge-file -p "$work/user.html" "$work/orig.html" "$work/new.html")
        gc=$1 gm=$2 gs=$3
        set -- $(measure diff -d "$work/orig.html" "$work/new.html")
        dc=$1 dm=$2 ds=$3
        if [ "$ks" -eq 124 ] || [ "$ks" -eq 137 ]; then
            ratio="-" mratio="-" kexit="-"
        else
            ratio=$(echo "$kc $gc" | awk '{ printf "%.2f", $1 / ($2 > 0.005 ? $2 : 0.005) }')
            mratio=$(echo "$km $gm" | awk '{ printf "%.2f", $1 / ($2 > 0 ? $2 : 1) }')
            kexit=$ks
        fi
        printf '| %s MB, %s | %s | %s | %s | %s | %s | %s |\n' "$size" "$c" "$(cell "$kc" "$km" "$ks")" "$kexit" \
            "$(cell "$gc" "$gm" "$gs")" "$(cell "$dc" "$dm" "$ds")" "$ratio" "$mratio"
    done
done
