#!/usr/bin/env bash
# Installs what is missing, builds the example filter and runs it on the
# sample job exactly as the CUPS scheduler runs a filter: argv[0] the queue
# name, then job id, user, title, copies and options (six arguments), the job
# on standard input, and the scheduler's environment variables. Then shows
# the filter's output, its CUPS message lines and its log file.
#   scripts/run-example.sh [options]   the job's options (argument 5)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

options="${1:-media=A4 Duplex=DuplexNoTumble MediaType=Transparency}"

scripts/install-dependencies.sh
cmake --preset default >/dev/null
cmake --build --preset default --target pxcore-example-filter

filter="$root/build/default/examples/pxcore-example-filter"
job="$root/examples/sample-job.txt"
ppd="$root/examples/pxcore-example.ppd"
run="$root/build/default/example-run"
rm -rf "$run"
mkdir -p "$run/tmp"

# The filter's diagnostic log: with no logging configuration in its home
# folder, /var/tmp/<program>-<thread>.log. Lines of earlier runs stay in it;
# only this run's are shown.
log=/var/tmp/pxcore-example-filter-main.log
log_start=$(($(stat -c %s "$log" 2>/dev/null || echo 0) + 1))

# What cupsd sets for a filter (HOME and TMPDIR are the scheduler's
# temporary folder), and nothing else; the device URI carries a password, as
# a backend's may, to show that the filter's description of its environment
# masks it. Perl (part of every Debian system) starts the filter with the
# queue name as argv[0] and adds no variables of its own, as a shell would.
status=0
env -i \
  PATH=/usr/bin:/bin \
  HOME="$run/tmp" \
  TMPDIR="$run/tmp" \
  USER="$(id -un)" \
  PPD="$ppd" \
  PRINTER=PXCoreExample \
  DEVICE_URI="ipp://alice:secret@printer.example/ipp/print" \
  SOFTWARE="CUPS/$(cups-config --version)" \
  LANG=en_US.UTF-8 \
  CHARSET=utf-8 \
  CONTENT_TYPE=text/plain \
  FINAL_CONTENT_TYPE=application/vnd.pxcore-example \
  perl -e 'exec { shift @ARGV } "PXCoreExample", @ARGV' "$filter" 1 "$(id -un)" "Sample job" 1 "$options" \
  <"$job" >"$run/output" 2>"$run/messages" || status=$?

echo
echo "== The filter: $filter"
echo "   run as: PXCoreExample 1 $(id -un) 'Sample job' 1 '$options' < examples/sample-job.txt"
echo "   exit status: $status"
echo
if cmp -s "$job" "$run/output"; then
  echo "== Its output ($run/output, $(stat -c %s "$run/output") bytes, the job unchanged):"
else
  echo "== Its output ($run/output, $(stat -c %s "$run/output") bytes, DIFFERENT from the job):"
fi
cat "$run/output"
echo
echo "== Its CUPS message lines (standard error, $run/messages):"
cat "$run/messages"
echo
echo "== Its log file: $log (this run's lines):"
tail -c +"$log_start" "$log" 2>/dev/null || echo "(no log file)"
echo
exit "$status"
