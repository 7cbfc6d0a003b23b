#!/usr/bin/env bash
# Compares the outputs of two z80masm binaries on the test corpus; see compare_outputs.py.
#
# usage: scripts/compare_outputs.sh OLD_BINARY NEW_BINARY [-j JOBS] [--timeout SECONDS] [--keep DIR]
#
# An old binary from a commit:
#   git worktree add /tmp/z80masm-old COMMIT
#   cmake -S /tmp/z80masm-old -B /tmp/z80masm-old/build -DCMAKE_BUILD_TYPE=Release -DZ80MASM_TESTS=OFF
#   cmake --build /tmp/z80masm-old/build -j2 --target z80masm
#   scripts/compare_outputs.sh /tmp/z80masm-old/build/z80masm build/z80masm
set -euo pipefail
exec python3 "$(dirname "$0")/compare_outputs.py" "$@"
