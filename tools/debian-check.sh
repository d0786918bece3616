#!/usr/bin/env bash
# Checks the suite on a fresh Debian release in a chroot, as root (a one-off check,
# not part of ./practice test):
#   tools/debian-check.sh SUITE FOLDER test      ./practice test there
#   tools/debian-check.sh SUITE FOLDER install   ./practice package there, then apt install
#                                                the .debs, check what they bring, apt remove them
#   tools/debian-check.sh SUITE FOLDER autopkgtest  ./practice package there (which runs the
#                                                toolkit-free tests), apt install the .debs and
#                                                the tests' dependencies, and run debian/tests
#                                                on the installed packages as autopkgtest does;
#                                                a test that needs a real systemd
#                                                (isolation-container) runs in the folder
#                                                booted with systemd-nspawn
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
mount_all() {
    for mount in "${mounts[@]}"; do
        mountpoint -q "$root/$mount" || mount --bind "/$mount" "$root/$mount"
    done
}
unmount() {
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "$root/${mounts[i]}" 2>/dev/null || true
    done
}
mount_all
trap unmount EXIT

rm -rf "$root/root/suite"
mkdir -p "$root/root/suite"
git -C "$source" archive HEAD | tar -x -C "$root/root/suite"

# The binary packages of the source, and the paths ./practice package prints of them.
binaries=$(sed -n 's/^Package: *//p' "$source/debian/control" | tr '\n' ' ')
built() {
    inside 'cd /root/suite && ./practice package' | grep '^/.*\.deb$' | tr '\n' ' '
}

# Runs debian/tests/$1 in the folder booted with its own systemd, as a unit of the
# boot, and powers off after it; fails as the test does.
booted() {
    command -v systemd-nspawn >/dev/null || apt-get install -y -qq --no-install-recommends systemd-container
    inside 'apt-get install -y -qq --no-install-recommends systemd-sysv dbus >/dev/null'
    cat >"$root/etc/systemd/system/practice-check.service" <<UNIT
[Unit]
Description=debian/tests/$1
After=multi-user.target
[Service]
Type=oneshot
WorkingDirectory=/root/suite
ExecStart=/bin/sh -c 'AUTOPKGTEST_TMP=\$\$(mktemp -d) debian/tests/$1 >/root/check.log 2>&1; echo \$\$? >/root/check.status'
ExecStartPost=/bin/systemctl poweroff --no-block
[Install]
WantedBy=multi-user.target
UNIT
    mkdir -p "$root/etc/systemd/system/multi-user.target.wants"
    ln -sf /etc/systemd/system/practice-check.service "$root/etc/systemd/system/multi-user.target.wants/"
    rm -f "$root/root/check.log" "$root/root/check.status"
    # systemd-nspawn mounts the folder's /proc, /sys and /dev itself.
    unmount
    timeout 900 systemd-nspawn --quiet --register=no --keep-unit --console=read-only -D "$root" --boot \
        >"$root/root/check.boot.log" 2>&1 || true
    mount_all
    rm -f "$root/etc/systemd/system/practice-check.service" \
        "$root/etc/systemd/system/multi-user.target.wants/practice-check.service"
    cat "$root/root/check.log" 2>/dev/null || tail -n 40 "$root/root/check.boot.log"
    [[ "$(cat "$root/root/check.status" 2>/dev/null)" == 0 ]]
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
    # Each test with its restrictions, one a line: "NAME|RESTRICTIONS".
    tests=$(awk -v RS= '{ t = ""; r = ""; n = split($0, line, "\n")
        for (i = 1; i <= n; i++) {
            if (sub(/^Tests: */, "", line[i])) t = line[i]
            if (sub(/^Restrictions: */, "", line[i])) r = line[i]
        }
        print t "|" r }' "$source/debian/tests/control")
    while IFS='|' read -r test restrictions; do
        if [[ $restrictions == *isolation-container* || $restrictions == *isolation-machine* ]]; then
            booted "$test" </dev/null
        else
            inside "cd /root/suite && AUTOPKGTEST_TMP=\$(mktemp -d) debian/tests/$test" </dev/null
        fi
        echo "autopkgtest $test: passed"
    done <<<"$tests"
    inside "apt-get remove -y -qq $binaries >/dev/null"
    ;;
*)
    echo "usage: tools/debian-check.sh SUITE FOLDER test|install|autopkgtest" >&2
    exit 2
    ;;
esac
