#!/usr/bin/env bash
# Writes deb-src entries made from the machine's own deb entries: the same
# URIs, suites, components and options (the keyring among them), so apt can
# fetch the source packages the browser build compiles from wherever the
# machine already gets its packages. Nothing here names an archive.
#
#   derive-deb-src.sh OUT_DIR [ROOT]
#
# Reads ROOT/etc/apt/sources.list and ROOT/etc/apt/sources.list.d/*.list
# (one-line entries) and ROOT/etc/apt/sources.list.d/*.sources (deb822
# stanzas); ROOT is / by default. Writes OUT_DIR/quib-deb-src.list with a
# "deb-src" line for each "deb" line, and OUT_DIR/quib-deb-src.sources with
# each enabled stanza of Types "deb" copied as Types "deb-src"; an entry that
# already has its deb-src twin (a stanza of both types counts), a CD-ROM and
# a file of ours from an earlier run are left out. A file with nothing to hold is not written. Prints the names of
# the files written; exits 1 when there was no deb entry to derive from.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 OUT_DIR [ROOT]" >&2
  exit 2
fi
out=$1
root=${2:-}
apt="$root/etc/apt"

one_line=()
[ -f "$apt/sources.list" ] && one_line+=("$apt/sources.list")
stanzas=()
for f in "$apt"/sources.list.d/*.list; do
  [ -f "$f" ] && [ "$(basename "$f")" != quib-deb-src.list ] && one_line+=("$f")
done
for f in "$apt"/sources.list.d/*.sources; do
  [ -f "$f" ] && [ "$(basename "$f")" != quib-deb-src.sources ] && stanzas+=("$f")
done

mkdir -p "$out"
written=0

# One-line entries: "deb [options] URI SUITE [COMPONENT...]" and comments.
# The deb-src twin of a line is the line with its first word changed; twins
# are compared with their blanks squeezed.
if [ ${#one_line[@]} -gt 0 ]; then
  derived=$(awk '
    { sub(/#.*/, ""); gsub(/[ \t]+/, " "); sub(/^ /, ""); sub(/ $/, "") }
    $1 == "deb" && $0 !~ / cdrom:/ { sub(/^deb /, ""); order[++n] = $0 }
    $1 == "deb-src" { sub(/^deb-src /, ""); have[$0] = 1 }
    END { for (i = 1; i <= n; i++) if (!(order[i] in have) && !(order[i] in seen)) {
            seen[order[i]] = 1; print "deb-src " order[i] } }
  ' "${one_line[@]}")
  if [ -n "$derived" ]; then
    printf '%s\n' "$derived" >"$out/quib-deb-src.list"
    echo "$out/quib-deb-src.list"
    written=1
  fi
fi

# deb822 stanzas, blank-line separated; a field's value may go on over
# lines that start with a blank (an inline key), which are kept as they are.
if [ ${#stanzas[@]} -gt 0 ]; then
  derived=$(awk '
    BEGIN { RS = ""; FS = "\n" }
    {
      types = ""; enabled = 1; rest = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^[Tt]ypes:/) { types = $i; sub(/^[Tt]ypes:[ \t]*/, "", types); continue }
        if ($i ~ /^[Ee]nabled:[ \t]*[Nn][Oo][ \t]*$/) enabled = 0
        if ($i !~ /^#/) rest = rest $i "\n"
      }
      if (!enabled) next
      n = split(types, t, /[ \t]+/); deb = 0; src = 0
      for (j = 1; j <= n; j++) { deb += t[j] == "deb"; src += t[j] == "deb-src" }
      if (src) have[rest] = 1
      if (deb && !src) { want[++count] = $0; key[count] = rest }
    }
    END {
      for (k = 1; k <= count; k++) {
        if (key[k] in have || key[k] in seen) continue
        seen[key[k]] = 1
        if (printed++) print ""
        n = split(want[k], line, "\n")
        for (i = 1; i <= n; i++) print (line[i] ~ /^[Tt]ypes:/ ? "Types: deb-src" : line[i])
      }
    }
  ' "${stanzas[@]}")
  if [ -n "$derived" ]; then
    printf '%s\n' "$derived" >"$out/quib-deb-src.sources"
    echo "$out/quib-deb-src.sources"
    written=1
  fi
fi

if [ "$written" -eq 0 ]; then
  echo "derive-deb-src.sh: no deb entry without its deb-src twin in $apt" >&2
  exit 1
fi
