#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Idempotent and quiet: packages already present are not fetched again.
set -euo pipefail

PACKAGES=(
    # build
    build-essential cmake ninja-build pkg-config clang-format ccache
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-webengine-dev
    libssl-dev nlohmann-json3-dev zlib1g-dev libcurl4-openssl-dev
    # setting up an account from its address: DNS records and the autoconfig file
    libc-ares-dev libexpat1-dev
    # case folding for searching mail in any script
    libicu-dev
    # the search index
    libsqlite3-dev
    # tests
    googletest libgtest-dev libgmock-dev xvfb xauth x11-apps imagemagick
    dovecot-core dovecot-pop3d dovecot-imapd isync python3 python3-aiosmtpd openssl
    # SMTP AUTH with an OAuth2 token in tests (Dovecot's submission server)
    dovecot-submissiond
    # account passwords in the desktop keyring, and its tests in a private session bus
    libsecret-1-dev gnome-keyring dbus-daemon
    # desktop integration tests: xdg-open and gio open, the desktop entry and AppStream
    # validators
    xdg-utils libglib2.0-bin desktop-file-utils appstream
    # fuzzing (libFuzzer, sanitizers)
    clang libclang-rt-14-dev
    # benchmarks: peers measured side by side
    libgmime-3.0-dev libsqlite3-dev mpop msmtp
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
