#!/usr/bin/env bash
# Checks the packages that a .changes file lists with lintian: no error and no
# warning may remain; informational findings are shown.
#   tools/lintian.sh PACKAGE.changes
set -euo pipefail

changes=$1
suppress=()
# AppStream 1.0 and later (Debian 13) warn that the metainfo files name no homepage,
# which the suite does not have yet, and lintian reports that as a failed validation
# of the package's AppStream files. That one check is then run here instead, on the
# installed tree, with that finding alone lowered to informational.
if lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then
    suppress=(--suppress-tags appstream-metadata-validation-failed)
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    for deb in $(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(.*\.deb\)$/\1/p' "$changes" | grep -v -- '-dbgsym_'); do
        dpkg-deb -x "$(dirname "$changes")/$deb" "$tree"
    done
    appstreamcli validate-tree --no-net --override=url-homepage-missing=info "$tree"
fi
lintian --display-info --fail-on error,warning "${suppress[@]}" "$changes"
