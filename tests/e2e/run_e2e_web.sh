#!/usr/bin/env bash
# Watching from another device, in the real program: the web page and the RTSP share on
# 127.0.0.1, with the password set from the environment as a scripted set-up sets it.
# Without it or with a wrong one nothing is served; with it the page opens in a headless
# browser showing a picture that changes, the snapshot is a JPEG, a recording made by
# hand is listed and served in ranges, nothing else in the folder can be reached, and an
# RTSP client reads H.264 while the window goes on showing frames. The settings file
# never holds the password in clear. It waits on what the program reports, never for a
# fixed time, except for the browser's own time to load the page.
#
# usage: run_e2e_web.sh <path of tavelin-video-center> [screenshot.png]
set -uo pipefail

program=$1
keep_screenshot=${2:-}
source "$(dirname "$0")/lib.sh"

for tool in curl chromium ffprobe python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
web_port=$(free_port)
rtsp_port=$(free_port)
while [[ $rtsp_port == "$web_port" ]]; do rtsp_port=$(free_port); done
user=viewer
password='e2e-Secret-7'

mkdir -p "$data"
printf '[Web]\nenabled=true\nport=%d\nuser=%s\n[Rtsp]\nenabled=true\nport=%d\n' \
    "$web_port" "$user" "$rtsp_port" >"$data/tavelin-video-center.conf"

start_program TAVELIN_TEST_SPLASH_MS=0 TAVELIN_WEB_PASSWORD="$password"
wait_for '^hook: ready' 90
expect_state "webport=$web_port .*rtspport=$rtsp_port"

conf=$data/tavelin-video-center.conf
grep -qF "$password" "$conf" && fail "the settings file holds the password in clear"
grep -qE '^passwordHash="?pbkdf2-sha256' "$conf" || fail "no password hash stored: $(cat "$conf")"

base=http://127.0.0.1:$web_port
# The status of a request; extra curl arguments follow the path.
status_of() {
    local path=$1
    shift
    curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$@" "$base$path"
}
for path in / /snapshot.jpg /stream.mjpg /recordings.json /events.json /state.json; do
    [[ $(status_of "$path") == 401 ]] || fail "$path served without a password"
done
# Two wrong passwords: more would be answered ever later, as they should.
for path in / /snapshot.jpg; do
    [[ $(status_of "$path" -u "$user:wrong") == 401 ]] || fail "$path served with a wrong password"
done
page=$(curl -s --max-time 10 -u "$user:$password" "$base/") || fail "no page"
[[ $page == *stream.mjpg* ]] || fail "the page shows no stream: $page"

# The snapshot wakes the JPEG output; it is a JPEG.
curl -s --max-time 10 -u "$user:$password" -o "$work/snap.jpg" "$base/snapshot.jpg" ||
    fail "no snapshot"
[[ $(head -c 2 "$work/snap.jpg" | od -An -tx1 | tr -d ' ') == ffd8 ]] || fail "the snapshot is no JPEG"

# The page in a browser, twice: the live picture changes between the two.
shoot() {
    timeout 60 chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars \
        --window-size=480,820 --timeout=4000 --screenshot="$1" \
        "http://$user:$password@127.0.0.1:$web_port/" >/dev/null 2>&1
    [[ -s $1 ]] || fail "the browser took no screenshot"
}
shoot "$work/page1.png"
wait_frames 20
shoot "$work/page2.png"
# The picture's part of the page (its top) differs; the same page without a picture
# would not.
crop() { convert "$1" -crop 480x360+0+0 +repage "$2"; }
crop "$work/page1.png" "$work/top1.png"
crop "$work/page2.png" "$work/top2.png"
differing=$(compare -metric AE "$work/top1.png" "$work/top2.png" null: 2>&1 || true)
((${differing%% *} > 100)) || fail "the picture in the page did not change ($differing pixels differ)"

# Record on motion from the page: only a request from the page itself may turn it.
post_switch() {
    curl -s -o /dev/null -w '%{http_code}' --max-time 10 -u "$user:$password" "$@" \
        -X POST --data-binary on "$base/record-on-motion"
}
[[ $(post_switch -H "Origin: http://elsewhere.example") == 403 ]] ||
    fail "another site's page turned record on motion"
[[ $(post_switch -H "Origin: $base") == 200 ]] || fail "the page could not turn record on motion"
expect_state 'monitor=1 .*armed=1'
page_shows_record_on_motion() {
    [[ $(curl -s --max-time 10 -u "$user:$password" "$base/state.json") == *'"recordOnMotion":true'* ]]
}
wait_until 10 "the page's state does not show record on motion" page_shows_record_on_motion
curl -s -o /dev/null --max-time 10 -u "$user:$password" -H "Origin: $base" -X POST \
    --data-binary off "$base/record-on-motion"
expect_state 'armed=0'

# A recording by hand, listed and served in ranges.
send "click 1056"
expect_state 'recording=1'
wait_frames 40
send "click 1056"
wait_for '^event recording-finished ' 30
avi=$(grep '^event recording-finished ' "$out" | tail -1 | cut -d' ' -f3-)
name=$(basename "$avi")
listing=$(curl -s --max-time 10 -u "$user:$password" "$base/recordings.json")
[[ $listing == *"\"$name\""* ]] || fail "$name not listed: $listing"
curl -s --max-time 10 -u "$user:$password" -r 0-99 -o "$work/head" -w '%{http_code}' \
    "$base/recordings/$name" >"$work/code"
[[ $(cat "$work/code") == 206 ]] || fail "a range of $name gave $(cat "$work/code")"
cmp -s "$work/head" <(head -c 100 "$avi") || fail "the range is not the file's start"
# The page as the README shows it, with the events so far.
[[ -n $keep_screenshot ]] && shoot "$keep_screenshot"
for path in "/recordings/..%2ftavelin-video-center.conf" "/recordings/%2e%2e%2ftavelin-video-center.conf" \
    "/recordings/tavelin-video-center.conf" "/recordings/..\\tavelin-video-center.conf" \
    "/recordings/%2fetc%2fpasswd"; do
    code=$(status_of "$path" -u "$user:$password" --path-as-is)
    [[ $code == 404 || $code == 400 ]] || fail "$path gave $code"
done
ln -s "$conf" "$(dirname "$avi")/Tavelin-09999.avi"
[[ $(status_of /recordings/Tavelin-09999.avi -u "$user:$password") == 404 ]] ||
    fail "a link named like a recording was followed"
rm -f "$(dirname "$avi")/Tavelin-09999.avi"

# RTSP: refused without the password, H.264 with it; the window goes on meanwhile.
rtsp=rtsp://127.0.0.1:$rtsp_port/live
if timeout 30 ffprobe -v error -rtsp_transport tcp "$rtsp" >/dev/null 2>&1; then
    fail "the RTSP share played without a password"
fi
frames_shown
before=$shown
codec=$(timeout 60 ffprobe -v error -rtsp_transport tcp -select_streams v:0 \
    -show_entries stream=codec_name -of csv=p=0 "rtsp://$user:$password@127.0.0.1:$rtsp_port/live")
[[ $codec == h264 ]] || fail "the RTSP share gave '$codec', not h264"
wait_frames 20
((shown > before)) || fail "the window stopped while RTSP played"
expect_state 'rtspclients=0' 60

quit_from_tray_and_pass
