#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root and starts both programs there.
# Needs root and the network (debootstrap, apt); not part of the test run.
#   scripts/deb-trial.sh PACKAGE.deb [ROOT]
# ROOT defaults to a new folder under /tmp and is removed afterwards; an existing ROOT made by
# an earlier run (debootstrap takes minutes) is copied, never changed.
set -euo pipefail
deb=$(readlink -f "$1")
base=${2:-}
work=$(mktemp -d /tmp/postrider-deb.XXXXXX)
root="$work/root"
cleanup() {
    for m in proc dev/pts dev sys; do umount -l "$root/$m" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

if [ -n "$base" ] && [ -x "$base/bin/sh" ]; then
    cp -a "$base" "$root"
else
    debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$work/debootstrap.log"
fi
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t sysfs sys "$root/sys"
cp "$deb" "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== dpkg -i (dependencies missing on a bare system)"
in_root dpkg -i "/tmp/$(basename "$deb")" || true
echo "== apt-get -f install (fetches the package's dependencies)"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get -f install -y -qq --no-install-recommends >/dev/null
in_root dpkg -s postrider | sed -n '/^Status/p;/^Version/p;/^Depends/p'
echo "== installed files"
in_root dpkg -L postrider | grep -E 'bin/|\.desktop$|metainfo|scalable'
echo "== postrider-cli"
in_root sh -c "postrider-cli --help | head -1"
in_root sh -c 'printf "From: a@b.org\r\nSubject: Hi\r\n\r\nBody\r\n" > /tmp/m.eml && postrider-cli parse /tmp/m.eml'
echo "== postrider starts (offscreen) and stays up for 3 s"
in_root sh -c 'mkdir -p /tmp/h && mkdir -p -m 700 /tmp/rt && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/rt timeout 3 postrider --home /tmp/h; echo "exit $? (124: still running when stopped)"'
