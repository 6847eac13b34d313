#!/usr/bin/env bash
# A walk through the wizard as an operator meets it, one PNG per state.
#
#   bash scripts/screenshots.sh OUTDIR
#
# Takes rendo-wizard and rendo-demo from RENDO_BUILD_DIR (default: build), building the two
# when they are missing; makes a demo environment; starts a private X server with a small window
# manager; drives the wizard with the keyboard alone, as an operator types, and stops when a key
# would land anywhere but where the wizard should have put the focus (the wizard tells each move
# of the focus, RENDO_TRACE_FOCUS); writes OUTDIR/NN-state.png and OUTDIR/index.txt (one line per
# picture: file, then what it shows).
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
RENDO_TRACE_FOCUS=1 "$wizard" >"$work/wizard.log" 2>&1 &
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
fail() {  # fail TEXT: the screen as it is, the wizard's output, and the walk stops
  import -window root "$out/failed.png" || true
  echo "$1 (the screen then: $out/failed.png); the wizard says:" >&2
  cat "$work/wizard.log" >&2
  exit 1
}
window() {  # window TITLE-REGEX: the id of the visible window with that title, waiting for it
  local id=""
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window named '$1'"
  echo "$id"
}
gone() {  # gone ID: wait until the window is no longer shown
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  echo "window $1 is still shown" >&2
}
# focus_is REGEX: the focus the wizard last told of is WINDOW/WIDGET matching REGEX (waits a
# little for it: the window manager activates windows in its own time).
focus_is() {
  local now=""
  for _ in $(seq 30); do
    now=$(grep '^focus ' "$work/wizard.log" | tail -n1 | cut -c7-)
    [[ "$now" =~ $1 ]] && return 0
    sleep 0.1
  done
  fail "the focus is on '${now:-nothing}', not on '$1'"
}
key() { xdotool key --delay 80 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }
search_code() {  # search_code CODE: typed in the list, found a second after the last key
  type_text "$1"
  sleep 1.5
}

# Logon: the code, the password, one Enter.
w=$(window '^ログイン$')
focus_is '^LogonBox/txtOpCode$'
type_text 10
key Tab
focus_is '^LogonBox/txtPassword$'
type_text "$RENDO_PASSWORD"
shot logon "logon dialog, code and password typed"
key Return
gone "$w"

wiz=$(window '連結納税の匠星')
focus_is '^Form1/'
shot page1 "wizard, page 1: introduction"

key Escape
q=$(window '^情報$')
shot cancel-question "Esc on the wizard asks as ｷｬﾝｾﾙ does"
key Escape
gone "$q"
focus_is '^Form1/Button2$'

key Return
focus_is '^Form1/btnDataSentaku$'
shot page2-empty "wizard, page 2: no data chosen yet, the focus on データ選択を開く"

# Enter is 次へ on every page: without a data it asks for one, and the keys come back.
key Return
warn=$(window '^警告$')
shot no-data-warning "Enter without a data: the warning"
key Return
gone "$warn"
focus_is '^Form1/btnDataSentaku$'

# Space presses the focused button: the data selection dialog, the keys in its list.
key space
sel=$(window '^データ選択')
focus_is '^DataSentakuBox/DataGrid$'
shot selection "data selection dialog: the list"

# The row left in use by another operator: picking it explains its state.
search_code U001
key Return
box=$(window '^選択データの状態$')
shot state-box "state box of the data in use, in front of the selection dialog"
key Return
gone "$box"
focus_is '^DataSentakuBox/DataGrid$'

# Its details, with the recovery box: Tab to 情報, Space.
key Tab
focus_is '^DataSentakuBox/btnInfo$'
key space
det=$(window '^データの詳細情報$')
shot details "details of the data in use, with the recovery box"
key Escape
gone "$det"
focus_is '^DataSentakuBox/DataGrid$'

# Refresh asks first, then runs under its progress; the list takes the keys again after it.
key Tab Tab
focus_is '^DataSentakuBox/btnRefresh$'
key space
ask=$(window '^確認$')
shot refresh-question "refresh asks before it starts"
key Return
gone "$ask"
focus_is '^DataSentakuBox/DataGrid$'
shot selection-refreshed "selection dialog after the refresh, the keys in the list"

# The data without assets, protected by its password: the password box, then the file it cannot make.
search_code Z001
key Return
pw=$(window '^パスワードの確認$')
focus_is '^InputBox/edtInput$'
shot password "the data password is asked"
type_text demo0003
key Return
gone "$sel"
focus_is '^Form1/Button2$'
shot page2-z001 "wizard, page 2: the data without assets chosen, the focus on 次へ"
key Return
focus_is '^Form1/Button2$'
key Return
focus_is '^Form1/Button2$'
key Return
info=$(window '^情報$')
shot no-assets "完了 on a data without assets: the information box over the wizard"
key Return
gone "$info"
focus_is '^Form1/Button2$'

# Alt+B twice goes back to the data page and leaves the focus on 次へ.
key alt+b
focus_is '^Form1/Button2$'
key alt+b
focus_is '^Form1/Button2$'
key Tab Tab
focus_is '^Form1/btnDataSentaku$'
key space
sel=$(window '^データ選択')
focus_is '^DataSentakuBox/DataGrid$'

# The corporate data: its progress while connecting, then the filled page.
search_code A001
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
focus_is '^Form1/Button2$'
shot page2-data "wizard, page 2: the chosen data's facts, the focus on 次へ"

key Return
focus_is '^Form1/Button2$'
shot page4 "wizard, file page"

# 参照 by Tab and Space: Qt's file dialog in Japanese; Esc gives the keys back to 参照.
key Tab Tab Tab
focus_is '^Form1/BitBtn4a$'
key space
fd=$(window '中間ﾌｧｲﾙの指定')
shot file-dialog "file dialog of 参照: Japanese texts and dates"
key Escape
gone "$fd"
focus_is '^Form1/BitBtn4a$'

# Enter moves on from 参照 as from anywhere.
key Return
focus_is '^Form1/Button2$'
shot summary "wizard, summary page"

key Return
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
