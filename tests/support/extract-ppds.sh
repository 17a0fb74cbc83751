#!/usr/bin/env bash
# Extracts real PPD files for the PPD sweep into a cache folder and writes the
# list of the files to sweep.
#
#   extract-ppds.sh sample DIR   every 13th file of the openprinting-ppds
#                                archive, and the PPDs of the system's .drv
#                                files -> DIR/sample.list
#   extract-ppds.sh all DIR      every file of both -> DIR/all.list
#
# The archive's files come out of its driver program (`list`, then `cat NAME`
# for each), which unpacks the archive again for every file: about a second
# each, so files already in DIR are kept and the rest are extracted in
# parallel. ppdc (cups-ppdc) compiles the .drv files. The list holds one path
# per line, relative to DIR, in a fixed order.
set -euo pipefail

mode="${1:?mode: sample or all}"
cache="${2:?cache folder}"
driver=/usr/lib/cups/driver/openprinting-ppds
drv_folder=/usr/share/cups/drv
step=13

case "$mode" in
  sample | all) ;;
  *) echo "extract-ppds.sh: unknown mode '$mode' (sample or all)" >&2; exit 2 ;;
esac
for program in "$driver" ppdc; do
  if ! command -v "$program" >/dev/null; then
    echo "extract-ppds.sh: $program is missing: run scripts/install-dependencies.sh" >&2
    exit 1
  fi
done

mkdir -p "$cache/openprinting" "$cache/ppdc"
list="$cache/$mode.list"
names="$cache/$mode.names"

# One name per PPD file: the listing names a file once per model it serves,
# and the name with index 0 is the file's own.
# Names are quoted and may hold spaces.
"$driver" list | sed -n 's/^"\([^"]*\)".*/\1/p' | grep '^openprinting-ppds:0/' | LC_ALL=C sort -u >"$names.all"
if [ "$mode" = sample ]; then
  awk -v step="$step" '(NR - 1) % step == 0' "$names.all" >"$names"
  rm "$names.all"
else
  mv "$names.all" "$names"
fi

# openprinting-ppds:0/ppd/openprinting/Maker/Model.ppd -> openprinting/Maker/Model.ppd
relative_path() { sed -e 's|^openprinting-ppds:0/ppd/||' -e 's|^openprinting-ppds:0/|openprinting/|'; }

missing="$cache/$mode.missing"
: >"$missing"
while read -r name; do
  path="$cache/$(printf '%s\n' "$name" | relative_path)"
  [ -s "$path" ] || printf '%s\t%s\n' "$name" "$path" >>"$missing"
done <"$names"

if [ -s "$missing" ]; then
  echo "extract-ppds.sh: extracting $(wc -l <"$missing") PPD files into $cache" >&2
  export driver
  # Each file goes in whole or not at all, so an interrupted run resumes.
  tr '\t' '\n' <"$missing" | xargs -d '\n' -n 2 -P "$(nproc)" sh -c '
    mkdir -p "$(dirname "$2")"
    "$driver" cat "$1" >"$2.part" && mv "$2.part" "$2" || { rm -f "$2.part"; echo "cannot extract $1" >&2; exit 255; }
  ' extract
fi
rm -f "$missing"

# The .drv files compile in a second; each into a folder of its own, since
# two of them may name a PPD file alike.
for drv in "$drv_folder"/*.drv; do
  [ -e "$drv" ] || continue
  out="$cache/ppdc/$(basename "$drv" .drv)"
  if [ ! -d "$out" ]; then
    rm -rf "$out.part"
    ppdc -d "$out.part" "$drv" >/dev/null
    mv "$out.part" "$out"
  fi
done

{
  relative_path <"$names"
  (cd "$cache" && find ppdc -type f -name '*.ppd' | LC_ALL=C sort)
} >"$list.part"
mv "$list.part" "$list"
rm -f "$names"
echo "extract-ppds.sh: $(wc -l <"$list") PPD files listed in $list" >&2
