#!/usr/bin/env bash
# The Library screen in headless Chromium: the first draw of a lists text of about
# 6 MB and one keystroke of search on it, each against the floor of JSON.parse of
# the same text in the same page (medians of the rounds, and their ratios).
#
#   bash bench/library_screen_load.sh            # uses build/, 7 rounds
#   BUILD=build-x ROUNDS=15 bash bench/library_screen_load.sh
#
# Needs Debian's chromium. The page is served by `vantrel serve` from a scratch
# home on 127.0.0.1 with the jobs off; both end with the run.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
ROUNDS=${ROUNDS:-7}
for program in "$BUILD/library_screen_bench" "$BUILD/vantrel"; do
  if [ ! -x "$program" ]; then
    echo "library_screen_load: $program is missing; build first (cmake --build $BUILD --target vantrel library_screen_bench)" >&2
    exit 1
  fi
done
exec "$BUILD/library_screen_bench" "$BUILD/vantrel" "$ROUNDS"
