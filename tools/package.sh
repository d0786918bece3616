#!/usr/bin/env bash
# Builds the Debian packages of the suite (source and binary) from a clean copy of
# the tree, as a distribution does, into OUTDIR (build-package/ unless given), and
# prints the path of each binary package, one a line: the desktop programs'
# (practice-suite) first, then drillhost's (practice-drillhost).
#   tools/package.sh [OUTDIR]
set -euo pipefail

source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:-$source/build-package}")
name=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Source)
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
tree=$out/$name-$version

rm -rf "$out"
mkdir -p "$tree"
# The copy holds what the repository holds, as it stands, and none of the build
# folders or anything else that git ignores.
if [[ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" == "$source" ]]; then
    git -C "$source" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            # A file deleted but not yet committed as deleted is not copied.
            if [[ -e "$source/$file" || -L "$source/$file" ]]; then
                printf '%s\0' "$file"
            fi
        done |
        tar -C "$source" --null --no-recursion -T - -cf - | tar -C "$tree" -xf -
else
    tar -C "$source" --exclude=./.git --exclude='./build' --exclude='./build-*' -cf - . | tar -C "$tree" -xf -
fi

log=$out/build.log
if ! (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc) \
    >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    printf 'package: the package build failed; its whole log is %s\n' "$log" >&2
    exit 1
fi
architecture=$(dpkg --print-architecture)
for package in $(sed -n 's/^Package: *//p' "$source/debian/control"); do
    echo "$out/${package}_${version}_${architecture}.deb"
done
