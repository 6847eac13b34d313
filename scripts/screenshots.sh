#!/usr/bin/env bash
# A walk through the wizard as an operator meets it, one PNG per state.
#
#   bash scripts/screenshots.sh OUTDIR
#
# Takes rendo-wizard and rendo-demo from RENDO_BUILD_DIR (default: build), building the two
# when they are missing; makes a demo environment; starts a private X server with a small window
# manager; drives the wizard with the keyboard and the mouse; writes OUTDIR/NN-state.png and
# OUTDIR/index.txt (one line per picture: file, then what it shows).
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
build=${RENDO_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac

# The X server, the window manager, the driver and the camera.
need=()
for pair in Xvfb:xvfb openbox:openbox xdotool:xdotool import:imagemagick; do
  command -v "${pair%%:*}" >/dev/null 2>&1 || need+=("${pair##*:}")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi

wizard=$build/apps/rendo-wizard/rendo-wizard
demo=$build/apps/rendo-demo/rendo-demo
if [ ! -x "$wizard" ] || [ ! -x "$demo" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$build" --target rendo-wizard rendo-demo
fi

work=$(mktemp -d /tmp/rendo-shots.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

eval "$("$demo" init "$work/demo")"

# A display number nobody uses, chosen by the server itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x860x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 3>&-
export DISPLAY=:$(head -n1 "$work/display")
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

export QT_QPA_PLATFORM=xcb
"$wizard" >"$work/wizard.log" 2>&1 &
wizard_pid=$!
pids+=("$wizard_pid")

: >"$out/index.txt"
n=0
shot() {  # shot NAME TEXT: the whole screen, so that what is in front can be seen
  n=$((n + 1))
  local file
  file=$(printf '%02d-%s.png' "$n" "$1")
  sleep "${SHOT_SETTLE:-0.6}"
  import -window root "$out/$file"
  printf '%s\t%s\n' "$file" "$2" >>"$out/index.txt"
  echo "$file: $2" >&2
}
window() {  # window TITLE-REGEX: the id of the visible window with that title, waiting for it
  local id=""
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  if [ -z "$id" ]; then
    import -window root "$out/failed.png" || true
    echo "no window named '$1' (the screen then: $out/failed.png); the wizard says:" >&2
    cat "$work/wizard.log" >&2
    exit 1
  fi
  echo "$id"
}
focus() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"; sleep 0.2; }
key() { xdotool key --delay 80 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }
click_at() {  # click_at WINDOW X Y, in the window's own coordinates
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.3
}
height_of() { xdotool getwindowgeometry --shell "$1" | sed -n 's/^HEIGHT=//p'; }
gone() {  # gone ID: wait until the window is no longer shown
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  echo "window $1 is still shown" >&2
}

# Logon: the code, the password, one Enter.
w=$(window '^ログイン$')
focus "$w"
type_text 10
key Tab
type_text "$RENDO_PASSWORD"
shot logon "logon dialog, code and password typed"
key Return
gone "$w"

wiz=$(window '連結納税の匠星')
focus "$wiz"
shot page1 "wizard, page 1: introduction"

key Escape
q=$(window '^情報$')
shot cancel-question "Esc on the wizard asks as ｷｬﾝｾﾙ does"
key Escape
gone "$q"

focus "$wiz"
key Return
shot page2-empty "wizard, page 2: no data chosen yet"

# The data selection dialog: focus is on データ選択を開く.
key space
sel=$(window '^データ選択')
focus "$sel"
shot selection "data selection dialog: the list"

# The row left in use by another operator: picking it explains its state.
type_text U001
sleep 1.5  # the search runs a second after the last key
key Return
box=$(window '^選択データの状態$')
shot state-box "state box of the data in use, in front of the selection dialog"
key Return
gone "$box"

# Its details, with the recovery box.
focus "$sel"
h=$(height_of "$sel")
click_at "$sel" 50 $((h - 62))
det=$(window '^データの詳細情報$')
shot details "details of the data in use, with the recovery box"
key Escape
gone "$det"

# Refresh asks first; its progress is shown over the selection dialog.
focus "$sel"
click_at "$sel" 140 $((h - 62))
ask=$(window '^確認$')
shot refresh-question "refresh asks before it starts"
key Escape
gone "$ask"

# The corporate data: its progress while connecting, then the filled page. A click on the
# list's empty part gives it the keys back.
focus "$sel"
click_at "$sel" 500 $((h / 2))
type_text A001
sleep 1.5
shot selection-a001 "selection dialog, A001 found by typing its code"
# The progress lasts as long as the connection, often less than a picture takes: the wizard is
# held still (SIGSTOP) from the moment it shows until the picture is taken.
(
  for _ in $(seq 400); do
    if xdotool search --onlyvisible --name '^接続中$' >/dev/null 2>&1; then
      kill -STOP "$wizard_pid"
      import -window root "$work/connecting.png" || true
      kill -CONT "$wizard_pid"
      break
    fi
    sleep 0.005
  done
) &
catcher=$!
key Return
gone "$sel"
wait "$catcher" || true
n=$((n + 1))
if [ -f "$work/connecting.png" ]; then
  file=$(printf '%02d-connecting.png' "$n")
  mv "$work/connecting.png" "$out/$file"
  printf '%s\t%s\n' "$file" "connecting: the progress over the wizard" >>"$out/index.txt"
  echo "$file: connecting" >&2
else
  echo "the connecting progress came and went unseen" >&2
fi
sleep 1
focus "$wiz"
shot page2-data "wizard, page 2: the chosen data's facts"

next_page() { click_at "$wiz" 600 518; }
next_page
shot page4 "wizard, file page"

# 参照: Qt's file dialog in Japanese.
focus "$wiz"
click_at "$wiz" 670 121
fd=$(window '中間ﾌｧｲﾙの指定')
shot file-dialog "file dialog of 参照: Japanese texts and dates"
key Escape
gone "$fd"

focus "$wiz"
next_page
shot summary "wizard, summary page"

next_page
done_box=$(window '^(情報|エラー|警告)$')
shot finished "after 完了: the result"
key Return
for _ in $(seq 100); do kill -0 "$wizard_pid" 2>/dev/null || break; sleep 0.1; done

ls "$out"/*.png | wc -l | xargs printf '%s pictures in %s\n' >&2 "$out"

# The file the wizard made, byte for byte against the export without a display of the same data.
made=$work/demo/documents/renketsu_genka.xml
export_cmd=$build/apps/rendo-export/rendo-export
if [ -x "$export_cmd" ] && [ -f "$made" ]; then
  "$export_cmd" --operator 10 --data "$work/demo/DATA/0001" --output "$work/headless.xml" >/dev/null 2>&1 || true
  if cmp -s "$made" "$work/headless.xml"; then
    echo "the wizard's file equals rendo-export's: $(sha256sum "$made" | cut -c1-16)" | tee -a "$out/index.txt" >&2
  else
    echo "the wizard's file differs from rendo-export's" | tee -a "$out/index.txt" >&2
  fi
fi
