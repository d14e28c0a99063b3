#!/usr/bin/env bash
# Two copies of the game quitting together while the first one's save is
# slow, as on a busy, USB or network disk: strace holds the first copy's
# fsync (made under the lock) for 6 s, and the second copy starts its save
# half a second later. Twenty rounds in which the second copy waits for the
# lock, twenty in which its wait is shorter and it keeps its run in a
# pending file; every round checks that neither run was lost. Run on demand
# (about four minutes), not by ./test, which runs one short round.
#
# Usage: slow-save.sh path/to/mirelvon_tests [rounds (20)] [fsync delay in us (6000000)]
set -euo pipefail
tests=${1:?usage: slow-save.sh path/to/mirelvon_tests [rounds] [delay-us]}
command -v strace >/dev/null || { echo "missing tool: strace (./test installs it)"; exit 1; }
MIRELVON_SLOW_SAVE_ROUNDS=${2:-20} MIRELVON_SLOW_SAVE_US=${3:-6000000} \
  "$tests" --gtest_filter='SettingsFilePosix.TwoCopiesQuittingTogetherWithASlowSaveLoseNoRun'
