#!/bin/bash
# Search index figures, side by side with reading every message: generated mail is
# imported into one mailbox, indexed (messages a second, index size against the text it
# covers), then each word is found with the index and by the scan, median of RUNS runs of
# the whole command.
#
#   bench/index/index-bench.sh CLI [COUNT [WORKDIR [RUNS]]]
#
# CLI is a Release build of postrider-cli; COUNT generated messages ("small" profile,
# default 100000) go to WORKDIR (default /tmp/pr-index-bench), which is kept for the next
# run. The generator is ../shared/tools/gen-mail.py beside the project (GEN_MAIL overrides).
set -euo pipefail
CLI=$(realpath "$1")
COUNT=${2:-100000}
WORK=${3:-/tmp/pr-index-bench}
RUNS=${4:-5}
HERE=$(cd "$(dirname "$0")" && pwd)
GEN_MAIL=${GEN_MAIL:-$HERE/../../../shared/tools/gen-mail.py}
HOME_DIR=$WORK/home
MAIL=$HOME_DIR/Mail
BOX=$MAIL/Inbox.prm
WORDS=("ines becker" "invoice" "zqxjvkw" "señor größe")
KINDS=("rare" "common" "absent" "accented")

cli() { "$CLI" --home "$HOME_DIR" "$@"; }

# The median wall time in milliseconds of RUNS runs of the command.
median_ms() {
    local times=()
    for ((i = 0; i < RUNS; i++)); do
        local start end
        start=$(date +%s%N)
        "$@" > /dev/null
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p"
}

mkdir -p "$MAIL"
printf '[Locations]\nMail=%s/\n' "$MAIL" > "$HOME_DIR/PR35_Options.ini"
if [ ! -f "$BOX" ]; then
    [ -d "$WORK/gen" ] || python3 "$GEN_MAIL" --count "$COUNT" --profile small --seed 1 \
        --out "$WORK/gen" > /dev/null
    start=$(date +%s%N)
    find "$WORK/gen" -name '*.eml' | sort | xargs -n 5000 "$CLI" --home "$HOME_DIR" \
        mailbox import "$BOX" > /dev/null
    echo "import: $COUNT messages in $((($(date +%s%N) - start) / 1000000)) ms"
fi
rm -f "$MAIL"/PR35_Search.idx*
echo "index: $(cli index)"
echo "index file: $(stat -c %s "$MAIL/PR35_Search.idx") bytes"
printf "%-9s %-12s %8s %10s %10s\n" kind word found index_ms scan_ms
for n in "${!WORDS[@]}"; do
    word=${WORDS[$n]}
    found=$(cli find "$word" | wc -l)
    printf '%-9s %-12s %8s %10s %10s\n' "${KINDS[$n]}" "$word" "$found" \
        "$(median_ms cli find "$word")" "$(median_ms cli find "$word" --scan)"
done
