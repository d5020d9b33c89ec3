#!/usr/bin/env bash
# Installs what the benchmarks need: the build's Debian packages (scripts/install-deps.sh), then those
# listed in bench/debian-packages.txt. Quick when all are there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/../scripts/install-deps.sh"
"$here/../scripts/install-deps.sh" "$here/debian-packages.txt"
