#!/bin/sh
# IMAP fetch of generated mixed messages from a local Dovecot into the Inbox (parse, rules,
# store, commit), side by side with our POP3 fetch of the same messages and with mbsync
# mirroring the same folder into a Maildir. Whole commands, timed by farm-bench.
#
#   bench/runs/imap-fetch-bench.sh [BUILD_DIR [COUNT [RUNS]]]
#
# BUILD_DIR holds postrider-cli and tests/tools/pr-test-servers (build them in Release).
set -eu
build=${1:-build/release}
count=${2:-1000}
runs=${3:-5}
cli=$(realpath "$build/src/cli/postrider-cli")
servers=$(realpath "$build/tests/tools/pr-test-servers")
# The generator beside the project (../shared), or where GEN_MAIL says.
gen=$(realpath "${GEN_MAIL:-$(dirname "$0")/../../../shared/tools/gen-mail.py}")
work=$(mktemp -d)
trap 'kill $server_pid 2>/dev/null || true; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

python3 "$gen" --count "$count" --profile mixed --seed 1 --out "$work/mail" >/dev/null
mkdir -p "$work/home"
# The servers keep running while their standard input stays open.
mkfifo "$work/keep"
sleep 100000 >"$work/keep" &
"$servers" --profile "$work/home" "$work"/mail/*.eml <"$work/keep" >"$work/servers.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 600); do grep -q "IMAP on" "$work/servers.out" 2>/dev/null && break; sleep 0.1; done
imap_port=$(sed -n 's/.*IMAP on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/servers.out")
pop3_port=$(sed -n 's/^POP3 127.0.0.1:\([0-9]*\).*/\1/p' "$work/servers.out")

# Both accounts leave the mail on the server, so every run fetches the same messages.
for kind in imap pop3; do
    h="$work/$kind"
    mkdir -p "$h/mail"
    printf '[Locations]\r\nMail=%s/mail/\r\nAttachments=%s/att/\r\n' "$h" "$h" >"$h/PR35_Options.ini"
    port=$imap_port
    [ "$kind" = pop3 ] && port=$pop3_port
    security=""
    [ "$kind" = imap ] && security="--imap-security 0"
    POSTRIDER_NO_KEYRING=1 POSTRIDER_PASSWORD=Secret-Pass "$cli" --home "$h" account add Bench \
        --email tester@example.org --"$kind" "127.0.0.1:$port" $security --smtp 127.0.0.1 \
        --user tester --leave-on-server
done
cat >"$work/mbsyncrc" <<CONF
IMAPAccount bench
Host 127.0.0.1
Port $imap_port
User tester
Pass Secret-Pass
SSLType None
AuthMechs LOGIN

IMAPStore remote
Account bench

MaildirStore local
Path $work/mirror/
Inbox $work/mirror/INBOX

Channel bench
Far :remote:
Near :local:
Patterns INBOX
Create Near
Sync Pull
SyncState *
CONF

fetch() {
    echo "sh -c 'rm -rf $work/$1/mail $work/$1/att $work/$1/popUIDL.dat $work/$1/imapState.dat;\
 mkdir -p $work/$1/mail; exec $cli --home $work/$1 fetch >>$work/$1.out 2>&1'"
}
mirror="sh -c 'rm -rf $work/mirror; mkdir -p $work/mirror; exec mbsync -q -c $work/mbsyncrc -a >>$work/mbsync.out 2>&1'"
echo "== IMAP fetch vs mbsync ($count mixed messages)"
eval farm-bench -n "$runs" --timeout 3000 --vs "\"$mirror\"" -- "$(fetch imap)"
echo "== IMAP fetch vs POP3 fetch"
eval farm-bench -n "$runs" --timeout 3000 --vs "\"$(fetch pop3)\"" -- "$(fetch imap)"
