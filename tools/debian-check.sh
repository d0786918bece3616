#!/usr/bin/env bash
# Checks the suite on a fresh Debian release in a chroot, as root (a one-off check,
# not part of ./practice test):
#   tools/debian-check.sh SUITE FOLDER test      ./practice test there
#   tools/debian-check.sh SUITE FOLDER install   ./practice package there, then apt install
#                                                the .debs, check what they bring, apt remove them
#   tools/debian-check.sh SUITE FOLDER autopkgtest  ./practice package there (which runs the
#                                                toolkit-free tests), apt install the .debs and
#                                                the tests' dependencies, and run debian/tests
#                                                on the installed packages as autopkgtest does
# SUITE is a Debian release (bookworm, trixie); FOLDER gets a minimal system made with
# debootstrap unless it has one. The committed tree (git archive HEAD) is copied in.
set -euo pipefail

suite=$1
root=$(realpath -m "$2")
what=$3
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ ! -x "$root/usr/bin/apt-get" ]]; then
    command -v debootstrap >/dev/null || apt-get install -y -qq --no-install-recommends debootstrap
    debootstrap --variant=minbase "$suite" "$root" http://deb.debian.org/debian
fi
mounts=(proc sys dev dev/pts dev/shm)
for mount in "${mounts[@]}"; do
    mountpoint -q "$root/$mount" || mount --bind "/$mount" "$root/$mount"
done
unmount() {
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "$root/${mounts[i]}" 2>/dev/null || true
    done
}
trap unmount EXIT

rm -rf "$root/root/suite"
mkdir -p "$root/root/suite"
git -C "$source" archive HEAD | tar -x -C "$root/root/suite"

# The binary packages of the source, and the paths ./practice package prints of them.
binaries=$(sed -n 's/^Package: *//p' "$source/debian/control" | tr '\n' ' ')
built() {
    inside 'cd /root/suite && ./practice package' | grep '^/.*\.deb$' | tr '\n' ' '
}

inside() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/local/games:/usr/games bash -euo pipefail -c "$1"
}

case "$what" in
test)
    inside 'cd /root/suite && ./practice test'
    ;;
install)
    # man-db makes the pages findable, as on a desktop system.
    inside 'apt-get update -qq && apt-get install -y -qq --no-install-recommends man-db >/dev/null'
    debs=$(built)
    echo "built $debs"
    inside "apt-get install -y -qq $debs"
    inside 'command -v drillhost >/dev/null && man -w drillhost >/dev/null && drillhost --version | head -n 1'
    programs=$(inside 'ls /usr/share/applications/org.practicesuite.*.desktop' | sed 's|.*/org.practicesuite.||; s|\.desktop$||')
    for program in $programs; do
        inside "command -v $program >/dev/null && man -w $program >/dev/null && $program --version | head -n 1"
    done
    echo "installed: $(echo $programs)"
    inside "apt-get remove -y -qq $binaries"
    files="/usr/share/applications/org.practicesuite.* /usr/bin/drillhost /usr/share/man/man1/drillhost.1.gz"
    for program in $programs; do
        files+=" /usr/share/man/man6/$program.6.gz /usr/games/$program"
    done
    left=$(inside "ls $files 2>/dev/null || true")
    if [[ -n "$left" ]]; then
        echo "apt remove left: $left" >&2
        exit 1
    fi
    echo "removed: no menu entry, manual page or program is left"
    ;;
autopkgtest)
    debs=$(built)
    echo "built $debs"
    # Every package built is installed; the tests' other dependencies come from the archive.
    depends=$(sed -n 's/^Depends: *//p' "$source/debian/tests/control" | tr ',' '\n' | sed 's/^ *//; s/ *$//' |
        { grep -v -x -e '@' $(printf -- '-e %s ' $binaries) || true; } | sort -u | tr '\n' ' ')
    inside "apt-get install -y -qq $debs $depends >/dev/null"
    for test in $(sed -n 's/^Tests: *//p' "$source/debian/tests/control"); do
        inside "cd /root/suite && AUTOPKGTEST_TMP=\$(mktemp -d) debian/tests/$test"
        echo "autopkgtest $test: passed"
    done
    inside "apt-get remove -y -qq $binaries >/dev/null"
    ;;
*)
    echo "usage: tools/debian-check.sh SUITE FOLDER test|install|autopkgtest" >&2
    exit 2
    ;;
esac
