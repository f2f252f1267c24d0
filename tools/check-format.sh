#!/usr/bin/env bash
# Checks that the C++ sources under src/, tests/ and bench/ are formatted as .clang-format says (clang-format 14,
# dry run: no file is changed). Lists every file that differs and fails when there is one.
# KORLA_FORMAT_CHECK=warn lists them as a warning and passes. CLANG_FORMAT names another clang-format binary.
#   tools/check-format.sh [file or folder ...]   (default: src tests bench)
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format="${CLANG_FORMAT:-}"
if [ -z "$clang_format" ]; then
  if command -v clang-format-14 >/dev/null; then clang_format=clang-format-14; else clang_format=clang-format; fi
fi
if ! command -v "$clang_format" >/dev/null; then
  echo "check-format.sh: $clang_format not found (install clang-format 14)" >&2
  exit 2
fi
version=$("$clang_format" --version)
case "$version" in
  *"version 14."*) ;;
  *) echo "check-format.sh: warning: expected clang-format 14, found: $version" >&2 ;;
esac

if [ $# -eq 0 ]; then set -- src tests bench; fi
mapfile -d '' files < <(find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format.sh: no sources found in $*" >&2
  exit 2
fi

# Dry runs over batches of files, several at a time; clang-format reports each place it would change as
# "<file>:<line>:<column>: error: code should be clang-formatted [-Wclang-format-violations]".
report=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 40 -P "$(nproc)" "$clang_format" --dry-run --Werror --style=file 2>&1 || true)
differ=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
# Anything else clang-format said is a failure of the check itself.
other=$(printf '%s\n' "$report" | grep -E '^[^ ].*: (error|warning):' | grep -v 'code should be clang-formatted' || true)
if [ -n "$other" ]; then
  echo "check-format.sh: $clang_format failed:" >&2
  printf '%s\n' "$other" >&2
  exit 2
fi

if [ -z "$differ" ]; then
  echo "check-format.sh: ${#files[@]} files formatted"
  exit 0
fi
count=$(printf '%s\n' "$differ" | wc -l)
if [ "${KORLA_FORMAT_CHECK:-}" = warn ]; then
  echo "check-format.sh: warning: $count of ${#files[@]} files differ from .clang-format (KORLA_FORMAT_CHECK=warn):"
  printf '%s\n' "$differ" | sed 's/^/  /'
  exit 0
fi
echo "check-format.sh: $count of ${#files[@]} files differ from .clang-format (format them with $clang_format -i):" >&2
printf '%s\n' "$differ" | sed 's/^/  /' >&2
exit 1
