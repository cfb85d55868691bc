#!/usr/bin/env bash
# Drives the running demo from the outside under Xvfb (xdotool, ImageMagick), saves screenshots
# and prints the summary. Called by scripts/demo.sh: drive.sh DEMO_DIR INSTALL_DIR SHOTS_DIR
set -uo pipefail
demo=$1
install=$2
shots=$3
keyword=电影
depth=10
site_log=$demo/site.log
player_log=$install/Player.log

say() { echo "demo: $*"; }

source "$(dirname "$0")/windows.sh"

shot() { import -window "$1" "$shots/$2.png" 2>/dev/null && say "screenshot $2.png"; }
count_lines() {
  if [ -f "$1" ]; then grep -c "$2" "$1" || true; else echo 0; fi
}
wait_lines() {  # file pattern n seconds
  local deadline=$((SECONDS + $4))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(count_lines "$1" "$2")" -ge "$3" ] && return 0
    sleep 0.2
  done
  return 1
}

# Files the release changes or adds, before the chain runs.
needed=()
while read -r f; do
  cmp -s "$install/$f" "$demo/release/$f" || needed+=("$f")
done <"$demo/published.txt"

if read -r splash _ < <(find_window Loading 30); then
  sleep 0.5
  shot "$splash" 1-splash
else
  say "the splash window of Loading did not show"
fi

if ! read -r win vidora_pid < <(find_window vidora 120); then
  say "vidora's window did not show; see $demo"
  exit 1
fi
sleep 8  # the three web views load their first pages
eval "$(xdotool getwindowgeometry --shell "$win")"
cx=$((X + 3))       # client area: inside the 3-pixel border
cy=$((Y + 3 + 30))  # below the 30-pixel caption bar
tabs_x=$((X + 30))
tabs_y=$((Y + 18))
next_tab() { xdotool mousemove "$tabs_x" "$tabs_y" click "$1"; sleep "${2:-1}"; }  # 5 next, 4 back

shot "$win" 2-tab-home
next_tab 5
shot "$win" 3-tab-search
next_tab 5 4
shot "$win" 4-tab-portal
next_tab 5 3
shot "$win" 5-tab-apps

# A search: the keyword box, the keyword, Enter.
next_tab 4
next_tab 4
xdotool mousemove $((cx + 87 + 200)) $((cy + 19 + 17)) click 1
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 80 "$keyword"
xdotool key Return
if wait_lines "$site_log" '^search GET' "$depth" 60; then
  sleep 3  # the results appear at the next tick of the window's timer
else
  say "the search site saw fewer than $depth page requests"
fi
shot "$win" 6-search-results

# Each hand-off shows the Player window for a few seconds (LUMIO_PLAYER_CLOSE_MS); it is
# photographed and then left to close, so that it does not cover vidora's caption tabs.
player_shown() {  # hand-offs-before screenshot-name
  if wait_lines "$player_log" . $(($1 + 1)) 15; then
    if read -r player _ < <(find_window Player 10); then
      sleep 0.5
      shot "$player" "$2"
      for _ in $(seq 100); do find_window Player 0 >/dev/null || break; sleep 0.1; done
    fi
  else
    say "no hand-off for $2"
  fi
}

# Play the first result: a double click on its row.
before=$(count_lines "$player_log" .)
xdotool mousemove $((cx + 300)) $((cy + 107)) click --repeat 2 --delay 80 1
player_shown "$before" 7-player-search-result

# A play page of the video portal: ad-free play through Player.
next_tab 5 1
before=$(count_lines "$player_log" .)
xdotool mousemove $((cx + 51)) $((cy + 288)) click 1
player_shown "$before" 8-player-portal-page

# The home page's play button, through the page scripting object.
next_tab 4
next_tab 4 2
before=$(count_lines "$player_log" .)
xdotool mousemove $((cx + 74)) $((cy + 311)) click 1
player_shown "$before" 9-player-home-page

kill -TERM "$vidora_pid" 2>/dev/null  # vidora closes its window on SIGTERM
for _ in $(seq 50); do kill -0 "$vidora_pid" 2>/dev/null || break; sleep 0.2; done

# ---- summary ------------------------------------------------------------------------------------
updated=0
for f in "${needed[@]}"; do
  cmp -s "$install/$f" "$demo/release/$f" && updated=$((updated + 1))
done
expected=$(python3 "$(dirname "$0")/demo_site.py" --expect "$keyword" "$depth")
echo
echo "==== Lumio影音 demo summary ===="
echo "demo directory:   $demo"
echo "screenshots:      $shots ($(ls "$shots" | wc -l) files)"
echo "files updated:    $updated of ${#needed[@]} changed or missing (${needed[*]})"
echo "search:           \"$keyword\", $(count_lines "$site_log" '^search GET') result pages fetched;" \
  "the site's pages hold $expected distinct results"
echo "mirrors:          $(count_lines "$site_log" '^mirror1 GET') GETs on mirror 1," \
  "$(count_lines "$site_log" '^mirror2 GET') on mirror 2"
echo "Player hand-offs: $(count_lines "$player_log" .)"
[ -f "$player_log" ] && cut -f 3 "$player_log" | cut -c 1-100 | sed 's/^/  /'
[ "$updated" -eq "${#needed[@]}" ]
