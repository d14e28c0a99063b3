# The CPU figures of bench/cpu.sh and bench/cpu-wine.sh, sourced: a process's
# CPU time, the share of one core several processes use over the same
# seconds, and the way the figures are printed.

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
