#!/usr/bin/env bash
# The main job: builds both programs and runs the whole system against the demo network.
#
# Installs vidora, Loading, the stand-in Player, a blocked-keyword list and a "Web" folder into a
# demo directory, publishes a newer release of that installation to the two demo mirrors, starts
# the demo network (tools/demo) and starts vidora without an argument, so that the real chain
# runs: vidora restores and starts Loading, Loading updates the installation from the mirrors and
# starts vidora with the launch token.
#
# With a display the demo stays open until vidora's window is closed. Without one it runs under
# Xvfb, drives a search and two plays from the outside (xdotool), saves screenshots and prints a
# summary. LUMIO_DEMO_DIR chooses the demo directory (default build/demo).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
export QTWEBENGINE_DISABLE_SANDBOX=1

cmake --preset default >/dev/null
targets=$(ninja -C build/default -t targets all)
for program in vidora Loading Player lumio-publish; do
  if ! grep -q "^$program:" <<<"$targets"; then
    echo "demo: this checkout does not build $program yet"
    exit 1
  fi
done
cmake --build --preset default -j "$(nproc)" --target vidora Loading Player lumio-publish

bin() {  # the built program of that name (not a test variant)
  find "$root/build/default/src" "$root/build/default/tools" -type f -name "$1" -perm -u+x |
    head -n 1
}

demo=${LUMIO_DEMO_DIR:-$root/build/demo}
install=$demo/install
release=$demo/release
shots=$demo/screenshots
rm -rf "$demo"
mkdir -p "$install/Web" "$shots" "$demo/mirror1" "$demo/mirror2"

# ---- the installation as the user has it --------------------------------------------------------
for program in vidora Loading Player; do
  built=$(bin "$program")
  [ -n "$built" ] || { echo "demo: $program is not built"; exit 1; }
  cp "$built" "$install/$program"
done
printf '色情\r\n赌博\r\n反动\r\n' | iconv -f UTF-8 -t GBK >"$install/FilterKeyList.dat"
splash() {  # splash picture 480 x 270 with a line of text
  convert -size 480x270 gradient:'#1d4e89-#0b1a2e' -font Noto-Sans-CJK-SC -fill white \
    -pointsize 44 -gravity center -annotate +0-20 'Lumio影音' -pointsize 18 \
    -annotate +0+40 "$1" "$2"
}
splash '版本 1.0' "$install/Web/Loading.jpg"
printf 'Lumio影音 1.0\n' >"$install/readme.txt"

# ---- the newer release on the mirrors -----------------------------------------------------------
cp -a "$install" "$release"
splash '版本 1.1 · 已从镜像更新' "$release/Web/Loading.jpg"       # changed
printf 'Lumio影音 1.1\n本次更新：新的启动画面。\n' >"$release/readme.txt"  # changed
printf '<html><meta charset="utf-8"><p>1.1 新功能</p></html>\n' >"$release/Web/news.html"  # missing
publish=$(bin lumio-publish)
"$publish" "$release" http://127.0.0.1:18084/ "$demo/mirror1" >/dev/null
"$publish" "$release" http://127.0.0.1:18085/ "$demo/mirror2"
(cd "$release" && find . -type f | sort) >"$demo/published.txt"

# ---- the demo network ---------------------------------------------------------------------------
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
python3 -u tools/demo/demo_site.py --mirror1-dir "$demo/mirror1" --mirror2-dir "$demo/mirror2" \
  --mirror2-delay-ms 1500 --log "$demo/site.log" >"$demo/site.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  grep -q '^ready' "$demo/site.out" && break
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$demo/site.out"; echo "demo: the demo network did not start (ports 18080-18085 in use?)"; exit 1; }
  sleep 0.1
done

headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  exec 3>"$demo/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$demo/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$demo/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$demo/display")"
  export LUMIO_PLAYER_CLOSE_MS=3000
fi

"$install/vidora" &  # launcher mode: restores and starts Loading, then ends
launcher=$!

if [ "$headless" -eq 0 ]; then
  echo "demo: running in $demo; close vidora's window to end the demo."
  wait "$launcher" || true
  source tools/demo/windows.sh
  if read -r _ vidora_pid < <(find_window vidora 180); then
    while kill -0 "$vidora_pid" 2>/dev/null; do sleep 1; done
  fi
  exit 0
fi

bash tools/demo/drive.sh "$demo" "$install" "$shots"
