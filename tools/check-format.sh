#!/usr/bin/env bash
# Checks every tracked C++ file (.cpp, .h) against the repository's
# .clang-format; lists the files that differ and exits 1 when there are any.
# `clang-format -i FILE` fixes one. Needs git and clang-format (Debian's
# clang-format package, which tools/install-deps.sh installs).
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in git clang-format; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-format.sh: $tool not found (tools/install-deps.sh installs it)" >&2
    exit 1
  fi
done

unformatted=()
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ ${#unformatted[@]} -gt 0 ]; then
  echo "These files differ from .clang-format (fix each with clang-format -i FILE):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "All $(git ls-files -- '*.cpp' '*.h' | wc -l) C++ files match .clang-format"
