#!/usr/bin/env bash
# The kill tests at length: writers, moves, fetch (from the command line, and the main
# window's fetch while the window commits), send, import and compress killed with SIGKILL
# at random moments for many rounds (CTest runs only a few). Every mailbox must open, no
# committed message may be lost, and at most the message in flight may come twice.
#   scripts/kill-rounds.sh [BUILD_DIR [ROUNDS]]     (defaults: build/check 25)
set -euo pipefail
build=${1:-build/check}
export POSTRIDER_KILL_ROUNDS=${2:-25}
export PR_CLI=${PR_CLI:-$build/src/cli/postrider-cli}
"$build/tests/qdb/qdb_tests" --gtest_filter='*QdbKill*'
"$build/tests/store/store_commit_tests" --gtest_filter='MoveKill.*'
"$build/tests/runs/runs_tests" --gtest_filter='CliRunTest.*Killed*'
