# Shell helpers of the demo scripts (sourced): windows of the installed programs under X.
# Needs $install, the demo's install directory.

# "WINDOW PID" of the first visible window of the installed program $1, looking for $2 seconds
# (at least once).
find_window() {
  local deadline=$((SECONDS + $2)) w pid
  while :; do
    for w in $(xdotool search --onlyvisible --class "$1" 2>/dev/null); do
      pid=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
      if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$install/$1" ]; then
        echo "$w $pid"
        return 0
      fi
    done
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
