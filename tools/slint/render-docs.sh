#!/bin/sh
# Regenerates docs/dashboard.png: the dashboard rendered with sample cards.
set -eu
exec node "$(dirname "$0")/render-docs.mjs" "$@"
