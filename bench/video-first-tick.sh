#!/usr/bin/env bash
# From starting to play the development service's live stream (its master playlist: three
# qualities) to the first picture: `velmora play` to its first tick, against the mpv command with the
# same settings, headers and cookies to its first video frame (the floor). Timed twice: from outside,
# spawn to the line, so each includes its own process start-up; and from inside, by each program's
# own clock: velmora from the `play` call, mpv from its start. Runs alternate which goes first.
#   bench/video-first-tick.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd); runs=${2:-15}
velmora=$build/src/app/velmora
work=$(mktemp -d)
service_pid=
cleanup() {
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"$build/devservice/velmora-devservice" --port 0 > "$work/service.log" &
service_pid=$!
until grep -q "listening on" "$work/service.log"; do sleep 0.1; done
origin=$(sed -n 's/.*listening on //p' "$work/service.log")
"$velmora" api --origin "$origin" --profile "$work/profile" /_dev/signin > /dev/null
session=$(sed -n 's/^VLSESS=\([0-9a-f]*\);.*/\1/p' "$work/profile/cookies.txt")
printf '127.0.0.1:%s\tFALSE\t/\tFALSE\t0\tVLSESS\t%s\n' "${origin##*:}" "$session" > "$work/mpv-cookies.txt"
url="$origin/sys/hls_master.php?n=bench"
agent="Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15 VelmoraApp/1.0.0"

# "OUTSIDE INSIDE": milliseconds from spawning the command to its first output line matching
# PATTERN, and the milliseconds that line itself gives (its first number, in seconds).
first_line_ms() {
    local pattern=$1; shift
    local start
    start=$(date +%s%N)
    "$@" 2>&1 | {
        seconds=$(sed -n "/$pattern/{s/^[[ ]*\([0-9.]*\).*/\1/p;q}")
        awk -v now="$(date +%s%N)" -v start="$start" -v inside="$seconds" \
            'BEGIN { printf "%d %d\n", (now - start) / 1e6, inside * 1000 }'
        cat > /dev/null
    }
}
ours() {
    QT_LOGGING_RULES="velmora.video.debug=true" QT_MESSAGE_PATTERN='%{time process} %{message}' \
        first_line_ms 'first picture' "$velmora" play --origin "$origin" --profile "$work/profile" --seconds 2 "$url"
}
floor() {
    first_line_ms 'first video frame after restart shown' mpv --no-config --msg-time --msg-level=all=no,cplayer=v \
        --vo=null --ao=null --hwdec=no --ytdl=no --load-scripts=no --load-stats-overlay=no \
        --load-osd-console=no --load-auto-profiles=no --video-timing-offset=0 --length=1 \
        --referrer="$origin/" --user-agent="$agent" --http-header-fields="X-VL-App: mac-1.0.0" \
        --cookies --cookies-file="$work/mpv-cookies.txt" "$url"
}
# The median of column N.
median() { awk -v n="$1" '{ print $n }' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
runs_of() { awk -v n="$1" '{ printf "%s ", $n }'; }

ours > /dev/null; floor > /dev/null # warm the page cache and the service
: > "$work/ours"; : > "$work/floor"
for ((i = 0; i < runs; i++)); do
    if ((i % 2)); then ours >> "$work/ours"; floor >> "$work/floor"
    else floor >> "$work/floor"; ours >> "$work/ours"; fi
done
for column in 1 2; do
    o=$(median $column < "$work/ours"); f=$(median $column < "$work/floor")
    if ((column == 1)); then echo "From outside, spawn to the line:"; else echo "From inside, velmora from play, mpv from its start:"; fi
    echo "  velmora first tick:     median $o ms  (runs: $(runs_of $column < "$work/ours"))"
    echo "  mpv first video frame:  median $f ms  (runs: $(runs_of $column < "$work/floor"))"
    awk -v o="$o" -v f="$f" 'BEGIN { printf "  ratio velmora / mpv (medians): %.2f\n", o / f }'
done
