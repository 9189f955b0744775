#!/bin/sh
# Regenerates docs/harness/progress.png: a terminal (tmux, 100 x 36) during a
# run of progress_demo, a few hundred tests with a slow one and a failure,
# captured with its colours while the status line is up, rendered by
# render.py with ImageMagick. Needs tmux and ImageMagick; run from the root
# after `cmake --build build/default --target progress_demo`.
set -eu
demo=${1:-build/default/crates/harness/tests/progress_demo}
here=$(dirname "$0")
out=docs/harness/progress.png
session=progress-picture-$$
tmux new-session -d -s "$session" -x 100 -y 36 \
  "env -u CI -u NO_COLOR TERM=xterm-256color $demo --test-threads 4 --slow 2; sleep 30"
sleep "${CAPTURE_AFTER:-2.6}"
screen=$(mktemp)
tmux capture-pane -e -p -t "$session" >"$screen"
tmux kill-session -t "$session"
python3 "$here/render.py" "$screen" "$out"
rm -f "$screen"
echo "wrote $out"
