#!/usr/bin/env bash
# Checks that the C and C++ sources follow .clang-format: lists every file
# clang-format would change, with its first deviations, and exits non-zero
# when there is one. Fix a file with `clang-format-14 -i FILE`.
#
#   tools/check_format.sh            every source under src, include, tests, bench, tools
#   tools/check_format.sh FILE...    just these files
set -uo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$clang_format" >/dev/null; then
  echo "check_format: $clang_format not found (set CLANG_FORMAT)" >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(find src include tests bench tools -type f \
    \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) | LC_ALL=C sort)
fi

flagged=()
for f in "${files[@]}"; do
  if ! out=$("$clang_format" --dry-run --Werror "$f" 2>&1); then
    flagged+=("$f")
    printf '%s\n' "$out" | grep -m3 -E '^[^ ].*: (error|warning):'
  fi
done

if [ ${#flagged[@]} -gt 0 ]; then
  printf '\n%d of %d files are not formatted:\n' "${#flagged[@]}" "${#files[@]}"
  printf '  %s\n' "${flagged[@]}"
  exit 1
fi
echo "check_format: ${#files[@]} files formatted"
