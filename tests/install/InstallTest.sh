#!/bin/sh
# Installs the build folder $1 into a temporary prefix and checks what lands there:
# the programs, the desktop entries, the icons and the AppStream metadata, with the
# desktop's own validators. Without a validator outside CI the test is skipped (77).
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
share=$prefix/share
for f in bin/postrider bin/postrider-cli \
    share/applications/org.halvorn.PostRider.desktop \
    share/applications/org.halvorn.PostRider.Attach.desktop \
    share/metainfo/org.halvorn.PostRider.metainfo.xml \
    share/icons/hicolor/scalable/apps/org.halvorn.PostRider.svg; do
    [ -s "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/postrider" ] || fail "postrider is not executable"
for size in 16 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/org.halvorn.PostRider.png
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG: $png"
    # width and height: big-endian words at bytes 16 and 20
    [ "$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')" = "${size}x${size}" ] ||
        fail "$png is not ${size}x${size}"
done
entry=$share/applications/org.halvorn.PostRider.desktop
grep -qx 'MimeType=x-scheme-handler/mailto;' "$entry" || fail "no mailto MimeType"
grep -qx 'Exec=postrider %u' "$entry" || fail "Exec does not pass %u"
grep -qx 'Exec=postrider -AttachFile %f' "$share/applications/org.halvorn.PostRider.Attach.desktop" ||
    fail "the attach entry does not pass -AttachFile %f"

missing=""
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$share"/applications/*.desktop || fail "desktop-file-validate"
else
    missing="$missing desktop-file-validate (desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$share/metainfo/org.halvorn.PostRider.metainfo.xml" ||
        fail "appstreamcli validate"
else
    missing="$missing appstreamcli (appstream)"
fi
if [ -n "$missing" ]; then
    [ -n "${CI:-}" ] && fail "validators missing:$missing (scripts/setup.sh installs them)"
    echo "SKIP: validators missing:$missing"
    exit 77
fi
echo "installed layout and metadata valid"
