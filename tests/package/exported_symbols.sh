#!/usr/bin/env bash
# Fails when libfilum.so defines a dynamic symbol outside namespace tavix.
# Usage: exported_symbols.sh LIBRARY
set -euo pipefail
lib=$1
symbols=$(nm -DC --defined-only "$lib")
if [ -z "$symbols" ]; then
  echo "no dynamic symbols in $lib" >&2
  exit 1
fi
# Lines are "address type name"; the name starts at the third field.
strays=$(printf '%s\n' "$symbols" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
  grep -v '^tavix::' || true)
if [ -n "$strays" ]; then
  echo "symbols outside namespace tavix:" >&2
  printf '%s\n' "$strays" >&2
  exit 1
fi
echo "$(printf '%s\n' "$symbols" | wc -l) symbols, all in namespace tavix"
