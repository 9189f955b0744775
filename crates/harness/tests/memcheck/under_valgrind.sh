#!/bin/sh
# Runs a program under valgrind's memcheck, the processes it forks and
# executes included, and passes when the program ends with the status expected
# and no process of the run had a memory error or leaked a block (definitely
# or possibly lost). Each process's findings go to a log of its own in
# LOG_DIR, shown when there are any.
#   under_valgrind.sh VALGRIND LOG_DIR STATUS PROGRAM [ARG...]
# 97 is valgrind's status for an error: no run of the harness ends with it, so
# it is told apart from a test's failure (status 1).
set -u
if [ $# -lt 4 ]; then
  echo "usage: $0 VALGRIND LOG_DIR STATUS PROGRAM [ARG...]" >&2
  exit 2
fi
valgrind=$1 logs=$2 expected=$3
shift 3
rm -rf "$logs"
mkdir -p "$logs" || exit 2
"$valgrind" -q --error-exitcode=97 --leak-check=full --errors-for-leak-kinds=definite,possible \
  --show-leak-kinds=definite,possible --trace-children=yes --log-file="$logs/%p.log" "$@"
status=$?
failed=0
# With -q a log holds memcheck's findings, lines of "==PID== ", and
# valgrind's own warnings ("--PID-- "), such as of a system call it does not
# know (pidfd_open in valgrind 3.19, whose ENOSYS the harness handles).
for log in "$logs"/*.log; do
  if grep -q '^==[0-9]*== ' "$log"; then
    echo "under_valgrind: memcheck's findings in $log:" >&2
    cat "$log" >&2
    failed=1
  fi
done
if [ "$status" -ne "$expected" ]; then
  echo "under_valgrind: $1 ended with status $status, expected $expected" >&2
  failed=1
fi
exit $failed
