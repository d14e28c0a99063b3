# The CPU figures of bench/cpu.sh and bench/cpu-wine.sh, sourced after the
# window harness: a process's CPU time, the share of one core several
# processes use over the same seconds, the way the figures are printed, and
# the game measured beside the floor.

# CPU time of a process in nanoseconds, all its threads: the scheduler's own
# count where the kernel keeps it, else user + system time in clock ticks.
cpu_ns() {
  local total=0 t v
  if [ -r "/proc/$1/schedstat" ]; then
    for t in /proc/"$1"/task/*/schedstat; do
      read -r v _ <"$t" && total=$((total + v))
    done
  else
    local hz
    hz=$(getconf CLK_TCK)
    read -r -a v <"/proc/$1/stat"
    total=$(((v[13] + v[14]) * 1000000000 / hz))
  fi
  echo "$total"
}
now_ns() { date +%s%N; }

# measure PID...: the share of one core (in hundredths of a percent) each
# process uses over the same $seconds seconds.
measure() {
  local p t0 t1 before=() out=()
  for p in "$@"; do before+=("$(cpu_ns "$p")"); done
  t0=$(now_ns)
  sleep "$seconds"
  t1=$(now_ns)
  local i=0
  for p in "$@"; do
    out+=($((($(cpu_ns "$p") - before[i]) * 10000 / (t1 - t0))))
    i=$((i + 1))
  done
  echo "${out[@]}"
}
pct() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); }
ratio() { # ratio A B: A / B with two decimals
  if [ "$2" -le 0 ]; then echo "n/a"; else printf '%d.%02d' $(($1 / $2)) $(($1 * 100 / $2 % 100)); fi
}
report() { # report LABEL GAME FLOOR
  printf '  %-34s game %6s %%   floor %6s %%   ratio to floor %s\n' "$1" "$(pct "$2")" \
    "$(pct "$3")" "$(ratio "$2" "$3")"
}

# measure_game NAME [LABEL]: a copy of the game of its own (the window
# harness's launch_game) with a long stage time, so that the stage does not
# end by time while it is measured, on its title screen and then playing a
# stage, each measured beside the floor ($floor_pid); sets title_cpu,
# play_cpu and play_floor, and ends the game.
measure_game() {
  launch_game "$1" $'[Basic]\r\nGameTime=180\r\n' || { echo "the game's window did not appear" >&2; exit 2; }
  sleep 2 # past the first frames

  local title_floor
  read -r title_cpu title_floor < <(measure "$game_pid" "$floor_pid")
  report "title screen${2:-}:" "$title_cpu" "$title_floor"

  # Stage 1 of the Normal layout: its one wall stands in the middle, which the
  # dot, drifting right at one pixel a tick from the left edge, reaches only
  # after some 13 seconds of play.
  key Return
  sleep 2 # "Ready" and "Go!"
  read -r play_cpu play_floor < <(measure "$game_pid" "$floor_pid")
  report "playing a stage${2:-}:" "$play_cpu" "$play_floor"
  kill -TERM "$game_pid" 2>/dev/null
  wait_exit 10
}
